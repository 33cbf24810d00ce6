#pragma once
#include "CString.h"

// Looks through the system's uninstall entries for the first one whose display name is
// the product's. On a match, keyPath receives that entry's path below HKEY_LOCAL_MACHINE
// and version its "DisplayVersion" when that is a usable REG_SZ; otherwise keyPath is
// left as it was. version is emptied first. Returns 1 when version is not empty, else 0.
int FindInstalledProduct(CString& version, CString& keyPath);
