#include "FolderRemoval.h"

#include <windows.h>
#include <wchar.h>

#include "BoundedFormat.h"
#include "EntryPath.h"
#include "KestruneTrace.h"
#include "OwnershipAccess.h"
#include "ProtectedFolders.h"
#include "UniqueResource.h"

namespace {

const size_t kPathCapacity = 1024;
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

// Removes the contents of the folder at `path`, then the folder. Every step may fail; a
// failure leaves that entry, and so every folder above it, in place.
void RemoveTree(const wchar_t* path)
{
    UniqueHeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Level)));
    if (!block)
        return;
    Level& level = *static_cast<Level*>(block.get());

    // A pattern cut short would list another folder.
    if (!FormatBounded(level.entryPath, kPathCapacity, L"%s\\*.*", path))
        return;
    const HANDLE found = FindFirstFileW(level.entryPath, &level.entry);
    if (found == nullptr)
        return;
    UniqueFindHandle listing(found);
    if (!listing)
        return;

    if (!GetTokenUserAccount(level.account, kAccountCapacity))
        level.account[0] = L'\0'; // no name, no DACL change

    do {
        const wchar_t* name = level.entry.cFileName;
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0)
            continue;
        if (!FormatEntryPath(level.entryPath, kPathCapacity, path, name))
            continue;
        DWORD attributes = level.entry.dwFileAttributes;
        // An entry swapped for a link since it was listed is still handled as a link.
        const DWORD current = GetFileAttributesW(level.entryPath);
        if (current != INVALID_FILE_ATTRIBUTES && (current & FILE_ATTRIBUTE_REPARSE_POINT))
            attributes = current;
        ClearReadOnly(level.entryPath, attributes);
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A junction or symbolic link goes as a link: it is not entered, and neither it
            // nor what it leads to gets a new owner or DACL.
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(level.entryPath);
            else
                DeleteFileW(level.entryPath);
            continue;
        }
        TakeOver(level.entryPath, level.account);
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(level.entryPath);
        else
            DeleteFileW(level.entryPath);
    } while (FindNextFileW(listing.get(), &level.entry));
    listing.reset();

    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ClearReadOnly(path, attributes);
    TakeOver(path, level.account);
    RemoveDirectoryW(path);
}

} // namespace

void RemoveFolder(const wchar_t* path)
{
    // The path comes from a shortcut's target, which need not lie in an installation
    // folder of ours ("C:\Windows\notepad.exe"). Everything below an accepted folder is
    // accepted with it, so the nested levels need not ask again.
    if (lstrlenW(path) <= 3 || IsProtectedFolder(path)) {
        KestruneTrace(L"RemoveFolder, ignore \"%s\" folder\n", path);
        return;
    }
    RemoveTree(path);
}
