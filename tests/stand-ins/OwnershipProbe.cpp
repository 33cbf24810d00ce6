// Calls TakeOwnership on the path that its command line names from a process whose token
// does not hold SeTakeOwnershipPrivilege, as a process that is not elevated. Reports on
// the debugger output "TakeOwnership <result>" and then "enabled <n>", the number of the
// token's privileges that are enabled afterwards.
#include <windows.h>

#include "BoundedFormat.h"
#include "OwnershipAccess.h"
#include "UniqueResource.h"

namespace {

void Report(const wchar_t* format, unsigned value)
{
    wchar_t line[64];
    FormatBounded(line, ARRAYSIZE(line), format, value);
    OutputDebugStringW(line);
}

bool SetPrivilege(HANDLE token, const wchar_t* name, DWORD attributes)
{
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = attributes;
    if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
        return false;
    SetLastError(ERROR_SUCCESS);
    return AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
           GetLastError() == ERROR_SUCCESS;
}

unsigned EnabledPrivileges(HANDLE token)
{
    union {
        TOKEN_PRIVILEGES list;
        BYTE bytes[8192];
    } privileges;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenPrivileges, &privileges, sizeof(privileges), &size))
        return ~0u;
    unsigned enabled = 0;
    for (DWORD i = 0; i < privileges.list.PrivilegeCount; ++i) {
        if (privileges.list.Privileges[i].Attributes & SE_PRIVILEGE_ENABLED)
            ++enabled;
    }
    return enabled;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES,
                          token.put()) ||
        !SetPrivilege(token.get(), L"SeTakeOwnershipPrivilege", SE_PRIVILEGE_REMOVED) ||
        // A token starts with some privileges enabled; this one every token holds.
        !SetPrivilege(token.get(), L"SeChangeNotifyPrivilege", SE_PRIVILEGE_ENABLED))
        return 2;
    Report(L"enabled before %u\n", EnabledPrivileges(token.get()));
    Report(L"TakeOwnership %u\n", static_cast<unsigned>(TakeOwnership(commandLine)));
    Report(L"enabled after %u\n", EnabledPrivileges(token.get()));
    return 0;
}
