/*
 * Sets the Version value in Wine's per-program key under HKEY_CURRENT_USER for the object's
 * lifetime, throwing when the key cannot be created or the value written.
 */
#include "WineWindowsVersion.h"

#include <windows.h>
#include <shlwapi.h>

#include <stdexcept>

#include "UniqueResource.h"

ScopedWindowsVersion::ScopedWindowsVersion(const std::wstring& exeName, const std::wstring& version)
    : key_(L"Software\\Wine\\AppDefaults\\" + exeName)
{
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set Wine's Windows version");
    if (RegSetValueExW(key.get(), L"Version", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(version.c_str()),
                       static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot set Wine's Windows version");
}

// Removes the whole program key with its subkeys, so any other settings for that program go too.
ScopedWindowsVersion::~ScopedWindowsVersion() { SHDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()); }
