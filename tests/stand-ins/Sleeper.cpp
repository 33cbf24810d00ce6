// A stand-in for a running program that the tests end: it does nothing until it is
// terminated. It gives up by itself after five minutes, so that a failed test leaves
// nothing running for long, and then ends with exit code 3, never with the 0 that the
// termination gives.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    Sleep(5 * 60 * 1000);
    return 3;
}
