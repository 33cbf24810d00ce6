/*
 * Reads, writes and deletes registry values under HKEY_LOCAL_MACHINE, opening a key for each call
 * and closing it through UniqueRegKey. RegValue carries existence, type and raw bytes, so a value
 * read can be written back exactly, and writing back a missing one deletes it.
 * ScopedKeyValuesRestore relies on this: it snapshots a key with ReadKeyValues and replays the
 * snapshot in its destructor. Failures come back as false, as an empty RegValue or KeyValues, or
 * are ignored; only the restore constructor throws.
 */
#include "RegistryValues.h"

#include <shlwapi.h>

#include <stdexcept>

#include "UniqueResource.h"

namespace {

// The longest value name the registry takes, with its terminating null.
const DWORD kValueNameCapacity = 16384;

LONG OpenMachineKey(const std::wstring& subkey, REGSAM access, UniqueRegKey& key)
{
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, access, key.put());
}

LONG WriteValue(HKEY key, const std::wstring& name, const RegValue& value)
{
    if (!value.exists)
        return RegDeleteValueW(key, name.c_str());
    return RegSetValueExW(key, name.c_str(), 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size()));
}

} // namespace

RegValue RegValue::Text(DWORD type, const std::wstring& text)
{
    RegValue value;
    value.exists = true;
    value.type = type;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    // The terminating null is included, so "ab" becomes 6 bytes.
    value.data.assign(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
    return value;
}

std::wstring RegValue::text() const
{
    // The division drops an odd trailing byte, and text stops at the first null, so a REG_MULTI_SZ
    // yields only its first string.
    std::wstring value(reinterpret_cast<const wchar_t*>(data.data()),
                       data.size() / sizeof(wchar_t));
    const size_t end = value.find(L'\0');
    return end == std::wstring::npos ? value : value.substr(0, end);
}

bool operator==(const RegValue& a, const RegValue& b)
{
    return a.exists == b.exists && a.type == b.type && a.data == b.data;
}

bool SetMachineValue(const std::wstring& subkey, const std::wstring& name, DWORD type,
                     const std::wstring& text, REGSAM view)
{
    return WriteMachineValue(subkey, name, RegValue::Text(type, text), view);
}

bool SetMachineString(const std::wstring& subkey, const std::wstring& name,
                      const std::wstring& text)
{
    return SetMachineValue(subkey, name, REG_SZ, text);
}

bool WriteMachineValue(const std::wstring& subkey, const std::wstring& name, const RegValue& value,
                       REGSAM view)
{
    UniqueRegKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view,
                        nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return false;
    return WriteValue(key.get(), name, value) == ERROR_SUCCESS;
}

RegValue ReadMachineValue(const std::wstring& subkey, const std::wstring& name, REGSAM view)
{
    RegValue value;
    UniqueRegKey key;
    if (OpenMachineKey(subkey, KEY_QUERY_VALUE | view, key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // The first query passes no buffer and only learns the size. The second fills a buffer of that
    // size, and the data is then trimmed to the size actually written.
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size) !=
        ERROR_SUCCESS)
        return value;
    value.data.resize(size);
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size) !=
        ERROR_SUCCESS)
        return value;
    value.exists = true;
    value.data.resize(size);
    return value;
}

bool MachineKeyExists(const std::wstring& subkey)
{
    UniqueRegKey key;
    // Unlike the reading and writing functions, this one and DeleteMachineValue always use the
    // 32-bit view.
    return OpenMachineKey(subkey, KEY_QUERY_VALUE | KEY_WOW64_32KEY, key) == ERROR_SUCCESS;
}

void DeleteMachineValue(const std::wstring& subkey, const std::wstring& name)
{
    UniqueRegKey key;
    if (OpenMachineKey(subkey, KEY_SET_VALUE | KEY_WOW64_32KEY, key) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key.get(), name.c_str());
}

void DeleteMachineTree(const std::wstring& subkey, REGSAM view)
{
    // Splits at the last backslash: "A\B\C" opens "A\B" and deletes subkey "C" with everything
    // below it. A path without a backslash opens HKEY_LOCAL_MACHINE itself through an empty name.
    const size_t slash = subkey.rfind(L'\\');
    const std::wstring parentPath = slash == std::wstring::npos ? L"" : subkey.substr(0, slash);
    const std::wstring child = slash == std::wstring::npos ? subkey : subkey.substr(slash + 1);
    UniqueRegKey parent;
    if (OpenMachineKey(parentPath, KEY_ALL_ACCESS | view, parent) != ERROR_SUCCESS)
        return;
    SHDeleteKeyW(parent.get(), child.c_str());
}

bool operator==(const KeyValues& a, const KeyValues& b)
{
    return a.keyExists == b.keyExists && a.values == b.values;
}

KeyValues ReadKeyValues(const std::wstring& subkey, REGSAM view, HKEY root)
{
    KeyValues key;
    UniqueRegKey handle;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | view, handle.put()) !=
        ERROR_SUCCESS)
        return key;
    key.keyExists = true;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kValueNameCapacity];
        DWORD nameLength = ARRAYSIZE(name);
        RegValue value;
        DWORD size = 0;
        // Enumeration stops at the first failure, normally ERROR_NO_MORE_ITEMS after the last
        // value, and keeps the values read so far.
        if (RegEnumValueW(handle.get(), index, name, &nameLength, nullptr, &value.type, nullptr,
                          &size) != ERROR_SUCCESS)
            break;
        value.data.resize(size);
        // The first call replaced nameLength with the name's length, so it is reset to the full
        // buffer before the second call.
        nameLength = ARRAYSIZE(name);
        if (RegEnumValueW(handle.get(), index, name, &nameLength, nullptr, &value.type,
                          value.data.data(), &size) != ERROR_SUCCESS)
            break;
        value.data.resize(size);
        value.exists = true;
        key.values[std::wstring(name, nameLength)] = value;
    }
    return key;
}

ScopedKeyValuesRestore::ScopedKeyValuesRestore(const std::wstring& subkey, REGSAM view, HKEY root)
    : root_(root), subkey_(subkey), view_(view), saved_(ReadKeyValues(subkey, view, root))
{
    // A missing key throws here, so the destructor only ever runs with a real snapshot.
    if (!saved_.keyExists)
        throw std::runtime_error("no key to restore");
}

ScopedKeyValuesRestore::~ScopedKeyValuesRestore()
{
    UniqueRegKey key;
    if (RegOpenKeyExW(root_, subkey_.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view_,
                      key.put()) != ERROR_SUCCESS)
        return;
    // Values absent from the snapshot are deleted first, then every saved value is rewritten with
    // its type and bytes. If the key can no longer be opened, nothing is restored.
    for (const auto& now : ReadKeyValues(subkey_, view_, root_).values) {
        if (!saved_.values.count(now.first))
            RegDeleteValueW(key.get(), now.first.c_str());
    }
    for (const auto& before : saved_.values)
        WriteValue(key.get(), before.first, before.second);
}
