#pragma once
#include <stddef.h>

// Writes into `entryPath` (`capacity` characters) a whole path that names the entry `name`
// listed in `folder`: "folder\name", or its literal form ("\\?\C:\folder\name") where
// path parsing would make the plain form name another object (a name ending in a dot or
// a blank, a device name). False when no such path fits: the entry must then be left
// alone, since a path cut short names another object too.
bool FormatEntryPath(wchar_t* entryPath, size_t capacity, const wchar_t* folder,
                     const wchar_t* name);
