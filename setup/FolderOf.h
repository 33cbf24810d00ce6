#pragma once
#include "CString.h"

// The folder of a path: the text before its last backslash, that backslash excluded; a
// path without a backslash gives the empty text.
inline CString FolderOf(const CString& path)
{
    const int lastBackslash = path.ReverseFind(L'\\');
    return path.Left(lastBackslash < 0 ? 0 : lastBackslash);
}
