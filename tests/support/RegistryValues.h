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
bool WriteMachineValue(const std::wstring& subkey, const std::wstring& name,
                       const RegValue& value, REGSAM view = KEY_WOW64_32KEY);

RegValue ReadMachineValue(const std::wstring& subkey, const std::wstring& name,
                          REGSAM view = KEY_WOW64_32KEY);
bool MachineKeyExists(const std::wstring& subkey);
void DeleteMachineValue(const std::wstring& subkey, const std::wstring& name);
void DeleteMachineTree(const std::wstring& subkey, REGSAM view = KEY_WOW64_32KEY);

// Every value of a key.
struct MachineKeyValues {
    bool keyExists = false;
    std::map<std::wstring, RegValue> values; // by name as the registry gives it
};
bool operator==(const MachineKeyValues& a, const MachineKeyValues& b);
MachineKeyValues ReadMachineKeyValues(const std::wstring& subkey, REGSAM view = KEY_WOW64_32KEY);

// Puts the values of an existing key back as they were when the object was made: values
// added since are deleted, the others rewritten. Throws std::runtime_error when there is no
// such key.
class ScopedMachineValuesRestore {
  public:
    explicit ScopedMachineValuesRestore(const std::wstring& subkey);
    ~ScopedMachineValuesRestore();
    ScopedMachineValuesRestore(const ScopedMachineValuesRestore&) = delete;
    ScopedMachineValuesRestore& operator=(const ScopedMachineValuesRestore&) = delete;

  private:
    std::wstring subkey_;
    MachineKeyValues saved_;
};
