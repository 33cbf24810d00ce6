/*
 * Writes one string value into Wine's per-program settings under HKEY_CURRENT_USER for the
 * object's lifetime; with an empty subkey the value lands in the program key itself.
 */
#include "WineAppDefaults.h"

#include <windows.h>
#include <shlwapi.h>

#include <stdexcept>

#include "UniqueResource.h"

ScopedWineAppDefault::ScopedWineAppDefault(const std::wstring& exeName, const std::wstring& subkey,
                                           const std::wstring& name, const std::wstring& value)
    : programKey_(L"Software\\Wine\\AppDefaults\\" + exeName),
      key_(subkey.empty() ? programKey_ : programKey_ + L"\\" + subkey), name_(name)
{
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS ||
        RegSetValueExW(key.get(), name_.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write Wine's setting for the program");
}

ScopedWineAppDefault::~ScopedWineAppDefault()
{
    SHDeleteValueW(HKEY_CURRENT_USER, key_.c_str(), name_.c_str());
    // The value goes first, then the subkey, then the program key, because each key is removed
    // only once it is empty, so other settings keep it.
    SHDeleteEmptyKeyW(HKEY_CURRENT_USER, key_.c_str());
    SHDeleteEmptyKeyW(HKEY_CURRENT_USER, programKey_.c_str());
}
