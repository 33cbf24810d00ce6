// Calls DisableLogonStartup with its command line as the task name and ends with the
// result as its exit code. Reports on the debugger output how many worker threads the
// call started, as "worker threads started: N".
#include <windows.h>

#include "BoundedFormat.h"
#include "LogonStart.h"
#include "ThreadWatch.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    WatchThreadStarts(DisableLogonStartupThread);
    const int result = DisableLogonStartup(commandLine);

    wchar_t line[64];
    FormatBounded(line, ARRAYSIZE(line), L"worker threads started: %u",
                  static_cast<unsigned>(WatchedThreadStarts()));
    OutputDebugStringW(line);
    return result;
}
