#include "MsiRemoval.h"

#include <windows.h>

#include "BoundedFormat.h"
#include "RunAndWait.h"

namespace {

// The earlier package by its product code: removed without a question and without a restart.
const wchar_t kRemoveEarlierPackage[] =
    L"/uninstall {5D1C7B20-93E4-4F6A-8B2D-71C0E9A4F356} /qn /norestart";

} // namespace

void RemoveMsiPackage()
{
    // The Windows folder fits MAX_PATH (GetWindowsDirectoryW's own bound); msiexec's path is
    // held to the same.
    wchar_t systemFolder[MAX_PATH] = {};
    GetWindowsDirectoryW(systemFolder, MAX_PATH);
    const int length = lstrlenW(systemFolder);
    lstrcpynW(systemFolder + length, L"\\system32", MAX_PATH - length);

    // Setup runs elevated, usually from a download folder: msiexec is named by its full
    // path, so that a file planted beside Setup or in the current folder is never started.
    // Without a whole path nothing is started at all.
    wchar_t msiexec[MAX_PATH];
    if (length == 0 ||
        !FormatBounded(msiexec, ARRAYSIZE(msiexec), L"%s\\msiexec.exe", systemFolder))
        return;
    RunAndWait(systemFolder, msiexec, kRemoveEarlierPackage);
}
