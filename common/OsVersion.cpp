/*
 * Reads the version with GetVersionExW; a failed query answers 0, as for an older system.
 */
#include "OsVersion.h"

#include <windows.h>

int IsVistaOrLater()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW); // 276: the basic record
    if (!GetVersionExW(&info))
        return 0;
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5;
}
