#include "EntryPin.h"

namespace {

// Reading (listing) and deleting are rights that take part in sharing; a handle with only
// attribute rights would hinder nobody.
const DWORD kListAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
const DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

} // namespace

bool EntryPin::Open(const wchar_t* path, DWORD access)
{
    // Closed first, so that a failed open leaves its own last error.
    handle_.reset();
    handle_.reset(CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle_)
        return false;
    if (!ReadFileFacts(handle_.get(), facts_)) {
        handle_.reset();
        return false;
    }
    // Read by name once the pin holds the name in place.
    attributes_ = OwnAttributes(path, facts_.attributes);
    listable_ = access == kListAccess;
    return true;
}

bool EntryPin::PinForListing(const wchar_t* path) { return Open(path, kListAccess); }

bool EntryPin::Pin(const wchar_t* path)
{
    if (Open(path, kListAccess))
        return true;
    return GetLastError() == ERROR_ACCESS_DENIED && Open(path, kDeleteAccess);
}

bool EntryPin::MakeListable(const wchar_t* path)
{
    if (listable_)
        return true;
    // The folder lies in a folder that is held, so its index names it on that volume.
    const LARGE_INTEGER pinned = facts_.index;
    // The name is free for a moment here; the identity shows whether it still names the
    // folder that was pinned.
    handle_.reset();
    if (!Open(path, kListAccess))
        return false;
    if (IsLink() || !IsFolder() || facts_.index.QuadPart != pinned.QuadPart) {
        handle_.reset();
        return false;
    }
    return true;
}
