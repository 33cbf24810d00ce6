// Ends with exit code 1 when the programs' OS test finds Windows Vista or later, else 0.
#include <windows.h>

#include "OsVersion.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return IsVistaOrLater(); }
