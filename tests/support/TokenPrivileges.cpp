/*
 * Sets one named privilege's attributes in a token, and lists the LUIDs of the privileges a token
 * has enabled.
 */
#include "TokenPrivileges.h"

bool SetTokenPrivilege(HANDLE token, const wchar_t* name, DWORD attributes)
{
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = attributes;
    if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
        return false;
    // AdjustTokenPrivileges succeeds for a privilege that the token does not hold; only the
    // last error tells.
    SetLastError(ERROR_SUCCESS);
    return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

bool ReadEnabledPrivileges(HANDLE token, std::vector<LUID>& enabled)
{
    // The union gives an 8192-byte buffer aligned for TOKEN_PRIVILEGES. A list needing more makes
    // GetTokenInformation fail, and false is returned.
    union {
        TOKEN_PRIVILEGES list;
        BYTE bytes[8192];
    } privileges;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenPrivileges, &privileges, sizeof(privileges), &size))
        return false;
    // Cleared only after a successful read, so on failure `enabled` keeps what it held.
    enabled.clear();
    for (DWORD i = 0; i < privileges.list.PrivilegeCount; ++i) {
        if (privileges.list.Privileges[i].Attributes & SE_PRIVILEGE_ENABLED)
            enabled.push_back(privileges.list.Privileges[i].Luid);
    }
    return true;
}
