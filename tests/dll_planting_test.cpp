// A DLL planted beside Setup or Launcher, or in the folder they are started in, under the
// name of a DLL that the system loads by name while they work, is not loaded: the real
// programs, and beside them programs that do not restrict their DLL search, which do load
// it from the same plant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltPrograms.h"
#include "DebugCapture.h"
#include "LegacyInstallation.h"
#include "ScratchFiles.h"
#include "SetupStage.h"
#include "TraceLines.h"
#include "WineAppDefaults.h"

namespace {

// The system loads uxtheme.dll by name when a program makes its first window, as COM does
// for the shell link on Setup's legacy route. Windows does not count it among its known
// DLLs, so it is looked for in the program's folder first.
const wchar_t kSystemDll[] = L"uxtheme";
// A name no system folder holds: looked for in the current folder too, where the system's
// own search still reaches.
const wchar_t kAbsentDll[] = L"kitplanted";

// A copy of the planted DLL under the name `dll` in each of some folders, and Wine told to
// load such a file before a built-in DLL of that name in one program, as Windows loads
// whatever file it finds.
class Plant {
  public:
    Plant(const std::wstring& exeName, const std::wstring& dll, std::vector<std::wstring> folders)
        : dll_(dll), folders_(std::move(folders)), nativeFirst_(exeName, dll)
    {
        for (const std::wstring& folder : folders_)
            CopyFileOrFail(StandInExe(L"PlantedDll.dll"), File(folder));
    }

    // The folders whose copy was loaded: it left its mark beside itself.
    std::vector<std::wstring> Loaded() const
    {
        std::vector<std::wstring> loaded;
        for (const std::wstring& folder : folders_)
            if (PathExists(File(folder) + L".loaded"))
                loaded.push_back(folder);
        return loaded;
    }

    const std::vector<std::wstring>& folders() const { return folders_; }

  private:
    std::wstring File(const std::wstring& folder) const { return folder + L"\\" + dll_ + L".dll"; }

