// KillProbe with a refused termination: the first TerminateProcess call of this process
// fails, as Windows answers for a process that is already ending (ERROR_ACCESS_DENIED), and
// ends nothing; later calls go through. Wine ends every process whose handle allows it, so
// this failure cannot be brought about there for real. KillProcesses itself is unchanged:
// only this program's own import of TerminateProcess is replaced. Ends with exit code 1
// when the import cannot be replaced.
#include <windows.h>

#include <stdexcept>

#include "ImportPatch.h"
#include "ProcessKill.h"

namespace {

const ScopedImportPatch* g_terminatePatch = nullptr;
bool g_refusedOnce = false;

BOOL WINAPI RefuseFirstTermination(HANDLE process, UINT exitCode)
{
    if (!g_refusedOnce) {
        g_refusedOnce = true;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return g_terminatePatch->original<decltype(&TerminateProcess)>()(process, exitCode);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR list, int)
{
    try {
        const ScopedImportPatch patch("kernel32.dll", "TerminateProcess",
                                      reinterpret_cast<void*>(&RefuseFirstTermination));
        g_terminatePatch = &patch;
        KillProcesses(list);
    } catch (const std::runtime_error&) {
        return 1;
    }
    return 0;
}
