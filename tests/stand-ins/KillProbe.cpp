// Runs KillProcesses with its command line, after its own name, as the list text.
#include <windows.h>

#include "ProcessKill.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR list, int)
{
    KillProcesses(list);
    return 0;
}
