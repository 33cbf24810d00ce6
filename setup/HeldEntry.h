#pragma once
#include <windows.h>

#include "FileIdentity.h"
#include "OwnershipAccess.h"
#include "UniqueResource.h"

// An entry of a held folder, held open while it is handled so that nobody can rename it,
// delete it or put something else in its place meanwhile. The hold does not follow a link
// at the entry, asks where it can for a right that takes part in sharing, and shares
// everything but deletion. Every change is made through the hold, or, where the hold may
// not make it, through a handle opened anew by the entry's name in its folder and used only
// if it opens the entry that was held, and no link where there was none: so neither a swap
// nor a folder turned into a link in place can send a change elsewhere.
class HeldEntry : public SecurityTarget {
  public:
    HeldEntry() = default;
    HeldEntry(const HeldEntry&) = delete;
    HeldEntry& operator=(const HeldEntry&) = delete;

    // Holds the entry `name` of the folder that `folder` holds; `path` is its whole path,
    // by which some systems alone tell a link. `folder`, `name` and `path` must outlive the
    // object. Asks for the right to list or read it, or, where its DACL or another program
    // refuses that, to delete it, or else only to read its attributes. False when it cannot
    // be opened or read.
    bool Hold(HANDLE folder, const wchar_t* name, const wchar_t* path);
    // As Hold, with the right to list it or not at all.
    bool HoldToList(HANDLE folder, const wchar_t* name, const wchar_t* path);
    // Makes a held folder listable, now that it is opened up: holds it anew for listing
    // unless it is held so already. False (and not held) when it cannot be listed or the
    // name no longer opens the folder that was held.
    bool MakeListable();
    HANDLE handle() const { return hold_.get(); }
    // Its attributes as the entry itself has them: of the link for a link.
    DWORD attributes() const { return attributes_; }
    bool IsLink() const { return (attributes_ & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
    // Whether the hold is open on the entry itself, a link as the link: false where the
    // system followed a link at the name to what it leads to.
    bool HoldsEntryItself() const { return holdsEntryItself_; }
    bool IsFolder() const { return (attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // A file that has further names (hard links), perhaps outside the tree.
    bool HasOtherNames() const { return !IsFolder() && facts_.names > 1; }
    bool ReadIdentity(FileIdentity& identity) const
    {
        return ReadFileIdentity(hold_.get(), identity);
    }

    // Opens the entry anew for `access`, sharing everything: INVALID_HANDLE_VALUE when the
    // name no longer opens the entry that was held, or opens a link where there was none.
    HANDLE Reopen(DWORD access) const;
    // Clears its read-only attribute, if it has one. False on failure.
    bool ClearReadOnly();
    // Deletes it and releases the hold. False on failure.
    bool Delete();

    bool Write(SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor) const override;

  private:
    bool Open(DWORD access, DWORD share);
    bool OpenForListing();
    // The hold, where it has `access`, or else the entry opened anew into `reopened`; null
    // when it cannot be opened as the entry that was held.
    HANDLE HandleFor(DWORD access, UniqueHandle& reopened) const;

    HANDLE folder_ = nullptr;
    DWORD access_ = 0; // of the hold
    const wchar_t* name_ = nullptr;
    const wchar_t* path_ = nullptr;
    UniqueHandle hold_;
    FileFacts facts_ = {};
    DWORD attributes_ = 0;
    bool holdsEntryItself_ = true;
};
