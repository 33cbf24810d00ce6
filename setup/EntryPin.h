#pragma once
#include <windows.h>

#include "FileIdentity.h"
#include "UniqueResource.h"

// Holds a file or folder of a tree open while it is handled, so that nobody can rename it,
// delete it or put a link in its place meanwhile: calls by its name then reach the object
// that was looked at. The handle does not follow a link at the end of the path, asks for a
// right that takes part in sharing, and shares everything but deletion.
class EntryPin {
  public:
    EntryPin() = default;
    EntryPin(const EntryPin&) = delete;
    EntryPin& operator=(const EntryPin&) = delete;

    // Pins a folder to be listed: asks for the right to list it. False when it cannot be
    // opened (missing, refused, in use) or read; the pin is then closed.
    bool PinForListing(const wchar_t* path);
    // Pins any entry. Where its own DACL refuses listing or reading, the entry is pinned
    // with the right to delete it, which its folder grants. False as above.
    bool Pin(const wchar_t* path);
    // Makes a folder pinned by Pin listable, once its DACL allows that: reopens it for
    // listing and keeps the new pin only if it holds the same folder. False otherwise (the
    // pin is then closed).
    bool MakeListable(const wchar_t* path);
    void Close() { handle_.reset(); }

    // The identity of what the pin holds. False when it cannot be read.
    bool ReadIdentity(FileIdentity& identity) const
    {
        return ReadFileIdentity(handle_.get(), identity);
    }
    // The attributes of the entry itself: of the link for a link.
    DWORD attributes() const { return attributes_; }
    bool IsLink() const { return (attributes_ & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    bool IsFolder() const { return (attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // A file that has further names (hard links), perhaps outside the tree.
    bool HasOtherNames() const { return !IsFolder() && facts_.names > 1; }

  private:
    bool Open(const wchar_t* path, DWORD access);

    UniqueHandle handle_;
    FileFacts facts_ = {};
    DWORD attributes_ = 0;
    bool listable_ = false;
};
