#include "ProfileList.h"

#include <windows.h>

#include "PathCapacity.h"
#include "UniqueResource.h"

namespace {

const wchar_t kProfileListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// Registry key names are at most 255 characters.
const DWORD kKeyNameCapacity = 256;

// The list belongs to the system, not to the programs' registry view.
const REGSAM kNativeView = KEY_WOW64_64KEY;

// Reads a text value of `key` (REG_SZ or REG_EXPAND_SZ) into `folder` with its environment
// references expanded. False when it is missing, of another type, or does not fit.
bool ReadFolderValue(HKEY key, const wchar_t* name, wchar_t (&folder)[kPathCapacity])
{
    // One character more than the value may fill, so that it always ends inside.
    wchar_t text[kPathCapacity + 1] = {};
    DWORD type = 0;
    DWORD size = kPathCapacity * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    const DWORD length = ExpandEnvironmentStringsW(text, folder, kPathCapacity);
    return length > 1 && length <= kPathCapacity;
}

bool VisitValue(HKEY key, const wchar_t* name, bool isProfilesFolder, ProfileFolderVisit visit,
                void* context)
{
    wchar_t folder[kPathCapacity];
    return !ReadFolderValue(key, name, folder) || visit(folder, isProfilesFolder, context);
}

} // namespace

bool VisitListedProfileFolders(ProfileFolderVisit visit, void* context)
{
    UniqueRegKey list;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileListKey, 0, KEY_READ | kNativeView, list.put()) !=
        ERROR_SUCCESS)
        return true;
    if (!VisitValue(list.get(), L"ProfilesDirectory", true, visit, context) ||
        !VisitValue(list.get(), L"Public", false, visit, context) ||
        !VisitValue(list.get(), L"Default", false, visit, context))
        return false;

    // One subkey per account that has a profile, named by its SID.
    wchar_t accountName[kKeyNameCapacity];
    for (DWORD index = 0;; ++index) {
        DWORD length = kKeyNameCapacity;
        const LONG listed = RegEnumKeyExW(list.get(), index, accountName, &length, nullptr, nullptr,
                                          nullptr, nullptr);
        // A name too long for a SID is no account of the list.
        if (listed == ERROR_MORE_DATA)
            continue;
        if (listed != ERROR_SUCCESS)
            return true;
        UniqueRegKey account;
        if (RegOpenKeyExW(list.get(), accountName, 0, KEY_QUERY_VALUE | kNativeView,
                          account.put()) != ERROR_SUCCESS)
            continue;
        if (!VisitValue(account.get(), L"ProfileImagePath", false, visit, context))
            return false;
    }
}
