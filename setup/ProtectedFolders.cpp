#include "ProtectedFolders.h"

#include <windows.h>
#include <shlobj.h>
#include <string.h>
#include <wchar.h>

namespace {

const size_t kPathCapacity = 1024;

// A path in the form in which paths are compared: full, long, upper case, without the
// "\\?\" prefix and without a trailing backslash ("C:\" becomes "C:").
struct ComparablePath {
    wchar_t text[kPathCapacity];
    size_t length;
};

bool StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    while (*prefix && *text == *prefix) {
        ++text;
        ++prefix;
    }
    return *prefix == L'\0';
}

// Drops the prefix of literal and device paths from an upper-cased path: "\\?\C:\x" is
// "C:\x", "\\?\UNC\server\share" is "\\server\share".
void DropLiteralPrefix(wchar_t* path)
{
    if (StartsWith(path, L"\\\\?\\UNC\\")) {
        // Keeps two backslashes before the server name.
        MoveMemory(path + 2, path + 8, (lstrlenW(path + 8) + 1) * sizeof(wchar_t));
    } else if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) {
        MoveMemory(path, path + 4, (lstrlenW(path + 4) + 1) * sizeof(wchar_t));
    }
}

bool MakeComparable(const wchar_t* path, ComparablePath& comparable)
{
    wchar_t full[kPathCapacity];
    const DWORD fullLength = GetFullPathNameW(path, kPathCapacity, full, nullptr);
    if (fullLength == 0 || fullLength >= kPathCapacity)
        return false;
    // A short (8.3) name names the same folder as its long name. A path that does not
    // exist has no long form and is compared as it is.
    const DWORD longLength = GetLongPathNameW(full, comparable.text, kPathCapacity);
    if (longLength == 0 || longLength >= kPathCapacity)
        lstrcpyW(comparable.text, full);
    CharUpperBuffW(comparable.text, lstrlenW(comparable.text));
    DropLiteralPrefix(comparable.text);

    size_t length = lstrlenW(comparable.text);
    while (length > 0 && comparable.text[length - 1] == L'\\')
        --length;
    comparable.text[length] = L'\0';
    comparable.length = length;
    return length > 0;
}

// True when `outer` is `inner` or a folder that holds it.
bool IsSameOrHolds(const ComparablePath& outer, const ComparablePath& inner)
{
    if (outer.length > inner.length ||
        memcmp(outer.text, inner.text, outer.length * sizeof(wchar_t)) != 0)
        return false;
    return outer.length == inner.length || inner.text[outer.length] == L'\\';
}

// "X:" or "\\server\share" (or less): what remains is a whole volume.
bool IsRoot(const ComparablePath& path)
{
    if (path.length == 2 && path.text[1] == L':')
        return true;
    if (path.length < 2 || path.text[0] != L'\\' || path.text[1] != L'\\')
        return false;
    int separators = 0;
    for (size_t i = 2; i < path.length; ++i) {
        if (path.text[i] == L'\\')
            ++separators;
    }
    return separators <= 1;
}

// "X:\..." or "\\server\...". Anything else ("Quorvin\App", "C:App", "\App", or a target
// whose environment references were never expanded) would be resolved against whatever
// the current folder happens to be.
bool IsFullyQualified(const wchar_t* path)
{
    const bool letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    return (letter && path[1] == L':' && isSeparator(path[2])) ||
           (isSeparator(path[0]) && isSeparator(path[1]));
}

// True when the folder, or a folder above it, is a junction or symbolic link: the path
// then leads somewhere else than its text says, past every comparison made here.
bool PassesThroughLink(const ComparablePath& path)
{
    wchar_t prefix[kPathCapacity];
    for (size_t end = 3; end <= path.length; ++end) {
        if (end < path.length && path.text[end] != L'\\')
            continue;
        memcpy(prefix, path.text, end * sizeof(wchar_t));
        prefix[end] = L'\0';
        const DWORD attributes = GetFileAttributesW(prefix);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return true;
    }
    return false;
}

