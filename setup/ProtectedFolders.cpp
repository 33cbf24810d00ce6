#include "ProtectedFolders.h"

#include <windows.h>

#include "PathCapacity.h"
#include "PathPrefixes.h"
#include "ProtectedIdentities.h"

namespace {

// How far below a profile, or below a folder that holds profiles, nothing may go.
const size_t kProfileDepth = 2;

// Reads the identities of the folders above the folder at `fullPath`, its parent first.
// False when one of them is a link or cannot be read.
bool ReadFoldersAbove(const wchar_t* fullPath, IdentityList& above)
{
    bool readable = true;
    bool isFolderItself = true;
    VisitFoldersUpward(fullPath, [&](const wchar_t* folder) {
        if (isFolderItself) {
            isFolderItself = false; // held and read by the caller
            return true;
        }
        const UniqueHandle object(
            CreateFileW(folder, FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                        nullptr));
        FileFacts facts;
        FileIdentity identity;
        readable = object && ReadFileFacts(object.get(), facts) &&
                   !(OwnAttributes(folder, facts.attributes) & FILE_ATTRIBUTE_REPARSE_POINT) &&
                   ReadFileIdentity(object.get(), identity) && above.Add(identity);
        return readable;
    });
    return readable;
}

// Whether the folder `levels` above the folder itself (1: its parent) is one of `group`.
bool IsAbove(const IdentityList& above, size_t levels, const IdentityList& group)
{
    return levels <= above.size() && group.Contains(above[levels - 1]);
}

bool IsProtectedPlace(const FileIdentity& folder, const IdentityList& above,
                      const ProtectedIdentities& identities)
{
    if (identities.protectedOrAbove.Contains(folder))
        return true;
    for (size_t i = 0; i < above.size(); ++i) {
        if (identities.windows.Contains(above[i]))
            return true;
    }
    for (size_t levels = 1; levels <= kProfileDepth; ++levels) {
        if (IsAbove(above, levels, identities.profiles))
            return true;
    }
    // Below a folder that holds profiles, one level more: the profile itself.
    for (size_t levels = 1; levels <= kProfileDepth + 1; ++levels) {
        if (IsAbove(above, levels, identities.profileFolders))
            return true;
    }
    return false;
}

} // namespace

bool IsProtectedFolder(const wchar_t* path, const FileIdentity& folder)
{
    wchar_t full[kPathCapacity];
    const DWORD length = GetFullPathNameW(path, kPathCapacity, full, nullptr);
    if (length == 0 || length >= kPathCapacity)
        return true;
    size_t end = length;
    while (end > 0 && full[end - 1] == L'\\')
        --end;
    // A whole drive or share.
    const size_t root = RootLength(full);
    if (root == 0 || end <= root)
        return true;
    full[end] = L'\0';

    IdentityList above;
    if (!ReadFoldersAbove(full, above))
        return true;
    ProtectedIdentities identities;
    return !GatherProtectedIdentities(identities) || IsProtectedPlace(folder, above, identities);
}
