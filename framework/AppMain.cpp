#include "AppFramework.h"
#include "DllSearch.h"

// The C runtime hands over the command line less the program's name and the blanks
// after it.
extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine,
                               int nCmdShow)
{
    // Before the application does anything: no DLL that it, or the system on its behalf,
    // loads by name may come from the program's folder, typically a download folder.
    RestrictDllSearch();
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
