#include "EntryPath.h"

#include <windows.h>
#include <wchar.h>

#include "BoundedFormat.h"
#include "PathCapacity.h"

namespace {

bool IsLiteralPath(const wchar_t* path)
{
    return path[0] == L'\\' && path[1] == L'\\' && path[2] == L'?' && path[3] == L'\\';
}

// The full form of `folder` without a trailing backslash.
bool GetFullFolderPath(const wchar_t* folder, wchar_t (&full)[kPathCapacity])
{
    DWORD length = GetFullPathNameW(folder, kPathCapacity, full, nullptr);
    if (length < 3 || length >= kPathCapacity)
        return false;
    if (full[length - 1] == L'\\')
        full[--length] = L'\0';
    return true;
}

// Whether `entryPath` ("folder\name") names that very entry. Parsing strips trailing dots
// and blanks from the last name and turns device names into devices: "folder\..." names
// the folder itself.
bool NamesTheEntry(const wchar_t* entryPath, const wchar_t* folder, const wchar_t* name)
{
    wchar_t fullEntry[kPathCapacity];
    wchar_t fullFolder[kPathCapacity];
    wchar_t expected[kPathCapacity];
    const DWORD length = GetFullPathNameW(entryPath, kPathCapacity, fullEntry, nullptr);
    return length > 0 && length < kPathCapacity && GetFullFolderPath(folder, fullFolder) &&
           FormatBounded(expected, kPathCapacity, L"%s\\%s", fullFolder, name) &&
           wcscmp(expected, fullEntry) == 0;
}

// Parsing leaves a literal path as it is.
bool FormatLiteralEntryPath(wchar_t* entryPath, size_t capacity, const wchar_t* folder,
                            const wchar_t* name)
{
    wchar_t fullFolder[kPathCapacity];
    if (!GetFullFolderPath(folder, fullFolder))
        return false;
    return fullFolder[1] == L':' && fullFolder[2] == L'\\' &&
           FormatBounded(entryPath, capacity, L"\\\\?\\%s\\%s", fullFolder, name);
}

} // namespace

bool FormatEntryPath(wchar_t* entryPath, size_t capacity, const wchar_t* folder,
                     const wchar_t* name)
{
    if (!FormatBounded(entryPath, capacity, L"%s\\%s", folder, name))
        return false;
    if (IsLiteralPath(folder) || NamesTheEntry(entryPath, folder, name))
        return true;
    return FormatLiteralEntryPath(entryPath, capacity, folder, name);
}
