// Removes the folder that its command line names, as Setup removes an installation
// folder, so that the tests see its trace and what it leaves behind.
#include <windows.h>

#include "FolderRemoval.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    RemoveFolder(commandLine);
    return 0;
}
