// Setup over an earlier installation of the InstallShield-based kind (versions below
// 2.0.4): the whole run of the real Setup.exe, end to end, on a staged installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BuiltPrograms.h"
#include "LegacyInstallation.h"
#include "LongPaths.h"
#include "RegistryValues.h"
#include "ScratchFiles.h"
#include "SetupStage.h"
#include "Shortcut.h"
#include "Waiting.h"
#include "WineAppDefaults.h"

namespace {

using Shortcut = LegacyInstallation::Shortcut;

// What a run is expected to have done.
struct LegacyCase {
    const char* name;
    LegacyInstallation::Options options;
    const wchar_t* windowsVersion; // Wine's version for Setup.exe; null: Windows 7
    bool targetRead;               // the shortcut was found and its target read
    const wchar_t* refusedFolder;  // the folder RemoveFolder refuses, if any
    bool folderRemoved;
};

void PrintTo(const LegacyCase& c, std::ostream* out) { *out << c.name; }

// Whether Setup ends the tray program. A 32-bit Setup cannot read a 64-bit process's name,
// as on 64-bit Windows: it traces it as "<unknown>" and leaves it running.
bool TrayEnded(const LegacyCase& c)
{
    return c.targetRead && !(c.options.tray64Bit && ProgramsAre32Bit());
}

// Setup's trace, checked line by line; the list of processes in between varies with what
// runs in the prefix, so it is checked by its form and by the tray program's line.
void ExpectTrace(const LegacyCase& c, const LegacyInstallation& install, const SetupStage& stage,
                 const std::vector<std::wstring>& lines)
{
    std::vector<std::wstring> expected = {L"Start Kestrune\n", L"Need to remove previous version\n",
                                          L"Remove InstallShield-based package",
                                          L"szLnk = " + install.shortcutFolder() +
                                              L"\\Vantrelo.Lnk\n"};
    if (c.options.shortcut != Shortcut::None)
        expected.push_back(L"szLnk after FindFirstFile = " + install.shortcutPath() + L"\n");
    size_t at = 0;
    for (; at < expected.size(); ++at) {
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(expected[at], lines[at]) << "line " << at;
    }
    if (c.targetRead) {
        ASSERT_LT(at + 2, lines.size());
        EXPECT_EQ(L"Original input list: Vantrelo.exe\n", lines[at++]);
        EXPECT_EQ(L"Input list of process to be killed: vantrelo.exe\n", lines[at++]);
        std::vector<std::wstring> processes;
        while (at < lines.size() && lines[at].find(L"  (PID: ") != std::wstring::npos)
            processes.push_back(lines[at++]);
        const std::wstring trayId = L"  (PID: " + std::to_wstring(install.trayProcessId()) + L")\n";
        if (TrayEnded(c)) {
            EXPECT_EQ(L"Vantrelo.exe" + trayId, processes.empty() ? L"" : processes.back());
            ASSERT_LT(at + 1, lines.size());
            EXPECT_EQ(L"Found vantrelo.exe\n", lines[at++]);
            EXPECT_EQ(L"Terminated vantrelo.exe\n", lines[at++]);
        } else {
            EXPECT_NE(processes.end(),
                      std::find(processes.begin(), processes.end(), L"<unknown>" + trayId));
        }
        if (c.refusedFolder) {
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(std::wstring(L"RemoveFolder, ignore \"") + c.refusedFolder + L"\" folder\n",
                      lines[at++]);
        }
    }
    const std::vector<std::wstring> tail = {L"Install new version\n",
                                            L"Try to launch " + stage.package + L"\n"};
    EXPECT_EQ(tail,
              std::vector<std::wstring>(lines.begin() + std::min(at, lines.size()), lines.end()));
}

class SetupLegacyRoute : public testing::TestWithParam<LegacyCase> {};

TEST_P(SetupLegacyRoute, TakesTheEarlierInstallationApart)
{
    const LegacyCase& c = GetParam();
    const bool vista = c.windowsVersion == nullptr;
    LegacyInstallation install;
    ASSERT_NO_THROW(install.Stage(c.options));
    const SetupStage stage = SetupStage::Make(L"legacy route");
    const RecordingPackageHandler handler(stage.folder);
    std::unique_ptr<ScopedWindowsVersion> version;
    if (!vista)
        version = std::make_unique<ScopedWindowsVersion>(L"Setup.exe", c.windowsVersion);

    const CapturedRun run = stage.RunInFolder(L"/qn");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(run.lines.size(), KestruneLines(run).size()) << "nothing but tagged lines";
    ExpectTrace(c, install, stage, KestruneLines(run));

    // The tray program, its start-up entries and its folder go only when the shortcut
    // led to them.
    if (TrayEnded(c))
        EXPECT_EQ(0u, install.trayExitCode()) << "terminated with exit code 0";
    else
        EXPECT_TRUE(install.trayRunning());
    EXPECT_EQ(!(c.targetRead && vista), install.taskExists());
    EXPECT_EQ(!(c.targetRead && !vista), install.runValueExists(L"Quorvin Vantrelo"));
    EXPECT_EQ(!(c.targetRead && !vista), install.runValueExists(L"Vantrelo"));
    EXPECT_EQ(!c.targetRead, install.runValueExists(L"VantreloTray"));
    if (c.folderRemoved && !TrayEnded(c)) {
        // The running program's file cannot be deleted: it stays, and its folder with it.
        EXPECT_TRUE(PathExists(install.folder() + L"\\Vantrelo.exe"));
        EXPECT_FALSE(PathExists(install.folder() + L"\\Data"));
        EXPECT_FALSE(PathExists(install.folder() + L"\\Help"));
    } else {
        EXPECT_EQ(!c.folderRemoved, PathExists(install.folder()));
    }

    // The shortcut whenever it was found, and the uninstall entry always.
    EXPECT_FALSE(PathExists(install.shortcutPath()));
    EXPECT_FALSE(MachineKeyExists(install.uninstallKey()));
    EXPECT_FALSE(MachineKeyExists(install.uninstallKey() + L"\\Components"));

    // And the new package is opened with Setup's command line.
    const std::wstring log = handler.log();
    ASSERT_TRUE(WaitUntil([&] { return ReadLogLines(log).size() >= 2; }, 20000));
    EXPECT_EQ(L"\"" + handler.recorder() + L"\" /i \"" + stage.package + L"\" /qn",
              ReadLogLines(log)[0]);
}

LegacyInstallation::Options Version(const wchar_t* version)
{
    LegacyInstallation::Options options;
    options.version = version;
    return options;
}

LegacyInstallation::Options With64BitTray()
{
    LegacyInstallation::Options options;
    options.tray64Bit = true;
    return options;
}

LegacyInstallation::Options WithShortcut(Shortcut kind, const wchar_t* fileName = L"Vantrelo.lnk",
                                         std::string rawTarget = "")
{
    LegacyInstallation::Options options;
    options.shortcut = kind;
    options.shortcutFileName = fileName;
    options.rawTarget = std::move(rawTarget);
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupLegacyRoute,
    testing::Values(LegacyCase{"Version19", Version(L"1.9"), nullptr, true, nullptr, true},
                    LegacyCase{"VersionV203", Version(L"V2.0.3"), nullptr, true, nullptr, true},
                    LegacyCase{"OlderWindowsDeletesRunValuesNotTheTask", Version(L"1.9"), L"winxp",
                               true, nullptr, true},
                    LegacyCase{"SixtyFourBitTray", With64BitTray(), nullptr, true, nullptr, true},
                    LegacyCase{"NoShortcutDeletesOnlyTheEntry", WithShortcut(Shortcut::None),
                               nullptr, false, nullptr, false},
                    LegacyCase{"ShortcutIsFoundByItsNameOnDisk",
                               WithShortcut(Shortcut::ShellLink, L"VANTRELO.LNK"), nullptr, true,
                               nullptr, true},
                    LegacyCase{"DamagedShortcutIsDeletedButLeadsNowhere",
                               WithShortcut(Shortcut::Damaged), nullptr, false, nullptr, false},
                    LegacyCase{"TargetWithoutFolder",
                               WithShortcut(Shortcut::Raw, L"Vantrelo.lnk", "Vantrelo.exe"),
                               nullptr, true, L"", false},
                    LegacyCase{"TargetInDriveRoot",
                               WithShortcut(Shortcut::Raw, L"Vantrelo.lnk", "C:\\Vantrelo.exe"),
                               nullptr, true, L"C:", false},
                    // Stored unexpanded, the folder is no full path: it is refused, not resolved
                    // against the current folder.
                    LegacyCase{"TargetWithEnvironmentReference",
                               WithShortcut(Shortcut::Raw, L"Vantrelo.lnk",
                                            "%ProgramFiles%\\Quorvin\\Vantrelo\\Vantrelo.exe"),
                               nullptr, true, L"%ProgramFiles%\\Quorvin\\Vantrelo", false}),
    [](const testing::TestParamInfo<LegacyCase>& info) { return std::string(info.param.name); });

// Moves the all-users Programs folder to `folder` for as long as the object lives, in both
// registry views: 64-bit and 32-bit programs each read their own.
class ScopedCommonPrograms {
  public:
    explicit ScopedCommonPrograms(const std::wstring& folder)
    {
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            for (const wchar_t* key : {kUserShellFolders, kShellFolders}) {
                const RegValue value = ReadMachineValue(key, kValue, view);
                if (!value.exists)
                    throw std::runtime_error("cannot read where the Programs folder is");
                saved_.push_back(Saved{view, key, value});
                const DWORD type = key == kUserShellFolders ? REG_EXPAND_SZ : REG_SZ;
                if (!SetMachineValue(key, kValue, type, folder, view))
                    throw std::runtime_error("cannot move the Programs folder");
            }
        }
    }
    ~ScopedCommonPrograms()
    {
        for (const Saved& saved : saved_)
            WriteMachineValue(saved.key, kValue, saved.value, saved.view);
    }
    ScopedCommonPrograms(const ScopedCommonPrograms&) = delete;
    ScopedCommonPrograms& operator=(const ScopedCommonPrograms&) = delete;

