#pragma once
#include <string>

// Folders and programs deeper than MAX_PATH, reached through "\\?\" paths.

// The full path `path` in the form that the file functions take beyond MAX_PATH, and take
// literally (a name that ends in a dot or a blank stays as it is). A path in that form
// already is returned as it is.
std::wstring ExtendedPath(const std::wstring& path);

// Makes a chain of folders below the existing folder `parent` and returns the last one,
// whose full path is `length` characters long and whose own name is `lastNameLength`
// characters long. Throws std::runtime_error when that cannot be made.
std::wstring MakeDeepFolder(const std::wstring& parent, size_t length, size_t lastNameLength);

// The folder that holds `path`: the text before its last backslash.
std::wstring ParentOf(const std::wstring& path);

// Whether a process started from the program file `path` is running.
bool ProgramRunning(const std::wstring& path);
