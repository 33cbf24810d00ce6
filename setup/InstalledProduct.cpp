#include "InstalledProduct.h"

#include "PathCapacity.h"
#include "ProductNames.h"
#include "RegistryView.h"
#include "UniqueResource.h"

// Where installers leave the entries that tell what is installed, below HKEY_LOCAL_MACHINE.
#define UNINSTALL_KEY L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"

namespace {

// What is read of a value: a name of at most 99 characters and a version of at most 29,
// each with its terminating null. The buffers hold one more character that stays zero, so
// that a value stored without its null still ends inside its buffer.
constexpr DWORD kDisplayNameBytes = 200;
constexpr DWORD kDisplayVersionBytes = 60;

// Reads a REG_SZ value into `text` (kept terminated). Any failure, a value larger than
// `bytes` or another type (REG_EXPAND_SZ included) gives false.
bool ReadStringValue(HKEY key, const wchar_t* name, wchar_t* text, DWORD bytes)
{
    DWORD type = REG_NONE;
    DWORD size = bytes;
    const LONG result =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    return result == ERROR_SUCCESS && type == REG_SZ;
}

} // namespace

int FindInstalledProduct(CString& version, CString& keyPath)
{
    version.Empty();

    UniqueRegKey parent;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, 0,
                      KEY_ENUMERATE_SUB_KEYS | kMachineSoftwareView,
                      parent.put()) == ERROR_SUCCESS) {
        wchar_t subkeyName[kPathCapacity];
        for (DWORD index = 0;; ++index) {
            DWORD nameSize = ARRAYSIZE(subkeyName);
            FILETIME lastWrite;
            if (RegEnumKeyExW(parent.get(), index, subkeyName, &nameSize, nullptr, nullptr, nullptr,
                              &lastWrite) != ERROR_SUCCESS)
                break;

            wchar_t entryPath[kPathCapacity];
            wsprintfW(entryPath, UNINSTALL_KEY L"\\%s", subkeyName);

            // An entry that may not be read is passed over.
            UniqueRegKey entry;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, entryPath, 0,
                              KEY_QUERY_VALUE | kMachineSoftwareView, entry.put()) != ERROR_SUCCESS)
                continue;

            wchar_t displayName[kDisplayNameBytes / sizeof(wchar_t) + 1] = {};
            if (!ReadStringValue(entry.get(), L"DisplayName", displayName, kDisplayNameBytes) ||
                displayName[0] == L'\0' || lstrcmpiW(displayName, PRODUCT_DISPLAY_NAME) != 0)
                continue;

            // The first entry of the product ends the search, with or without a version.
            keyPath = entryPath;
            wchar_t displayVersion[kDisplayVersionBytes / sizeof(wchar_t) + 1] = {};
            if (ReadStringValue(entry.get(), L"DisplayVersion", displayVersion,
                                kDisplayVersionBytes))
                version = displayVersion;
            break;
        }
    }
    return version.IsEmpty() ? 0 : 1;
}
