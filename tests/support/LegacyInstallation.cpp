#include "LegacyInstallation.h"

#include <shlobj.h>

#include <stdexcept>

#include "BuiltPrograms.h"
#include "RegistryValues.h"
#include "ScheduledTasks.h"
#include "ScratchFiles.h"
#include "Shortcut.h"

const wchar_t* const LegacyInstallation::kRunKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const LegacyInstallation::kRunValues[3] = {L"Quorvin Vantrelo", L"Vantrelo",
                                                          L"VantreloTray"};

namespace {

void Check(bool done, const char* what)
{
    if (!done)
        throw std::runtime_error(what);
}

const char kFileText[] = "earlier version\r\n";
const DWORD kTrayStopMs = 5000;
const DWORD kTrayStartMs = 2000;
const DWORD kTraySettleMs = 300;
// How long a look at the tray program gives it to finish ending.
const DWORD kTrayExitMs = 200;

} // namespace

LegacyInstallation::LegacyInstallation()
    : uninstallKey_(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                    L"{7E1F0A3C-2B9D-4C55-8F61-0D4A9B3C2E17}"),
      folder_(L"C:\\Program Files (x86)\\Quorvin\\Vantrelo")
{
}

void LegacyInstallation::Stage(const Options& options)
{
    shortcutFileName_ = options.shortcutFileName;
    // The uninstall entry, with a subkey of its own.
    Check(SetMachineString(uninstallKey_, L"DisplayName", L"Quorvin Vantrelo"), "entry");
    Check(SetMachineString(uninstallKey_, L"DisplayVersion", options.version), "version");
    Check(SetMachineString(uninstallKey_ + L"\\Components", L"Tray", L"1"), "entry subkey");

    // The installation folder.
    RemoveTree(folder_);
    CreateDirectoryW(L"C:\\Program Files (x86)\\Quorvin", nullptr);
    Check(CreateDirectoryW(folder_.c_str(), nullptr) != FALSE, "installation folder");
    CreateDirectoryW((folder_ + L"\\Data").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\Data\\Skins").c_str(), nullptr);
    CreateDirectoryW((folder_ + L"\\Help").c_str(), nullptr);
    WriteTextFile(folder_ + L"\\Data\\settings.ini", kFileText, FILE_ATTRIBUTE_NORMAL);
    WriteTextFile(folder_ + L"\\Data\\Skins\\blue.skin", kFileText, FILE_ATTRIBUTE_READONLY);
    WriteTextFile(folder_ + L"\\Help\\manual.txt", kFileText,
                  FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    const std::wstring tray = folder_ + L"\\Vantrelo.exe";
    CopyFileOrFail(options.tray64Bit ? StandIn64Exe(L"Sleeper.exe") : StandInExe(L"Sleeper.exe"),
                   tray);

    if (options.startTray)
        StartTray(tray);

    // Its start-at-logon entries.
    for (const wchar_t* name : kRunValues)
        Check(SetMachineString(kRunKey, name, L"\"" + tray + L"\""), "Run value");
    // Set before registering, so a registration that fails still has the destructor try to delete
    // the task.
    taskStaged_ = true;
    const HRESULT registered = RegisterRootTask(L"Vantrelo");
    if (FAILED(registered))
        throw std::runtime_error("scheduled task: " + std::to_string(registered));

    // The shortcut in the all-users Programs folder.
    wchar_t programs[MAX_PATH] = {};
    Check(SHGetSpecialFolderPathW(nullptr, programs, CSIDL_COMMON_PROGRAMS, TRUE) != FALSE,
          "Programs folder");
    // shortcutFolder_ is set only here, so the destructor removes a shortcut folder only if Stage
    // got this far.
    shortcutFolder_ = std::wstring(programs) + L"\\Quorvin Utility";
    RemoveTree(shortcutFolder_);
    CreateDirectoryW(shortcutFolder_.c_str(), nullptr);
    switch (options.shortcut) {
    case Shortcut::None:
        break;
    case Shortcut::ShellLink:
        Check(CreateShortcut(shortcutPath(), tray), "shortcut");
        break;
    case Shortcut::Damaged:
        WriteTextFile(shortcutPath(), "this is not a shortcut");
        break;
    case Shortcut::Raw:
        Check(WriteRawShortcut(shortcutPath(), options.rawTarget), "raw shortcut");
        break;
    }
}

LegacyInstallation::~LegacyInstallation()
{
    if (keep_)
        return;
    // The tray program is ended before its folder is removed, since a running program's file
    // cannot be deleted; it gets up to five seconds to end.
    if (tray_) {
        TerminateProcess(tray_.get(), 0);
        WaitForSingleObject(tray_.get(), kTrayStopMs);
    }
    if (taskStaged_)
        DeleteRootTask(L"Vantrelo");
    for (const wchar_t* name : kRunValues)
        DeleteMachineValue(kRunKey, name);
    DeleteMachineTree(uninstallKey_);
    RemoveTree(folder_);
    // This removal succeeds only on an empty folder, so a parent that still holds anything stays.
    RemoveDirectoryW(L"C:\\Program Files (x86)\\Quorvin");
    if (!shortcutFolder_.empty())
        RemoveTree(shortcutFolder_);
}

// The tray program, running from the installation folder; waits until its name can be read.
void LegacyInstallation::StartTray(const std::wstring& tray)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring commandLine = L"\"" + tray + L"\"";
    Check(CreateProcessW(tray.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                         folder_.c_str(), &startup, &info) != FALSE,
          "tray program");
    // Wrapping the thread handle closes it when this method ends; the process handle is kept in
    // tray_ so the program can be ended later.
    const UniqueHandle thread(info.hThread);
    tray_.reset(info.hProcess);
    trayProcessId_ = info.dwProcessId;
    // Both waits are bounded and their results ignored: up to two seconds for the program to
    // become idle, then a fixed 300 ms.
    WaitForInputIdle(tray_.get(), kTrayStartMs);
    Sleep(kTraySettleMs);
}

bool LegacyInstallation::trayRunning() const { return trayExitCode() == STILL_ACTIVE; }

DWORD LegacyInstallation::trayExitCode() const
{
    // The short wait lets a program that was just told to end finish, so its real exit code is
    // read rather than STILL_ACTIVE. With no tray handle both calls fail and 0 is returned.
    WaitForSingleObject(tray_.get(), kTrayExitMs);
    DWORD exitCode = 0;
    GetExitCodeProcess(tray_.get(), &exitCode);
    return exitCode;
}

bool LegacyInstallation::taskExists() const { return RootTaskExists(L"Vantrelo"); }

bool LegacyInstallation::runValueExists(const wchar_t* name) const
{
    return ReadMachineValue(kRunKey, name).exists;
}
