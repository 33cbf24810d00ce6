// KillProbe with a refused termination: the first TerminateProcess call of this process
// fails, as Windows answers for a process that is already ending (ERROR_ACCESS_DENIED), and
// ends nothing; later calls go through. Wine ends every process whose handle allows it, so
// this failure cannot be brought about there for real. KillProcesses itself is unchanged:
// only this program's own import of TerminateProcess is replaced.
#include <windows.h>

#include "ProcessKill.h"

// The import address table's slot through which every call of TerminateProcess goes.
extern "C" decltype(&TerminateProcess) __imp_TerminateProcess;

namespace {

decltype(&TerminateProcess) realTerminateProcess = nullptr;
bool refusedOnce = false;

BOOL WINAPI RefuseFirstTermination(HANDLE process, UINT exitCode)
{
    if (!refusedOnce) {
        refusedOnce = true;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return realTerminateProcess(process, exitCode);
}

bool ReplaceTerminateProcessImport()
{
    DWORD protection = 0;
    if (!VirtualProtect(&__imp_TerminateProcess, sizeof(__imp_TerminateProcess), PAGE_READWRITE,
                        &protection))
        return false;
    realTerminateProcess = __imp_TerminateProcess;
    __imp_TerminateProcess = RefuseFirstTermination;
    VirtualProtect(&__imp_TerminateProcess, sizeof(__imp_TerminateProcess), protection,
                   &protection);
    return true;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR list, int)
{
    if (!ReplaceTerminateProcessImport())
        return 1;
    KillProcesses(list);
    return 0;
}
