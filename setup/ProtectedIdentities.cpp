/*
 * Collects, by file identity, the folders that removal must leave alone: the Windows folder, the
 * shell's well-known and Downloads folders, the native Program Files folders, the running user's
 * profile and every listed profile. Each path goes through Protect, which makes it full and walks
 * it upward. Each existing folder on the way goes into protectedOrAbove, and the folder itself,
 * when a group is named, into windows, profiles or profileFolders. A path that cannot be had, made
 * full or found is passed over; only a failed Add makes the gathering answer false.
 */
#include "ProtectedIdentities.h"

#include <windows.h>
#include <shlobj.h>
#include <wchar.h>

#include "ModuleFunction.h"
#include "PathCapacity.h"
#include "PathPrefixes.h"
#include "ProfileList.h"
#include "UniqueResource.h"

namespace {

// These join no group: the folder and those above it are spared, but not a folder inside one, such
// as an application's folder under Program Files.
const int kWellKnownFolders[] = {
    CSIDL_WINDOWS,
    CSIDL_SYSTEM,
    CSIDL_SYSTEMX86,
    CSIDL_PROGRAM_FILES,
    CSIDL_PROGRAM_FILESX86,
    CSIDL_PROGRAM_FILES_COMMON,
    CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_COMMON_APPDATA,
    CSIDL_STARTMENU,
    CSIDL_PROGRAMS,
    CSIDL_COMMON_STARTMENU,
    CSIDL_COMMON_PROGRAMS,
    CSIDL_STARTUP,
    CSIDL_COMMON_STARTUP,
    CSIDL_DESKTOPDIRECTORY,
    CSIDL_COMMON_DESKTOPDIRECTORY,
    CSIDL_PERSONAL,
    CSIDL_COMMON_DOCUMENTS,
    CSIDL_MYPICTURES,
    CSIDL_COMMON_PICTURES,
    CSIDL_MYMUSIC,
    CSIDL_COMMON_MUSIC,
    CSIDL_MYVIDEO,
    CSIDL_COMMON_VIDEO,
    CSIDL_FAVORITES,
    CSIDL_COMMON_FAVORITES,
    CSIDL_APPDATA,
    CSIDL_LOCAL_APPDATA,
};

// Downloads has no CSIDL; it is a known folder from Windows Vista on.
const GUID kDownloads = {
    0x374de290, 0x123f, 0x4565, {0x91, 0x64, 0x39, 0xc4, 0x92, 0x5e, 0x46, 0x7b}};
const GUID kPublicDownloads = {
    0x3d644c9b, 0x1fb8, 0x4f30, {0x9b, 0x45, 0xf6, 0x70, 0x23, 0x5f, 0x79, 0xc0}};
const GUID* const kKnownFolders[] = {&kDownloads, &kPublicDownloads};
// Resolved at run time rather than imported; systems before Windows Vista do not export it.
typedef HRESULT(WINAPI* GetKnownFolderPath)(REFGUID, DWORD, HANDLE, PWSTR*);
const DWORD kDontVerify = 0x00004000; // KF_FLAG_DONT_VERIFY

// A 32-bit program on 64-bit Windows is given the 32-bit Program Files folders; these
// name the 64-bit ones.
const wchar_t* const kNativeFolderVariables[] = {L"ProgramW6432", L"CommonProgramW6432"};

// Adds `folder` and every folder above it, as far as they exist, to the folders that must
// not go; and `folder` itself, where it exists, to `group` (unless null). False when
// memory ran out.
bool Protect(ProtectedIdentities& identities, const wchar_t* folder, IdentityList* group)
{
    wchar_t full[kPathCapacity];
    const DWORD length = GetFullPathNameW(folder, kPathCapacity, full, nullptr);
    // A length of kPathCapacity or more is the size the full path would need, so it did not fit;
    // such a path is passed over as success.
    if (length == 0 || length >= kPathCapacity)
        return true;
    bool fits = true;
    bool isFolderItself = true;
    // The walk's own answer is not used: a path with no drive root, such as a share, visits
    // nothing and counts as success.
    VisitFoldersUpward(full, [&](const wchar_t* onTheWay) {
        FileIdentity identity;
        const bool exists = ReadFileIdentity(onTheWay, identity);
        // Only the first visit is the folder itself; when it does not exist, its group gets
        // nothing, but the walk goes on to the existing folders above it.
        const bool inGroup = isFolderItself && group;
        isFolderItself = false;
        if (!exists)
            return true;
        // The group is filled before the check below, so a folder already recorded as another's
        // ancestor still joins its group.
        if (inGroup && !group->Add(identity)) {
            fits = false;
            return false;
        }
        // A folder met before came with every folder above it.
        if (identities.protectedOrAbove.Contains(identity))
            return false;
        // Example: with C:\Windows already recorded, protecting C:\Windows\System32 adds System32,
        // then meets C:\Windows and stops.
        fits = identities.protectedOrAbove.Add(identity);
        return fits;
    });
    return fits;
}

bool ProtectWellKnownFolder(ProtectedIdentities& identities, int csidl, IdentityList* group)
{
    wchar_t folder[kPathCapacity];
    // A folder that was never made is not made here.
    return FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                   SHGFP_TYPE_CURRENT, folder)) ||
           Protect(identities, folder, group);
}

