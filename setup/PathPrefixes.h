#pragma once
#include <stddef.h>
#include <string.h>
#include <wchar.h>

#include "PathCapacity.h"

// The length of the root of a full path, as GetFullPathNameW writes it: 3 for "C:\...",
// the length of "\\server\share\" for a share path (of the whole text when the share's
// name is its end). 0 for any other form.
size_t RootLength(const wchar_t* fullPath);

// Calls `visit(folder)` for each folder on the way to `fullPath` (a full path as
// GetFullPathNameW writes it, shorter than kPathCapacity), from its root ("C:\",
// "\\server\share\") down to `fullPath` itself, each as a path of its own. Stops at the
// first visit that answers false and returns false; true when every visit answered true.
template <typename Visit> bool VisitFoldersOnTheWay(const wchar_t* fullPath, Visit visit)
{
    const size_t length = wcslen(fullPath);
    const size_t root = RootLength(fullPath);
    if (root == 0 || length >= kPathCapacity)
        return false;
    wchar_t folder[kPathCapacity];
    for (size_t end = root;; ++end) {
        const bool atEnd = fullPath[end] == L'\0';
        const bool endsAName = end > root && (atEnd || fullPath[end] == L'\\') &&
                               fullPath[end - 1] != L'\\';
        if (end == root || endsAName) {
            memcpy(folder, fullPath, end * sizeof(wchar_t));
            folder[end] = L'\0';
            if (!visit(static_cast<const wchar_t*>(folder)))
                return false;
        }
        if (atEnd)
            break;
    }
    return true;
}
