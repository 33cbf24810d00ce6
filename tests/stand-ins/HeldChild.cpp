// A stand-in child that runs until the test lets it go. It appends to
// "<its own path>.log", in UTF-16, three lines: its current folder, its full command line
// and the show command it was given (-1 when none was given). Then it waits on the
// event named by its first argument, if it can open one, and ends with exit code 3.
#include <windows.h>

#include <stdlib.h>
#include <wchar.h>

namespace {
void AppendLine(HANDLE log, const wchar_t* text)
{
    DWORD written = 0;
    WriteFile(log, text, lstrlenW(text) * sizeof(wchar_t), &written, nullptr);
    WriteFile(log, L"\n", sizeof(wchar_t), &written, nullptr);
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t logPath[MAX_PATH + 8] = {};
    GetModuleFileNameW(nullptr, logPath, MAX_PATH);
    lstrcatW(logPath, L".log");

    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    wchar_t showText[16];
    _snwprintf(showText, 16, L"%d",
               (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1);

    HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log != INVALID_HANDLE_VALUE) {
        AppendLine(log, folder);
        AppendLine(log, GetCommandLineW());
        AppendLine(log, showText);
        CloseHandle(log);
    }

    if (__argc > 1) {
        HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, __wargv[1]);
        if (release) {
            WaitForSingleObject(release, INFINITE);
            CloseHandle(release);
        }
    }
    return 3;
}
