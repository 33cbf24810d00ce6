/*
 * Deletes a value or a whole key under HKEY_LOCAL_MACHINE in the 32-bit registry view. The build
 * chooses how: a 64-bit build opens the key or its parent with kMachineSoftwareView before
 * deleting, and a 32-bit build calls the shell's delete functions on HKEY_LOCAL_MACHINE directly.
 * Each function answers the Windows error code of the step that failed, or else the code of the
 * deletion.
 */
#include "MachineRegistry.h"

#include <windows.h>
#include <shlwapi.h>
#include <wchar.h>

#include "PathCapacity.h"
#include "RegistryView.h"
#include "UniqueResource.h"

#ifdef _WIN64

long DeleteMachineSoftwareValue(const wchar_t* subkey, const wchar_t* name)
{
    UniqueRegKey key;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey, 0,
                                      KEY_SET_VALUE | kMachineSoftwareView, key.put());
    if (opened != ERROR_SUCCESS)
        return opened;
    return RegDeleteValueW(key.get(), name);
}

long DeleteMachineSoftwareKeyTree(const wchar_t* path)
{
    // Split at the last backslash: the parent is opened in the 32-bit view and the key
    // deleted below it, where the view carries over to every subkey.
    const wchar_t* lastBackslash = wcsrchr(path, L'\\');
    // A path with no backslash has no parent to open, so it is refused.
    if (!lastBackslash)
        return ERROR_INVALID_PARAMETER;
    wchar_t parentPath[kPathCapacity] = {};
    const size_t parentLength = static_cast<size_t>(lastBackslash - path);
    // For SOFTWARE\A\B the parent is the 10 characters SOFTWARE\A. A parent of 1024 characters or
    // more is refused, since the last place of the zeroed buffer holds the terminator after
    // wmemcpy.
    if (parentLength >= ARRAYSIZE(parentPath))
        return ERROR_INVALID_PARAMETER;
    wmemcpy(parentPath, path, parentLength);

    UniqueRegKey parent;
    const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentPath, 0,
                                      KEY_ENUMERATE_SUB_KEYS | kMachineSoftwareView, parent.put());
    if (opened != ERROR_SUCCESS)
        return opened;
    return static_cast<long>(SHDeleteKeyW(parent.get(), lastBackslash + 1));
}

#else

long DeleteMachineSoftwareValue(const wchar_t* subkey, const wchar_t* name)
{
    return static_cast<long>(SHDeleteValueW(HKEY_LOCAL_MACHINE, subkey, name));
}

long DeleteMachineSoftwareKeyTree(const wchar_t* path)
{
    return static_cast<long>(SHDeleteKeyW(HKEY_LOCAL_MACHINE, path));
}

#endif