// A path that is neither on a drive nor on a share (a volume or device name) cannot be
// compared with the well-known folders.
bool IsDriveOrSharePath(const ComparablePath& path)
{
    return (path.length >= 2 && path.text[1] == L':') ||
           (path.length >= 2 && path.text[0] == L'\\' && path.text[1] == L'\\' &&
            path.text[2] != L'?' && path.text[2] != L'.');
}

// The folders whose removal, or the removal of a folder that holds them, would harm the
// system or its users.
const int kWellKnownFolders[] = {
    CSIDL_WINDOWS,
    CSIDL_SYSTEM,
    CSIDL_SYSTEMX86,
    CSIDL_PROGRAM_FILES,
    CSIDL_PROGRAM_FILESX86,
    CSIDL_PROGRAM_FILES_COMMON,
    CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_COMMON_APPDATA,
    CSIDL_PROFILE,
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
    CSIDL_APPDATA,
    CSIDL_LOCAL_APPDATA,
};

// A 32-bit program on 64-bit Windows is given the 32-bit Program Files folders; these
// name the 64-bit ones.
const wchar_t* const kNativeFolderVariables[] = {L"ProgramW6432", L"CommonProgramW6432"};

bool HoldsFolder(const ComparablePath& candidate, const wchar_t* folder)
{
    ComparablePath wellKnown;
    return folder[0] != L'\0' && MakeComparable(folder, wellKnown) &&
           IsSameOrHolds(candidate, wellKnown);
}

bool LiesInsideWindows(const ComparablePath& candidate)
{
    wchar_t folder[kPathCapacity];
    ComparablePath windows;
    const UINT length = GetSystemWindowsDirectoryW(folder, kPathCapacity);
    if (length > 0 && length < kPathCapacity && MakeComparable(folder, windows) &&
        IsSameOrHolds(windows, candidate))
        return true;
    return SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_WINDOWS | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                      SHGFP_TYPE_CURRENT, folder)) &&
           MakeComparable(folder, windows) && IsSameOrHolds(windows, candidate);
}

bool HoldsWellKnownFolder(const ComparablePath& candidate)
{
    wchar_t folder[kPathCapacity];
    for (int csidl : kWellKnownFolders) {
        if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                       SHGFP_TYPE_CURRENT, folder)) &&
            HoldsFolder(candidate, folder))
            return true;
    }
    for (const wchar_t* variable : kNativeFolderVariables) {
        const DWORD length = GetEnvironmentVariableW(variable, folder, kPathCapacity);
        if (length > 0 && length < kPathCapacity && HoldsFolder(candidate, folder))
            return true;
    }
    // The profiles root: the folder that holds the running user's profile.
    ComparablePath profiles;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE | CSIDL_FLAG_DONT_VERIFY, nullptr,
                                   SHGFP_TYPE_CURRENT, folder)) &&
        MakeComparable(folder, profiles)) {
        while (profiles.length > 0 && profiles.text[profiles.length - 1] != L'\\')
            --profiles.length;
        if (profiles.length > 1) {
            profiles.text[--profiles.length] = L'\0';
            if (IsSameOrHolds(candidate, profiles))
                return true;
            // Any user's profile, not only the running user's: an administrator's
            // elevation may run Setup under another account than the one signed in.
            if (IsSameOrHolds(profiles, candidate) &&
                !wcschr(candidate.text + profiles.length + 1, L'\\'))
                return true;
        }
    }
    return false;
}

} // namespace

bool IsProtectedFolder(const wchar_t* path)
{
    ComparablePath candidate;
    if (!IsFullyQualified(path) || !MakeComparable(path, candidate) ||
        !IsDriveOrSharePath(candidate))
        return true;
    return IsRoot(candidate) || PassesThroughLink(candidate) || LiesInsideWindows(candidate) ||
           HoldsWellKnownFolder(candidate);
}