    std::wstring dll_;
    std::vector<std::wstring> folders_;
    ScopedNativeDllFirst nativeFirst_;
};

// The files named `dll` that the run loaded, as the system names them.
std::vector<std::wstring> LoadedCopies(const CapturedRun& run, const std::wstring& dll)
{
    const std::wstring suffix = L"\\" + dll + L".dll";
    std::vector<std::wstring> copies;
    for (const std::wstring& module : run.modules)
        if (module.size() > suffix.size() &&
            _wcsicmp(module.c_str() + module.size() - suffix.size(), suffix.c_str()) == 0)
            copies.push_back(module);
    return copies;
}

bool InFolder(const std::wstring& file, const std::wstring& folder)
{
    const std::wstring prefix = L"\\\\?\\" + folder + L"\\";
    return _wcsnicmp(file.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool InAnyOf(const std::wstring& file, const std::vector<std::wstring>& folders)
{
    for (const std::wstring& folder : folders)
        if (InFolder(file, folder))
            return true;
    return false;
}

struct RouteCase {
    const char* name;
    bool restricted; // the real Setup.exe, or Setup without the restriction
};

void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class SetupLegacyRouteWithPlantedDll : public testing::TestWithParam<RouteCase> {};

// The whole legacy route, which loads the DLL by name, with a copy planted in Setup's folder
// and in the folder it is started in.
TEST_P(SetupLegacyRouteWithPlantedDll, LoadsTheSystemsCopyOnly)
{
    const RouteCase& c = GetParam();
    LegacyInstallation install;
    ASSERT_NO_THROW(install.Stage({}));
    const SetupStage stage = SetupStage::Make(L"dll planting");
    if (!c.restricted)
        CopyFileOrFail(StandInExe(L"UnrestrictedSetup.exe"), stage.exe);
    const ScratchFolder current(L"dll planting current");
    const RecordingPackageHandler handler(stage.folder);
    const Plant plant(L"Setup.exe", kSystemDll, {stage.folder, current.path()});

    const CapturedRun run = RunCaptured(L"\"" + stage.exe + L"\" /qn", current.path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);

    // The route ran to its end: the folder is gone and the new package was opened.
    const std::vector<std::wstring> lines = KestruneLines(run);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(L"Try to launch " + stage.package + L"\n", lines.back());
    EXPECT_FALSE(PathExists(install.folder()));

    const std::vector<std::wstring> copies = LoadedCopies(run, kSystemDll);
    ASSERT_EQ(1u, copies.size()) << "the route loads the DLL once";
    if (c.restricted) {
        EXPECT_EQ(std::vector<std::wstring>(), plant.Loaded());
        EXPECT_FALSE(InAnyOf(copies[0], plant.folders())) << copies[0];
    } else {
        EXPECT_EQ(std::vector<std::wstring>{stage.folder}, plant.Loaded());
        EXPECT_TRUE(InFolder(copies[0], stage.folder)) << copies[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, SetupLegacyRouteWithPlantedDll,
                         testing::Values(RouteCase{"Setup", true},
                                         RouteCase{"SetupWithoutRestriction", false}),
                         [](const testing::TestParamInfo<RouteCase>& info) {
                             return std::string(info.param.name);
                         });

// Programs whose routes load nothing by name under Wine: at one of their trace lines the
// program itself loads a DLL by name, as the shell would while it starts a program. A
// system DLL's name is planted beside the program and in its current folder; a name the
// system lacks in the current folder alone, as the system's own search reaches it there
// last.
struct LineCase {
    const char* name;
    std::wstring (*program)(); // the program to copy into a folder of its own
    const wchar_t* exeName;
    const wchar_t* arguments;
    const wchar_t* line; // the trace line at which it loads the DLL
    const wchar_t* dll;  // kSystemDll or kAbsentDll
    bool restricted;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LoadByNameAtTraceLine : public testing::TestWithParam<LineCase> {};

TEST_P(LoadByNameAtTraceLine, FindsNoPlantedCopy)
{
    const LineCase& c = GetParam();
    const bool systemDll = std::wstring(c.dll) == kSystemDll;
    const ScratchFolder folder(L"dll planting program");
    const ScratchFolder current(L"dll planting current");
    const std::wstring exe = folder.path() + L"\\" + c.exeName;
    CopyFileOrFail(c.program(), exe);
    const std::vector<std::wstring> plantFolders =
        systemDll ? std::vector<std::wstring>{folder.path(), current.path()}
                  : std::vector<std::wstring>{current.path()};
    const Plant plant(c.exeName, c.dll, plantFolders);

    const CapturedRun run = RunCapturedLoadingAt(L"\"" + exe + L"\" " + c.arguments, current.path(),
                                                 LoadAtLine{c.line, std::wstring(c.dll) + L".dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    ASSERT_TRUE(run.loadedAtLine) << "the load was made at the line";
    if (!c.restricted) {
        // The first folder searched that holds a copy; the copy refuses to stay.
        EXPECT_EQ(std::vector<std::wstring>{plantFolders.front()}, plant.Loaded());
        EXPECT_FALSE(run.lineLoadFound);
        return;
    }
    EXPECT_EQ(std::vector<std::wstring>(), plant.Loaded());
    // The system's own copy where there is one, none of the planted ones.
    EXPECT_EQ(systemDll, run.lineLoadFound);
    for (const std::wstring& copy : LoadedCopies(run, c.dll))
        EXPECT_FALSE(InAnyOf(copy, plant.folders())) << copy;
}

std::wstring TraceProbeExe() { return StandInExe(L"TraceProbe.exe"); }

const wchar_t kLauncherLine[] = L"<Vantrelo><Launcher> ";
const wchar_t kSetupFirstLine[] = L"<Vantrelo><Kestrune> Start Kestrune";
const wchar_t kProbeLine[] = L"<Vantrelo><Kestrune> probe";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Programs, LoadByNameAtTraceLine,
    testing::Values(
        LineCase{"LauncherBesideSystemDll", LauncherExe, L"Launcher.exe", L"/start", kLauncherLine, kSystemDll, true},
        LineCase{"LauncherInCurrentFolder", LauncherExe, L"Launcher.exe", L"/start", kLauncherLine, kAbsentDll, true},
        LineCase{"SetupBesideSystemDll", SetupExe, L"Setup.exe", L"/qn", kSetupFirstLine, kSystemDll, true},
        LineCase{"SetupInCurrentFolder", SetupExe, L"Setup.exe", L"/qn", kSetupFirstLine, kAbsentDll, true},
        // Setup's trace routine in a program that leaves the search as the system set it.
        LineCase{"UnrestrictedBesideSystemDll", TraceProbeExe, L"TraceProbe.exe", L"probe", kProbeLine, kSystemDll, false},
        LineCase{"UnrestrictedInCurrentFolder", TraceProbeExe, L"TraceProbe.exe", L"probe", kProbeLine, kAbsentDll, false}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
