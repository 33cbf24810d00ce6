#pragma once
#include <windows.h>

#include <stddef.h>

#include "UniqueResource.h"

// What names one file or folder, whatever path reaches it: a second drive letter, a share,
// a short name or a mounted volume all lead to the same identity.
struct FileIdentity {
    DWORD volumeSerial;
    DWORD indexHigh;
    DWORD indexLow;
};
bool operator==(const FileIdentity& a, const FileIdentity& b);

// What a handle tells of the object it is open on, without asking its volume (which is
// slow on some systems): enough to handle an entry of a folder that is held open.
struct FileFacts {
    DWORD attributes;
    DWORD names;         // how many names (hard links) the object has
    LARGE_INTEGER index; // unique on its volume

    enum Parts { kAll, kIndexAndAttributes };
};

// Reads the facts of the object that `handle` (opened for FILE_READ_ATTRIBUTES) is open
// on: all of them, or all but the number of names. False when they cannot be read.
bool ReadFileFacts(HANDLE handle, FileFacts& facts, FileFacts::Parts parts = FileFacts::kAll);

// Reads the identity of the object that `handle` is open on. False when it cannot be read.
bool ReadFileIdentity(HANDLE handle, FileIdentity& identity);

// Reads the identity of the object that `path` names, following links: the object a call by
// that name would reach. False when it cannot be opened or read.
bool ReadFileIdentity(const wchar_t* path, FileIdentity& identity);

// The attributes of the entry at `path` itself, given those read from a handle opened on
// it without following a link: the handle's, or the name's where only the name shows a
// link (some systems open what a link leads to even when asked for the link itself).
DWORD OwnAttributes(const wchar_t* path, DWORD handleAttributes);

// A set of identities, kept on the process heap. Adding fails only when memory runs out.
class IdentityList {
  public:
    IdentityList() = default;
    IdentityList(const IdentityList&) = delete;
    IdentityList& operator=(const IdentityList&) = delete;

    // Adds `identity` unless it is there already. False when there was no room for it.
    bool Add(const FileIdentity& identity);
    bool Contains(const FileIdentity& identity) const;
    size_t size() const { return count_; }
    const FileIdentity& operator[](size_t i) const { return items()[i]; }

  private:
    const FileIdentity* items() const { return static_cast<const FileIdentity*>(block_.get()); }

    UniqueHeapBlock block_;
    size_t count_ = 0;
    size_t capacity_ = 0;
};