  private:
    static constexpr const wchar_t* kUserShellFolders =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr const wchar_t* kShellFolders =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    static constexpr const wchar_t* kValue = L"Common Programs";

    struct Saved {
        REGSAM view;
        const wchar_t* key;
        RegValue value;
    };
    std::vector<Saved> saved_;
};

// A Programs folder of 240 characters: "<it>\Quorvin Utility\Vantrelo.Lnk" does not fit 260
// characters, and cut to fit it would name "<it>\Quorvin Utility\Va", here the shortcut of
// another program. That path counts as no shortcut: only the uninstall entry goes.
TEST(SetupLegacyRouteShortcutPath, ThatDoesNotFitCountsAsNoShortcut)
{
    const ScratchFolder base(L"legacy programs");
    const std::wstring programs = MakeDeepFolder(base.path(), 240, 40);
    ScopedCommonPrograms moved(programs);
    LegacyInstallation install;
    LegacyInstallation::Options options;
    options.shortcut = Shortcut::None;
    ASSERT_NO_THROW(install.Stage(options));
    ASSERT_EQ(programs + L"\\Quorvin Utility", install.shortcutFolder());
    const ScratchFolder otherScratch(L"legacy other program");
    const std::wstring& otherFolder = otherScratch.path();
    WriteTextFile(otherFolder + L"\\Other.exe", "another program");
    const std::wstring otherShortcut = install.shortcutFolder() + L"\\Va";
    ASSERT_TRUE(CreateShortcut(otherShortcut, otherFolder + L"\\Other.exe"));

    const SetupStage stage = SetupStage::Make(L"legacy programs setup");
    const RecordingPackageHandler handler(stage.folder);
    const CapturedRun run = stage.RunInFolder(L"/qn");

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    // The path is traced as it was cut, and the trace line is cut again at its own bound.
    const std::wstring cutPath =
        (install.shortcutFolder() + L"\\Vantrelo.Lnk").substr(0, MAX_PATH - 1);
    ASSERT_EQ(otherShortcut, cutPath);
    const std::vector<std::wstring> expected = {L"Start Kestrune\n",
                                                L"Need to remove previous version\n",
                                                L"Remove InstallShield-based package",
                                                (L"szLnk = " + cutPath + L"\n").substr(0, 255 - 21),
                                                L"Install new version\n",
                                                L"Try to launch " + stage.package + L"\n"};
    EXPECT_EQ(expected, KestruneLines(run));

    EXPECT_TRUE(PathExists(otherShortcut));
    EXPECT_TRUE(PathExists(otherFolder + L"\\Other.exe"));
    EXPECT_TRUE(install.trayRunning());
    EXPECT_TRUE(install.taskExists());
    for (const wchar_t* name : LegacyInstallation::kRunValues)
        EXPECT_TRUE(install.runValueExists(name)) << name;
    EXPECT_TRUE(PathExists(install.folder()));
    EXPECT_FALSE(MachineKeyExists(install.uninstallKey()));
}

} // namespace
