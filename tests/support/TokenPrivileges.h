#pragma once
#include <windows.h>

#include <vector>

// The privileges of an access token, as the tests and the probes set and read them.

// Gives the privilege `name` of `token` (opened with TOKEN_ADJUST_PRIVILEGES) the attributes
// `attributes`: SE_PRIVILEGE_ENABLED, 0 (disabled) or SE_PRIVILEGE_REMOVED. Returns false
// when the token does not hold the privilege or it cannot be set.
bool SetTokenPrivilege(HANDLE token, const wchar_t* name, DWORD attributes);

// The privileges enabled in `token` (opened with TOKEN_QUERY). Returns false when they
// cannot be read.
bool ReadEnabledPrivileges(HANDLE token, std::vector<LUID>& enabled);
