#pragma once
#include "CString.h"

// Takes apart an earlier installation that an InstallShield-based package left: finds the
// product's shortcut, and through its target the tray program, its start-at-logon entries
// and its folder; removes them, the shortcut, and last the uninstall entry at `keyPath`
// (relative to HKEY_LOCAL_MACHINE).
void RemoveLegacyPackage(CString keyPath);
