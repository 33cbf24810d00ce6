// Setup over a real earlier installation: a Windows Installer package of the product,
// installed with msiexec in the prefix, whose uninstall entry tells the version.
#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "RegistryValues.h"
#include "ScratchFiles.h"
#include "SetupStage.h"
#include "UnixPaths.h"
#include "Waiting.h"

namespace {

const wchar_t kEarlierProductCode[] = L"{5D1C7B20-93E4-4F6A-8B2D-71C0E9A4F356}";
const wchar_t kEarlierFolder[] = L"C:\\Program Files (x86)\\Quorvin\\Vantrelo 2.0";
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring EarlierPackage() { return WindowsPathOf(KIT_EARLIER_PACKAGE); }
std::wstring EarlierEntry() { return kUninstall + kEarlierProductCode; }
std::wstring EarlierReadMe() { return std::wstring(kEarlierFolder) + L"\\ReadMe.txt"; }

// Leaves the machine without either package, whatever the test got to.
class InstallationsRemoved {
  public:
    ~InstallationsRemoved()
    {
        // Setup does not wait for the installer it opens: let it finish first.
        if (newVersionOpened)
            WaitUntil(NewVersionInstalled, 90000);
        if (MachineKeyExists(kUninstall + kNewProductCode))
            RunMsiexec(std::wstring(L"/x ") + kNewProductCode + L" /qn");
        if (MachineKeyExists(EarlierEntry()))
            RunMsiexec(std::wstring(L"/x ") + kEarlierProductCode + L" /qn");
        // The installer leaves the vendor's folder behind, empty.
        RemoveDirectoryW(L"C:\\Program Files (x86)\\Quorvin");
    }
    bool newVersionOpened = false;
};

struct RouteCase {
    const char* name;
    const wchar_t* displayVersion; // written over the entry's own; null: the value deleted
    bool comparesVersions;         // the entry has a version, so Setup compares it
    bool removedByMsiexec;
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class SetupMsiRoute : public testing::TestWithParam<RouteCase> {};

TEST_P(SetupMsiRoute, RemovesTheEarlierPackageThenOpensTheNewOne)
{
    const RouteCase& c = GetParam();
    // Setup's stage goes after the installations, whose installer may still read from it.
    const SetupStage stage = SetupStage::Make(L"msi route");
    InstallationsRemoved cleanup;
    ASSERT_EQ(0u, RunMsiexec(L"/i \"" + EarlierPackage() + L"\" /qn"));
    ASSERT_TRUE(PathExists(EarlierReadMe()));
    ASSERT_EQ(L"2.0.4", ReadMachineValue(EarlierEntry(), L"DisplayVersion").text());
    if (c.displayVersion)
        ASSERT_TRUE(SetMachineString(EarlierEntry(), L"DisplayVersion", c.displayVersion));
    else
        DeleteMachineValue(EarlierEntry(), L"DisplayVersion");

    // A program named like msiexec beside Setup, in its current folder, must not be the one
    // that is started.
    const std::wstring planted = stage.folder + L"\\msiexec.exe";
    CopyFileOrFail(StandInExe(L"Recorder.exe"), planted);

    cleanup.newVersionOpened = true;
    const CapturedRun run = stage.RunInFolder(L"/qn");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);

    std::vector<std::wstring> expected = {L"Start Kestrune\n"};
    if (c.comparesVersions)
        expected.push_back(L"Need to remove previous version\n");
    if (c.removedByMsiexec)
        expected.push_back(L"Remove MSI-based package");
    expected.push_back(L"Install new version\n");
    expected.push_back(L"Try to launch " + stage.package + L"\n");
    EXPECT_EQ(expected, KestruneLines(run));
    EXPECT_EQ(run.lines.size(), KestruneLines(run).size()) << "nothing but tagged lines";
    EXPECT_FALSE(PathExists(planted + L".log")) << "the planted msiexec was started";

    // Setup waited for msiexec: by the time it ends, the earlier package is gone.
    EXPECT_EQ(!c.removedByMsiexec, PathExists(EarlierReadMe()));
    EXPECT_EQ(!c.removedByMsiexec, PathExists(kEarlierFolder));
    EXPECT_EQ(!c.removedByMsiexec, MachineKeyExists(EarlierEntry()));
    if (!c.removedByMsiexec) {
        EXPECT_EQ(c.displayVersion != nullptr,
                  ReadMachineValue(EarlierEntry(), L"DisplayVersion").exists);
    }

    EXPECT_TRUE(WaitUntil(NewVersionInstalled, 90000)) << "the new package was installed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupMsiRoute,
    testing::Values(RouteCase{"Version204", L"2.0.4", true, true},
                    RouteCase{"Version2040CountsAs204", L"2.0.4.0", true, true},
                    RouteCase{"Version205", L"2.0.5", true, true},
                    RouteCase{"EntryWithoutVersionIsLeftInPlace", nullptr, false, false}),
    [](const testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

} // namespace
