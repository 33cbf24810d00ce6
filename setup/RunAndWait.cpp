#include "RunAndWait.h"

#include <windows.h>
#include <shellapi.h>

#include "UniqueResource.h"

namespace {

constexpr DWORD kWaitStepMs = 100;
constexpr unsigned kFurtherWaits = 600;

// Dispatches everything queued for this thread, WM_QUIT included: the caller runs before
// any message loop, and its window procedures must not starve during the wait.
void DrainMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

int RunAndWait(const wchar_t* directory, const wchar_t* file, const wchar_t* parameters)
{
    SHELLEXECUTEINFOW start = {};
    start.cbSize = sizeof(start);
    start.fMask = SEE_MASK_NOCLOSEPROCESS;
    start.hwnd = nullptr;
    start.lpVerb = L"open";
    start.lpFile = file;
    start.lpParameters = parameters;
    start.lpDirectory = directory;
    start.nShow = SW_HIDE;
    unsigned furtherWaits = kFurtherWaits;

    if (!ShellExecuteExW(&start))
        return 1;
    // A start handed to a running instance leaves no process to wait for.
    const UniqueHandle process(start.hProcess);
    if (!process)
        return 1;

    // Any answer but a time-out (the child ended, or the wait itself failed) ends waiting.
    if (WaitForSingleObject(process.get(), kWaitStepMs) != WAIT_TIMEOUT)
        return 1;
    while (furtherWaits > 0) {
        DrainMessages();
        --furtherWaits;
        if (WaitForSingleObject(process.get(), kWaitStepMs) != WAIT_TIMEOUT)
            return 1;
    }
    TerminateProcess(process.get(), 0);
    return 0;
}
