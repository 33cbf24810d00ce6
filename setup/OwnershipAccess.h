#pragma once
#include <windows.h>

// Opening up a file or folder of an earlier installation so that it can be deleted.

// Makes the user of the process token the owner of the file or folder at `path`,
// enabling SeTakeOwnershipPrivilege in the process token for it. Returns 1 when the
// owner was written, else 0. Once the token is open, a failure disables every privilege
// of the process token; nothing restores them.
int TakeOwnership(const wchar_t* path);

// Replaces the DACL of the file or folder at `path` by a single entry that allows
// `accountName` (as looked up on the local system) `accessMask`, taken as given: no
// generic rights are mapped. The owner, group and SACL stay as they are. Returns 1
// when the DACL was written, else 0.
int GrantAccess(const wchar_t* path, const wchar_t* accountName, DWORD accessMask);

// Writes the account of the process token's user, the owner that TakeOwnership sets, as
// "domain\name" (the name alone for an account without a domain) into `account`, which
// holds `capacity` characters. False when the account has no name or it does not fit.
bool GetTokenUserAccount(wchar_t* account, size_t capacity);
