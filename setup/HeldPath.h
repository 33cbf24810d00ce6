#pragma once
#include <windows.h>

#include "FileIdentity.h"
#include "PathCapacity.h"
#include "UniqueResource.h"

// The folders on the way to a folder, from its drive's root down to the folder above it,
// each held open in turn by its name in the folder above (never by a whole path), without
// following a link and without sharing deletion: while they are held, none of them can be
// renamed or replaced, and as each holds the next, none can become a link either.
class HeldPath {
  public:
    enum class Outcome {
        Held,
        Missing, // a folder on the way is missing, no folder, or cannot be opened
        Refused, // a folder on the way is a link, or cannot be told apart from others
    };

    HeldPath() = default;
    HeldPath(const HeldPath&) = delete;
    HeldPath& operator=(const HeldPath&) = delete;

    // Holds the way to `fullPath`: a full path on a drive ("X:\...") below its root,
    // without a trailing backslash, shorter than kPathCapacity.
    Outcome Hold(const wchar_t* fullPath);

    // The folder above the one named, and that one's own name in it.
    HANDLE parent() const { return folders_[count_ - 1].get(); }
    const wchar_t* name() const { return name_; }
    // The identities of the folders held, the root first.
    const IdentityList& identities() const { return identities_; }

  private:
    Outcome HoldNext(const wchar_t* name, const wchar_t* path);

    // A path of kPathCapacity characters holds at most half as many folders.
    static const size_t kMostFolders = kPathCapacity / 2;
    UniqueHandle folders_[kMostFolders];
    size_t count_ = 0;
    wchar_t names_[kPathCapacity] = {}; // the path with each backslash made a terminator
    const wchar_t* name_ = nullptr;
    IdentityList identities_;
};
