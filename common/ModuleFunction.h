#pragma once
#include <windows.h>

// The function `name` that the loaded DLL `module` exports, typed as the caller calls it:
// for functions that not every Windows has, and those of a DLL loaded at run time. Null
// when the module is null or does not export the name.
template <typename Function> Function ModuleFunction(HMODULE module, const char* name)
{
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
