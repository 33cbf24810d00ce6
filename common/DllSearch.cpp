/*
 * Narrows where the process looks for DLLs and loads system DLLs by full path. RestrictDllSearch
 * finds its two kernel32 functions by name at run time and tries the stricter one first, falling
 * back to SetDllDirectoryW only when the first is missing or fails.
 */
#include "DllSearch.h"

#include <windows.h>

#include "BoundedFormat.h"
#include "ModuleFunction.h"
#include "PathCapacity.h"

namespace {

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFunction = BOOL(WINAPI*)(LPCWSTR);

// kernel32 is already loaded in every Win32 process, so GetModuleHandleW finds it without loading
// anything or taking a reference.
template <typename Function> Function Kernel32Function(const char* name)
{
    return ModuleFunction<Function>(GetModuleHandleW(L"kernel32.dll"), name);
}

} // namespace

void RestrictDllSearch()
{
    const auto setDefaultDirectories =
        Kernel32Function<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
    if (setDefaultDirectories && setDefaultDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    const auto setDirectory = Kernel32Function<SetDllDirectoryFunction>("SetDllDirectoryW");
    if (setDirectory)
        setDirectory(L"");
}

UniqueModule LoadSystemDll(const wchar_t* name)
{
    wchar_t folder[kPathCapacity];
    // GetSystemDirectoryW answers 0 on failure and the size it needs when the buffer is too small,
    // so both cases stop here instead of using a cut path.
    const UINT length = GetSystemDirectoryW(folder, kPathCapacity);
    if (length == 0 || length >= kPathCapacity)
        return UniqueModule();
    wchar_t path[kPathCapacity];
    if (!FormatBounded(path, kPathCapacity, L"%s\\%s", folder, name))
        return UniqueModule();
    return UniqueModule(LoadLibraryW(path));
}
