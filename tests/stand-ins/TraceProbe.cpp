// Sends one line through Setup's trace routine, its command line as the format (texts
// without "%" pass unchanged), and ends with exit code 0.
#include <windows.h>

#include "KestruneTrace.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    KestruneTrace(commandLine);
    return 0;
}
