#pragma once
#include <stddef.h>
#include <string.h>
#include <wchar.h>

#include "PathCapacity.h"

// The length of the root of a full path on a drive, as GetFullPathNameW writes it: 3 for
// "C:\...". 0 for any other form (a share path among them).
size_t RootLength(const wchar_t* fullPath);

// Calls `visit(folder)` for each folder on the way to `fullPath` (a full path as
// GetFullPathNameW writes it, shorter than kPathCapacity), from `fullPath` itself up to
// its drive's root ("C:\"), each as a path of its own. Stops at the first visit
// that answers false and returns false; true when every visit answered true.
template <typename Visit> bool VisitFoldersUpward(const wchar_t* fullPath, Visit visit)
{
    const size_t root = RootLength(fullPath);
    size_t end = wcslen(fullPath);
    if (root == 0 || end >= kPathCapacity)
        return false;
    wchar_t folder[kPathCapacity];
    memcpy(folder, fullPath, (end + 1) * sizeof(wchar_t));
    // A trailing backslash adds no folder of its own.
    while (end > root && folder[end - 1] == L'\\')
        folder[--end] = L'\0';
    for (;;) {
        if (!visit(static_cast<const wchar_t*>(folder)))
            return false;
        if (end <= root)
            return true;
        // Drop the last name, and the backslash before it unless it is the root's.
        while (end > root && folder[end - 1] != L'\\')
            --end;
        while (end > root && folder[end - 1] == L'\\')
            --end;
        folder[end] = L'\0';
    }
}
