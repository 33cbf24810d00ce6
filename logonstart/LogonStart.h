#pragma once
#include <windows.h>

// Deletes the scheduled task `taskName` from the root task folder through the Task
// Scheduler 2.0 service, on a worker thread of the module's own, and blocks (dispatching
// no messages) until that thread has ended. The caller's string must stay valid until the
// call returns; it is read by the worker, not copied.
// Returns -1 when the request is refused (no name, a Windows older than Vista, a request
// already under way), otherwise the worker's exit code: 0 when the task is gone or did not
// exist, else the HRESULT of the step that failed.
int DisableLogonStartup(const wchar_t* taskName);

// 1 when the major version that GetVersion reports is 6 (Vista) or higher, else 0.
int IsSupportedOs();

// The worker's thread routine; started by DisableLogonStartup only. The parameter is
// not read. Its exit code is the result described above.
DWORD WINAPI DisableLogonStartupThread(LPVOID);

// The module's trace sink: takes a printf-style message and discards it.
void LogonStartTrace(const wchar_t* format, ...);
