// A stand-in program: records how it was started, then ends with exit code 0.
// It appends to "<its own path>.log", in UTF-16, two lines per start: its full
// command line and the show command it was given (-1 when none was given).
#include <windows.h>

#include <wchar.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t logPath[MAX_PATH + 8] = {};
    GetModuleFileNameW(nullptr, logPath, MAX_PATH);
    lstrcatW(logPath, L".log");

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;

    wchar_t showText[16];
    _snwprintf(showText, 16, L"%d", show);

    HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        const wchar_t* commandLine = GetCommandLineW();
        WriteFile(log, commandLine, lstrlenW(commandLine) * sizeof(wchar_t), &written, nullptr);
        WriteFile(log, L"\n", sizeof(wchar_t), &written, nullptr);
        WriteFile(log, showText, lstrlenW(showText) * sizeof(wchar_t), &written, nullptr);
        WriteFile(log, L"\n", sizeof(wchar_t), &written, nullptr);
        CloseHandle(log);
    }
    return 0;
}
