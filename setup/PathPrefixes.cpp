/*
 * Answers 3 when a colon and a backslash follow a first character, else 0.
 */
#include "PathPrefixes.h"

size_t RootLength(const wchar_t* fullPath)
{
    return fullPath[0] != L'\0' && fullPath[1] == L':' && fullPath[2] == L'\\' ? 3 : 0;
}
