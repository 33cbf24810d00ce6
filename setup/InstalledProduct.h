#pragma once
#include "CString.h"

// Looks through the system's uninstall entries for the first one whose display name is
// the product's. On a match, keyPath receives that entry's path below HKEY_LOCAL_MACHINE
// and version its "DisplayVersion" when that is a usable REG_SZ; otherwise keyPath is
// left as it was. version is emptied first. Returns 1 when version is not empty, else 0.
int FindInstalledProduct(CString& version, CString& keyPath);

// A version text is compared as this many hexadecimal parts; later parts never decide.
constexpr int kVersionParts = 9;

// Reads a version text into its parts: one leading "V" or "v" is skipped, parts are the
// runs between dots, each read as wcstol reads base 16; missing parts are 0.
void ReadVersionParts(const wchar_t* text, long (&parts)[kVersionParts]);

// 1 when the first version text is lower than the second, 0 when it is equal or higher
// and when either is null.
int IsVersionLower(const wchar_t* first, const wchar_t* second);
