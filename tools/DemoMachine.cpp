// The demo's helper inside the prefix.
//     DemoMachine.exe stage-legacy   stages an earlier InstallShield-based installation
//                                    (version 1.9) and leaves it in place
//     DemoMachine.exe show           prints what of such an installation is there
#include <windows.h>
#include <psapi.h>

#include <stdio.h>
#include <string>

#include "LegacyInstallation.h"
#include "ScheduledTasks.h"
#include "RegistryValues.h"
#include "ScratchFiles.h"
#include "UniqueResource.h"

namespace {

// As many processes as Setup looks through.
const DWORD kMaxProcessIds = 1024;

int StageLegacy()
{
    LegacyInstallation install;
    LegacyInstallation::Options options;
    options.startTray = false; // the demo starts it on its own, to outlive this program
    try {
        // Stage throws on failure; the error goes to stderr and the program exits with 1 without
        // calling Keep.
        install.Stage(options);
    } catch (const std::exception& e) {
        fprintf(stderr, "cannot stage the earlier installation: %s\n", e.what());
        return 1;
    }
    install.Keep();
    printf("   staged: uninstall entry, %ls, %ls, Run values, task\n", install.folder().c_str(),
           install.shortcutPath().c_str());
    return 0;
}

std::wstring RunningTrayPrograms()
{
    // There is room for kMaxProcessIds ids, and processes beyond that are not seen; bytes tells
    // how many slots EnumProcesses filled.
    DWORD ids[kMaxProcessIds];
    DWORD bytes = 0;
    std::wstring found;
    // If enumeration fails, the empty result reads as "no" in Show.
    if (!EnumProcesses(ids, sizeof(ids), &bytes))
        return found;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        const UniqueHandle process(
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]));
        // Processes that cannot be opened, such as those denied or already gone, are skipped.
        if (!process)
            continue;
        wchar_t name[MAX_PATH] = {};
        // Base names match ignoring case; each match appends a blank and its id, so two give " 412
        // 508" and Show prints "PID 412 508".
        if (GetModuleBaseNameW(process.get(), nullptr, name, MAX_PATH) &&
            lstrcmpiW(name, L"Vantrelo.exe") == 0)
            found += L" " + std::to_wstring(ids[i]);
    }
    return found;
}

int Show()
{
    const std::wstring tray = RunningTrayPrograms();
    printf("-- Tray program Vantrelo.exe running: %ls\n",
           tray.empty() ? L"no" : (L"PID" + tray).c_str());
    printf("-- Scheduled task \\Vantrelo: %s\n",
           RootTaskExists(L"Vantrelo") ? "present" : "absent");
    printf("-- Run values (32-bit view):");
    bool any = false;
    // Only the names found are printed, each quoted; with none found the line ends in " none".
    for (const wchar_t* name : LegacyInstallation::kRunValues) {
        if (ReadMachineValue(LegacyInstallation::kRunKey, name).exists) {
            printf(" \"%ls\"", name);
            any = true;
        }
    }
    printf("%s\n", any ? "" : " none");
    const wchar_t* shortcut = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"
                              L"Quorvin Utility\\Vantrelo.lnk";
    printf("-- Shortcut %ls: %s\n", shortcut, PathExists(shortcut) ? "present" : "absent");
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // No argument gives an empty command, which ends in the usage text and exit code 2.
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"stage-legacy")
        return StageLegacy();
    if (command == L"show")
        return Show();
    fputs("usage: DemoMachine.exe stage-legacy | show\n", stderr);
    return 2;
}
