// The product's start-at-logon switch. On Windows Vista and later it hands its command
// line to the sibling program Quillet.exe; on older Windows the length of the command line
// alone decides whether the tray program starts at every logon through the machine Run key.
// Nothing is ever reported to the caller: the exit code is 0 on every path.
#include <windows.h>
#include <shellapi.h>

#include <wchar.h>

#include "BoundedFormat.h"
#include "DllSearch.h"
#include "OsVersion.h"
#include "ProductNames.h"
#include "RegistryView.h"
#include "UniqueResource.h"

namespace {

// The Launcher's own folder and the paths it builds over it: MAX_PATH characters with the
// terminating null. A placement deeper than that starts and switches nothing.
const size_t kLauncherPathCapacity = MAX_PATH;
// The whole trace line with its terminating null.
const size_t kTraceCapacity = 1024;
// Longer command lines switch the start at logon on, shorter ones switch it off.
const int kLongestSwitchOffCommandLine = 16;

// The folder of this program: its module file name up to, not including, the last
// backslash; a name without a backslash serves whole. False when the name cannot be read or
// filled the buffer: such a name was cut, perhaps inside its folder part, and would lead to
// another folder.
bool ReadOwnFolder(wchar_t (&folder)[kLauncherPathCapacity])
{
    // Windows XP leaves a name that fills the buffer unterminated and reports success; later
    // Windows cut it and report ERROR_INSUFFICIENT_BUFFER. Both return the buffer's size.
    const DWORD length = GetModuleFileNameW(nullptr, folder, kLauncherPathCapacity);
    if (length == 0 || length >= kLauncherPathCapacity)
        return false;
    folder[length] = L'\0';
    wchar_t* lastBackslash = wcsrchr(folder, L'\\');
    if (lastBackslash)
        *lastBackslash = L'\0';
    return true;
}

void StartSibling(const wchar_t* folder, const wchar_t* commandLine)
{
    // A path cut to fit would name another file.
    wchar_t target[kLauncherPathCapacity];
    if (!FormatBounded(target, kLauncherPathCapacity, L"%s\\Quillet.exe", folder))
        return;

    wchar_t trace[kTraceCapacity];
    FormatBounded(trace, kTraceCapacity, L"<Vantrelo><Launcher> %s %s\n", target, commandLine);
    OutputDebugStringW(trace);

    // Started and left to itself: whether it starts at all is its own business.
    ShellExecuteW(nullptr, L"open", target, commandLine, nullptr, SW_HIDE);
}

// A tray path that does not fit leaves the Run value as it is, whatever the command line.
void SwitchTrayAtLogon(const wchar_t* folder, const wchar_t* commandLine)
{
    wchar_t target[kLauncherPathCapacity];
    if (!FormatBounded(target, kLauncherPathCapacity, L"%s\\" PRODUCT_TRAY_EXE, folder))
        return;

    UniqueRegKey run;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, MACHINE_RUN_KEY, 0,
                      KEY_READ | KEY_WRITE | kMachineSoftwareView, run.put()) != ERROR_SUCCESS)
        return; // e.g. a user who may not write under HKEY_LOCAL_MACHINE

    if (lstrlenW(commandLine) > kLongestSwitchOffCommandLine) {
        // Windows runs the value as a command line at every logon: unquoted, a folder with
        // blanks ("C:\Program Files\...") would let "C:\Program.exe" run in its place.
        wchar_t quoted[kLauncherPathCapacity + 2];
        FormatBounded(quoted, ARRAYSIZE(quoted), L"\"%s\"", target);
        const DWORD bytes = static_cast<DWORD>((lstrlenW(quoted) + 1) * sizeof(wchar_t));
        RegSetValueExW(run.get(), PRODUCT_TRAY_RUN_VALUE, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(quoted), bytes);
    } else {
        // Nothing to delete is as good as deleted.
        RegDeleteValueW(run.get(), PRODUCT_TRAY_RUN_VALUE);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR lpCmdLine, int)
{
    // Nothing the shell loads by name while it starts the sibling program may come from this
    // program's folder or the current one.
    RestrictDllSearch();

    // Nothing is started or switched from a folder that is not known whole.
    wchar_t folder[kLauncherPathCapacity] = {};
    if (!ReadOwnFolder(folder))
        return 0;

    if (IsVistaOrLater())
        StartSibling(folder, lpCmdLine);
    else
        SwitchTrayAtLogon(folder, lpCmdLine);
    return 0;
}
