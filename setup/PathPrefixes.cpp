#include "PathPrefixes.h"

size_t RootLength(const wchar_t* fullPath)
{
    if (fullPath[0] != L'\0' && fullPath[1] == L':' && fullPath[2] == L'\\')
        return 3;
    if (fullPath[0] != L'\\' || fullPath[1] != L'\\')
        return 0;
    // "\\server\share\": the backslash after the share's name ends the root.
    int separators = 0;
    size_t i = 2;
    for (; fullPath[i] != L'\0'; ++i) {
        if (fullPath[i] == L'\\' && ++separators == 2)
            return i + 1;
    }
    return separators == 1 && fullPath[i - 1] != L'\\' ? i : 0;
}