bool ProtectKnownFolders(ProtectedIdentities& identities)
{
    // GetModuleHandleW loads nothing; where shell32.dll is not loaded or lacks the function, the
    // known folders are skipped without failing.
    const auto getPath = ModuleFunction<GetKnownFolderPath>(GetModuleHandleW(L"shell32.dll"),
                                                            "SHGetKnownFolderPath");
    if (!getPath)
        return true;
    for (const GUID* known : kKnownFolders) {
        UniqueCoTaskString folder;
        const HRESULT found = getPath(*known, kDontVerify, nullptr, folder.put());
        if (SUCCEEDED(found) && !Protect(identities, folder.get(), nullptr))
            return false;
    }
    return true;
}

bool ProtectListedProfile(const wchar_t* folder, bool isProfilesFolder, void* context)
{
    ProtectedIdentities& identities = *static_cast<ProtectedIdentities*>(context);
    return Protect(identities, folder,
                   isProfilesFolder ? &identities.profileFolders : &identities.profiles);
}

// The running user's profile, and the folder that holds it.
bool ProtectOwnProfile(ProtectedIdentities& identities)
{
    wchar_t profile[kPathCapacity];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                SHGFP_TYPE_CURRENT, profile)))
        return true;
    if (!Protect(identities, profile, &identities.profiles))
        return false;
    // Example: a profile "C:\Users\name" is cut to "C:\Users", the folder that holds it.
    wchar_t* lastBackslash = wcsrchr(profile, L'\\');
    if (!lastBackslash)
        return true;
    *lastBackslash = L'\0';
    return Protect(identities, profile, &identities.profileFolders);
}

} // namespace

bool GatherProtectedIdentities(ProtectedIdentities& identities)
{
    wchar_t windows[kPathCapacity];
    const UINT length = GetSystemWindowsDirectoryW(windows, kPathCapacity);
    // Both this folder and the shell's CSIDL_WINDOWS go into the windows group, so everything
    // inside either is protected where they differ.
    if (length > 0 && length < kPathCapacity && !Protect(identities, windows, &identities.windows))
        return false;
    if (!ProtectWellKnownFolder(identities, CSIDL_WINDOWS, &identities.windows))
        return false;
    for (int csidl : kWellKnownFolders) {
        if (!ProtectWellKnownFolder(identities, csidl, nullptr))
            return false;
    }
    if (!ProtectKnownFolders(identities))
        return false;
    wchar_t folder[kPathCapacity];
    for (const wchar_t* variable : kNativeFolderVariables) {
        // An unset variable yields 0 and is skipped; a result at or above the capacity is the size
        // needed, so the value did not fit.
        const DWORD variableLength = GetEnvironmentVariableW(variable, folder, kPathCapacity);
        if (variableLength > 0 && variableLength < kPathCapacity &&
            !Protect(identities, folder, nullptr))
            return false;
    }
    return ProtectOwnProfile(identities) &&
           VisitListedProfileFolders(ProtectListedProfile, &identities);
}
