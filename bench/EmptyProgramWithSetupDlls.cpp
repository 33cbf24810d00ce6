// The empty program again, but importing from the same system DLLs as Setup (advapi32,
// shell32, shlwapi, user32, ole32, oleaut32), so that their loading can be told apart from
// Setup's own work at start-up. Nothing is called.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace {
// Taking the functions' addresses keeps the imports in the program.
void* volatile g_imports[] = {
    reinterpret_cast<void*>(&RegCloseKey),    reinterpret_cast<void*>(&ShellExecuteW),
    reinterpret_cast<void*>(&SHDeleteKeyW),   reinterpret_cast<void*>(&PeekMessageW),
    reinterpret_cast<void*>(&CoInitializeEx), reinterpret_cast<void*>(&SysFreeString)};
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return g_imports[0] == nullptr ? 1 : 0; }
