#include "FolderRemoval.h"

#include <windows.h>
#include <wchar.h>

#include "BoundedFormat.h"
#include "EntryPath.h"
#include "EntryPin.h"
#include "KestruneTrace.h"
#include "OwnershipAccess.h"
#include "PathCapacity.h"
#include "PathSpelling.h"
#include "ProtectedFolders.h"
#include "UniqueResource.h"

namespace {

// "domain\name", each part as long as an account lookup gives it.
const size_t kAccountCapacity = 512;

// What one level of the removal keeps while it handles its folder's entries. Levels live
// on the heap: a tree can be some 500 levels deep within the path limit, more than the
// stack would hold.
struct Level {
    wchar_t entryPath[kPathCapacity]; // the search pattern, then each entry's path
    WIN32_FIND_DATAW entry;
    // The only account granted access: the token's user, who has just become the owner.
    // Granting it to every user would leave an entry that cannot be deleted open to all.
    wchar_t account[kAccountCapacity];
};

void ClearReadOnly(const wchar_t* path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
}

// Makes the token's user the owner and, when there is an account name, the only account
// with access.
void TakeOver(const wchar_t* path, const wchar_t* account)
{
    TakeOwnership(path);
    if (account[0] != L'\0')
        GrantAccess(path, account, GENERIC_ALL);
}

void RemoveTree(const wchar_t* path, EntryPin& folder);

// Handles one listed entry: pins it, then removes it by the name the pin holds in place. A
// subfolder stays pinned while it is emptied.
void RemoveEntry(const wchar_t* path, const wchar_t* account)
{
    EntryPin entry;
    // An entry that cannot be held (gone, or in use for deletion elsewhere) is left.
    if (!entry.Pin(path))
        return;
    if (entry.IsLink()) {
        // A junction or symbolic link goes as a link: it is not entered, and neither it
        // nor what it leads to gets a new owner or DACL. Deleting a link does not follow it.
        ClearReadOnly(path, entry.attributes());
        entry.Close();
        if (entry.IsFolder())
            RemoveDirectoryW(path);
        else
            DeleteFileW(path);
        return;
    }
    if (entry.HasOtherNames()) {
        // Attributes, owner and DACL belong to the file, and so to its names outside the
        // tree too: only this name goes, as far as it can.
        entry.Close();
        DeleteFileW(path);
        return;
    }
    ClearReadOnly(path, entry.attributes());
    TakeOver(path, account);
    if (entry.IsFolder()) {
        if (entry.MakeListable(path))
            RemoveTree(path, entry);
        return;
    }
    entry.Close();
    DeleteFileW(path);
}

// Removes the contents of the folder at `path`, then the folder, which `folder` holds until
// just before it is removed. Every step may fail; a failure leaves that entry, and so every
// folder above it, in place.
void RemoveTree(const wchar_t* path, EntryPin& folder)
{
    UniqueHeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Level)));
    if (!block)
        return;
    Level* const level = static_cast<Level*>(block.get());

    // A pattern cut short would list another folder.
    if (!FormatBounded(level->entryPath, kPathCapacity, L"%s\\*.*", path))
        return;
    UniqueFindHandle listing(FindFirstFileW(level->entryPath, &level->entry));
    if (!listing)
        return;

    if (!GetTokenUserAccount(level->account, kAccountCapacity))
        level->account[0] = L'\0'; // no name, no DACL change

    do {
        const wchar_t* name = level->entry.cFileName;
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0)
            continue;
        if (FormatEntryPath(level->entryPath, kPathCapacity, path, name))
            RemoveEntry(level->entryPath, level->account);
    } while (FindNextFileW(listing.get(), &level->entry));
    listing.reset();

    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ClearReadOnly(path, attributes);
    TakeOver(path, level->account);
    folder.Close();
    RemoveDirectoryW(path);
}

} // namespace

void RemoveFolder(const wchar_t* path)
{
    // The path comes from a shortcut's target, which need not lie in an installation
    // folder of ours ("C:\Windows\notepad.exe"). The folder is held from its check to its
    // removal; everything below an accepted folder is accepted with it.
    if (lstrlenW(path) <= 3 || !IsPlainFullPath(path)) {
        KestruneTrace(L"RemoveFolder, ignore \"%s\" folder\n", path);
        return;
    }
    // A folder that is not there, is no folder or cannot be listed is left as it is.
    EntryPin folder;
    if (!folder.PinForListing(path) || !folder.IsFolder())
        return;
    FileIdentity identity;
    if (folder.IsLink() || !folder.ReadIdentity(identity) || IsProtectedFolder(path, identity)) {
        KestruneTrace(L"RemoveFolder, ignore \"%s\" folder\n", path);
        return;
    }
    RemoveTree(path, folder);
}
