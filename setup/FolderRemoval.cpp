#include "FolderRemoval.h"

#include <windows.h>
#include <wchar.h>

#include "EntryPath.h"
#include "FolderListing.h"
#include "HeldEntry.h"
#include "HeldPath.h"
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
    wchar_t entryPath[kPathCapacity]; // each entry's whole path
    // The only account granted access: the token's user, who has just become the owner.
    // Granting it to every user would leave an entry that cannot be deleted open to all.
    wchar_t account[kAccountCapacity];
};

// Makes the token's user the owner and, when there is an account name, the only account
// with access.
void TakeOver(const HeldEntry& entry, const wchar_t* account)
{
    TakeOwnership(entry);
    if (account[0] != L'\0')
        GrantAccess(entry, account, GENERIC_ALL);
}

void RemoveTree(HeldEntry& folder, const wchar_t* path);

// Handles the entry `name` of the folder that `folder` holds, whose whole path is `path`.
// A subfolder stays held while it is emptied.
void RemoveEntry(HANDLE folder, const wchar_t* name, const wchar_t* path, const wchar_t* account)
{
    HeldEntry entry;
    // An entry that cannot be held (gone, or in use for deletion elsewhere) is left.
    if (!entry.Hold(folder, name, path))
        return;
    if (entry.IsLink()) {
        // A junction or symbolic link goes as a link: it is not entered, and neither it
        // nor what it leads to gets a new owner or DACL. It is deleted through a handle
        // open on the link itself: once it is gone its folder may be empty, and a junction
        // set on that folder in place would send a deletion by path elsewhere. A link
        // that the system followed at its name is left alone.
        if (entry.HoldsEntryItself()) {
            entry.ClearReadOnly();
            entry.Delete();
        }
        return;
    }
    if (entry.HasOtherNames()) {
        // Attributes, owner and DACL belong to the file, and so to its names outside the
        // tree too: only this name goes, as far as it can.
        entry.Delete();
        return;
    }
    entry.ClearReadOnly();
    TakeOver(entry, account);
    if (!entry.IsFolder()) {
        entry.Delete();
        return;
    }
    if (entry.MakeListable())
        RemoveTree(entry, path);
}

// Removes the contents of the folder that `folder` holds, whose whole path is `path`, then
// the folder. Every step may fail; a failure leaves that entry, and so every folder above
// it, in place.
void RemoveTree(HeldEntry& folder, const wchar_t* path)
{
    UniqueHeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Level)));
    if (!block)
        return;
    Level* const level = static_cast<Level*>(block.get());

    FolderListing listing(folder.handle());
    const wchar_t* name = listing.Next();
    if (!name)
        return;
    if (!GetTokenUserAccount(level->account, kAccountCapacity))
        level->account[0] = L'\0'; // no name, no DACL change
    do {
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0)
            continue;
        // A path cut short would name another object.
        if (FormatEntryPath(level->entryPath, kPathCapacity, path, name))
            RemoveEntry(folder.handle(), name, level->entryPath, level->account);
    } while ((name = listing.Next()) != nullptr);

    folder.ClearReadOnly();
    TakeOver(folder, level->account);
    folder.Delete();
}

} // namespace

void RemoveFolder(const wchar_t* path)
{
    // The path comes from a shortcut's target, which need not lie in an installation
    // folder of ours ("C:\Windows\notepad.exe").
    wchar_t full[kPathCapacity];
    DWORD length = 0;
    if (lstrlenW(path) > 3 && IsPlainFullPath(path))
        length = GetFullPathNameW(path, kPathCapacity, full, nullptr);
    if (length >= kPathCapacity)
        return; // too long to be handled whole: left as it is
    while (length > 3 && full[length - 1] == L'\\')
        full[--length] = L'\0';
    // Three characters or fewer name at most a whole drive, as does "C:\\" in full.
    if (length <= 3) {
        KestruneTrace(L"RemoveFolder, ignore \"%s\" folder\n", path);
        return;
    }

    // The folder and every folder on the way to it are held from the check to the end of
    // the removal; everything below an accepted folder is accepted with it. A folder that
    // is not there, is no folder or cannot be listed is left as it is.
    HeldPath way;
    const HeldPath::Outcome outcome = way.Hold(full);
    if (outcome == HeldPath::Outcome::Missing)
        return;
    HeldEntry folder;
    if (outcome == HeldPath::Outcome::Held &&
        (!folder.HoldToList(way.parent(), way.name(), full) || !folder.IsFolder()))
        return;
    FileIdentity identity;
    if (outcome == HeldPath::Outcome::Refused || folder.IsLink() ||
        !folder.ReadIdentity(identity) || IsProtectedFolder(identity, way.identities())) {
        KestruneTrace(L"RemoveFolder, ignore \"%s\" folder\n", path);
        return;
    }
    RemoveTree(folder, full);
}
