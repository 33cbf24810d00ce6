// Calls TakeOwnership on the path that its command line names from a process whose token
// does not hold SeTakeOwnershipPrivilege, as a process that is not elevated. Reports on
// the debugger output "TakeOwnership <result>" and then "enabled <n>", the number of the
// token's privileges that are enabled afterwards.
#include <windows.h>

#include <vector>

#include "BoundedFormat.h"
#include "OwnershipAccess.h"
#include "TokenPrivileges.h"
#include "UniqueResource.h"

namespace {

void Report(const wchar_t* format, unsigned value)
{
    wchar_t line[64];
    FormatBounded(line, ARRAYSIZE(line), format, value);
    OutputDebugStringW(line);
}

// How many privileges of the token are enabled; ~0 when they cannot be read.
unsigned EnabledPrivileges(HANDLE token)
{
    std::vector<LUID> enabled;
    return ReadEnabledPrivileges(token, enabled) ? static_cast<unsigned>(enabled.size()) : ~0u;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_PRIVILEGES,
                          token.put()) ||
        !SetTokenPrivilege(token.get(), L"SeTakeOwnershipPrivilege", SE_PRIVILEGE_REMOVED) ||
        // A token starts with some privileges enabled; this one every token holds.
        !SetTokenPrivilege(token.get(), L"SeChangeNotifyPrivilege", SE_PRIVILEGE_ENABLED))
        return 2;
    Report(L"enabled before %u\n", EnabledPrivileges(token.get()));
    Report(L"TakeOwnership %u\n", static_cast<unsigned>(TakeOwnership(commandLine)));
    Report(L"enabled after %u\n", EnabledPrivileges(token.get()));
    return 0;
}
