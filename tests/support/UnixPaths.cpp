/*
 * Converts paths between Linux and the prefix. Linux to Windows is pure text: drive Z: plus
 * slashes turned to backslashes. Windows to Linux calls Wine's wine_get_unix_file_name, looked up
 * in kernel32 at run time.
 */
#include "UnixPaths.h"

#include <windows.h>

#include <stdexcept>

#include "ModuleFunction.h"
#include "UniqueResource.h"

std::wstring WindowsPathOf(const std::string& unixPath)
{
    std::wstring path = L"Z:";
    // Bytes widen unsigned: "/tmp/a" gives "Z:\tmp\a", and bytes above 127 stay 128 to 255.
    for (char c : unixPath)
        path += (c == '/') ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return path;
}

std::wstring WindowsPathOf(const std::wstring& unixPath)
{
    return WindowsPathOf(std::string(unixPath.begin(), unixPath.end()));
}

std::wstring UnixPathOf(const std::wstring& path)
{
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto toUnix =
        ModuleFunction<ToUnix>(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!toUnix)
        throw std::runtime_error("not running under Wine");
    UniqueHeapBlock unixPath(toUnix(path.c_str()));
    if (!unixPath)
        throw std::runtime_error("no Unix path");
    const std::string narrow = static_cast<const char*>(unixPath.get());
    return std::wstring(narrow.begin(), narrow.end());
}
