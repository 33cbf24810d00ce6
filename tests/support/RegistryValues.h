#pragma once
#include <windows.h>

#include <map>
#include <string>
#include <vector>

// Values under HKEY_LOCAL_MACHINE\<subkey>, in the 32-bit registry view (the programs' view)
// unless another view (KEY_WOW64_64KEY) is asked for.

struct RegValue {
    bool exists = false;
    DWORD type = 0;
    std::vector<BYTE> data;

    // A text value with its terminating null, as RegSetValueExW stores it.
    static RegValue Text(DWORD type, const std::wstring& text);
    std::wstring text() const; // data as a wide string, up to its first null
};
bool operator==(const RegValue& a, const RegValue& b);

// Creates the key where it is missing. Each returns whether the value was written.
bool SetMachineValue(const std::wstring& subkey, const std::wstring& name, DWORD type,
                     const std::wstring& text, REGSAM view = KEY_WOW64_32KEY);
bool SetMachineString(const std::wstring& subkey, const std::wstring& name,
                      const std::wstring& text);
// Writes `value` as it stands, type and bytes; one that does not exist is deleted.
bool WriteMachineValue(const std::wstring& subkey, const std::wstring& name, const RegValue& value,
                       REGSAM view = KEY_WOW64_32KEY);

RegValue ReadMachineValue(const std::wstring& subkey, const std::wstring& name,
                          REGSAM view = KEY_WOW64_32KEY);
bool MachineKeyExists(const std::wstring& subkey);
void DeleteMachineValue(const std::wstring& subkey, const std::wstring& name);
void DeleteMachineTree(const std::wstring& subkey, REGSAM view = KEY_WOW64_32KEY);

// Every value of a key, under HKEY_LOCAL_MACHINE unless another `root` is given; view 0 is
// this program's own view.
struct KeyValues {
    bool keyExists = false;
    std::map<std::wstring, RegValue> values; // by name as the registry gives it
};
bool operator==(const KeyValues& a, const KeyValues& b);
KeyValues ReadKeyValues(const std::wstring& subkey, REGSAM view = KEY_WOW64_32KEY,
                        HKEY root = HKEY_LOCAL_MACHINE);

// Puts the values of an existing key back as they were when the object was made: values
// added since are deleted, the others rewritten with their type and bytes. Throws
// std::runtime_error when there is no such key.
class ScopedKeyValuesRestore {
  public:
    explicit ScopedKeyValuesRestore(const std::wstring& subkey, REGSAM view = KEY_WOW64_32KEY,
                                    HKEY root = HKEY_LOCAL_MACHINE);
    ~ScopedKeyValuesRestore();
    ScopedKeyValuesRestore(const ScopedKeyValuesRestore&) = delete;
    ScopedKeyValuesRestore& operator=(const ScopedKeyValuesRestore&) = delete;

  private:
    HKEY root_;
    std::wstring subkey_;
    REGSAM view_;
    KeyValues saved_;
};
