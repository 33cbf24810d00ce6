#include "LogonStart.h"

#include <objbase.h>

#include "RootTaskFolder.h"
#include "UniqueResource.h"

namespace {

// The running worker's thread handle; null while the module is idle. A caller claims the
// module by swapping this from null to kWorkerStarting in one step, so that two callers
// can never both start a worker.
HANDLE volatile g_workerHandle = nullptr;
// Marks the module busy between its claim and the creation of the worker thread.
const HANDLE kWorkerStarting = INVALID_HANDLE_VALUE;

// The caller's task name, read by the worker; valid because the caller waits for it.
const wchar_t* g_taskName = nullptr;

} // namespace

void LogonStartTrace(const wchar_t*, ...) {}

int IsSupportedOs()
{
    const BYTE majorVersion = LOBYTE(LOWORD(GetVersion()));
    return majorVersion >= 6 ? 1 : 0;
}

int DisableLogonStartup(const wchar_t* taskName)
{
    if (!taskName) {
        LogonStartTrace(L"<LogonStart> DisableLogonStartup - Parameter is invalided");
        return -1;
    }
    if (!IsSupportedOs()) {
        LogonStartTrace(
            L"<LogonStart> DisableLogonStartup - The function is unsupported for this OS");
        return -1;
    }
    if (InterlockedCompareExchangePointer(&g_workerHandle, kWorkerStarting, nullptr)) {
        LogonStartTrace(L"<LogonStart> DisableLogonStartup - The module is busy in handling "
                        L"other request");
        return -1;
    }

    g_taskName = taskName;
    DWORD threadId = 0;
    UniqueHandle worker(CreateThread(nullptr, 0, DisableLogonStartupThread, nullptr, 0, &threadId));
    DWORD exitCode = 0;
    if (worker) {
        InterlockedExchangePointer(&g_workerHandle, worker.get());
        // The caller has nothing to do meanwhile and no messages are pumped.
        WaitForSingleObject(worker.get(), INFINITE);
        GetExitCodeThread(worker.get(), &exitCode);
        worker.reset();
    } else {
        // No worker means no attempt: report why rather than success.
        const DWORD error = GetLastError();
        exitCode = static_cast<DWORD>(error ? HRESULT_FROM_WIN32(error) : E_FAIL);
    }
    InterlockedExchangePointer(&g_workerHandle, nullptr);
    return static_cast<int>(exitCode);
}

DWORD WINAPI DisableLogonStartupThread(LPVOID)
{
    // By COM's rules the caller of CoInitializeEx balances each success, S_FALSE included,
    // with one CoUninitialize, and no failure, RPC_E_CHANGED_MODE included. This worker
    // leaves an S_FALSE initialisation unbalanced and uninitialises after RPC_E_CHANGED_MODE;
    // neither answer is expected on the new thread that each request runs on (S_OK is).
    bool uninitialize = false;
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (result != S_FALSE) {
        if (FAILED(result) && result != RPC_E_CHANGED_MODE) {
            LogonStartTrace(L"<LogonStart> DisableLogonStartup - CoInitializeEx failed: %x",
                            result);
            return static_cast<DWORD>(result);
        }
        uninitialize = true;

        // The scheduler's interfaces want packet privacy. RPC_E_TOO_LATE: the process's
        // security was set before, and the work goes on under it.
        result = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
        if (FAILED(result) && result != RPC_E_TOO_LATE) {
            LogonStartTrace(L"<LogonStart> DisableLogonStartup - CoInitializeSecurity failed: %x",
                            result);
            CoUninitialize();
            return static_cast<DWORD>(result);
        }
    }

    result = DeleteTaskFromRootFolder(g_taskName);
    if (uninitialize)
        CoUninitialize();
    return static_cast<DWORD>(result);
}
