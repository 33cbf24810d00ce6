#pragma once
#include <windows.h>

// The programs are 32-bit, so their keys under HKEY_LOCAL_MACHINE\SOFTWARE lie in the
// 32-bit registry view. A build for another processor must ask for that view itself.
#ifdef _WIN64
constexpr REGSAM kMachineSoftwareView = KEY_WOW64_32KEY;
#else
constexpr REGSAM kMachineSoftwareView = 0;
#endif
