// The smallest GUI-subsystem program the toolchain makes: the yardstick for Setup's
// start-up. It loads nothing and does nothing.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
