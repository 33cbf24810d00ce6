// A stand-in child that runs until the test lets it go. It appends to
// "<its own path>.log", in UTF-16, three lines: its current folder, its full command line
// and the show command it was given (-1 when none was given). Then it waits on the
// event named by its first argument, if it can open one, and ends with exit code 3.
#include <windows.h>

#include <stdlib.h>
#include <wchar.h>

#include "OwnLog.h"
#include "UniqueResource.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    wchar_t showText[16];
    _snwprintf(showText, 16, L"%d", GivenShowCommand());
    AppendToOwnLog({folder, GetCommandLineW(), showText});

    if (__argc > 1) {
        const UniqueHandle release(OpenEventW(SYNCHRONIZE, FALSE, __wargv[1]));
        if (release)
            WaitForSingleObject(release.get(), INFINITE);
    }
    return 3;
}
