// A stand-in program: records how it was started, then ends with exit code 0.
// It appends to "<its own path>.log", in UTF-16, two lines per start: its full
// command line and the show command it was given (-1 when none was given).
#include <windows.h>

#include <wchar.h>

#include "OwnLog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    wchar_t showText[16];
    _snwprintf(showText, 16, L"%d", GivenShowCommand());
    AppendToOwnLog({GetCommandLineW(), showText});
    return 0;
}
