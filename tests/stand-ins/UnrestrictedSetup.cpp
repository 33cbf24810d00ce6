// Setup as it would be without restricting its DLL search: the same application object,
// started by the framework without that first step. It shows the tests that a planted DLL
// is loaded where nothing restricts the search.
#include "AppFramework.h"

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine,
                               int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
