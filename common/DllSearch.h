#pragma once
#include "UniqueResource.h"

// Windows looks for a DLL that a program, or a system DLL on its behalf, loads by bare name
// in the program's own folder first, and on older systems in the current folder too. A
// file planted under such a name beside a downloaded Setup.exe would run with its rights.

// Restricts where this process looks for DLLs loaded by name from now on. Call it first
// thing, before anything loads a DLL:
// - SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) where kernel32 has it (Windows 8
//   and later, Vista and 7 with update KB2533623): the system folder alone;
// - otherwise SetDllDirectoryW(L"") (Windows XP SP1 and later): the current folder is taken
//   out of the search; the program's own folder stays first.
// Both are looked up at run time, so that the program still starts where they are missing.
// No result: where neither is there or both fail, the search stays as the system set it.
void RestrictDllSearch();

// Loads the DLL `name` (e.g. L"psapi.dll") from the system folder by its full path, so that
// no search is made, whatever the system and whatever RestrictDllSearch could do on it.
// Returns the DLL, or none when the system folder cannot be read, the path would not fit, or
// the DLL cannot be loaded.
UniqueModule LoadSystemDll(const wchar_t* name);
