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
const wchar_t kPlantedName[] = L"uxtheme";

// A copy of the planted DLL under that name in each of some folders, and Wine told to load
// such a file before its own built-in DLL in one program, as Windows loads whatever file it
// finds.
class Plant {
  public:
    Plant(const std::wstring& exeName, std::vector<std::wstring> folders)
        : folders_(std::move(folders)), nativeFirst_(exeName, kPlantedName)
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

  private:
    static std::wstring File(const std::wstring& folder)
    {
        return folder + L"\\" + kPlantedName + L".dll";
    }

    std::vector<std::wstring> folders_;
    ScopedNativeDllFirst nativeFirst_;
};

// The files of the planted DLL's name that the run loaded, as the system names them.
std::vector<std::wstring> LoadedCopies(const CapturedRun& run)
{
    const std::wstring suffix = std::wstring(L"\\") + kPlantedName + L".dll";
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
    const Plant plant(L"Setup.exe", {stage.folder, current.path()});

    const CapturedRun run = RunCaptured(L"\"" + stage.exe + L"\" /qn", current.path());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);

    // The route ran to its end: the folder is gone and the new package was opened.
    const std::vector<std::wstring> lines = KestruneLines(run);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(L"Try to launch " + stage.package + L"\n", lines.back());
    EXPECT_FALSE(PathExists(install.folder()));

    const std::vector<std::wstring> copies = LoadedCopies(run);
    ASSERT_EQ(1u, copies.size()) << "the route loads the DLL once";
    if (c.restricted) {
        EXPECT_EQ(std::vector<std::wstring>(), plant.Loaded());
        EXPECT_FALSE(InFolder(copies[0], stage.folder) || InFolder(copies[0], current.path()))
            << copies[0];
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
// program itself loads the DLL by name, as the shell would while it starts a program.
struct LineCase {
    const char* name;
    std::wstring (*program)(); // the program to copy beside the plant
    const wchar_t* exeName;
    const wchar_t* arguments;
    const wchar_t* line; // the trace line at which it loads the DLL
    bool restricted;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class LoadByNameAtTraceLine : public testing::TestWithParam<LineCase> {};

TEST_P(LoadByNameAtTraceLine, FindsOnlyTheSystemsCopy)
{
    const LineCase& c = GetParam();
    const ScratchFolder folder(L"dll planting program");
    const ScratchFolder current(L"dll planting current");
    const std::wstring exe = folder.path() + L"\\" + c.exeName;
    CopyFileOrFail(c.program(), exe);
    const Plant plant(c.exeName, {folder.path(), current.path()});

    const CapturedRun run =
        RunCapturedLoadingAt(L"\"" + exe + L"\" " + c.arguments, current.path(),
                             LoadAtLine{c.line, std::wstring(kPlantedName) + L".dll"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    ASSERT_TRUE(run.loadedAtLine) << "the load was made at the line";
    if (c.restricted)
        EXPECT_EQ(std::vector<std::wstring>(), plant.Loaded());
    else
        EXPECT_EQ(std::vector<std::wstring>{folder.path()}, plant.Loaded());
}

std::wstring TraceProbeExe() { return StandInExe(L"TraceProbe.exe"); }

INSTANTIATE_TEST_SUITE_P(
    Programs, LoadByNameAtTraceLine,
    testing::Values(
        LineCase{"LauncherStartingItsSibling", LauncherExe, L"Launcher.exe", L"/start",
                 L"<Vantrelo><Launcher> ", true},
        LineCase{"SetupAtItsFirstLine", SetupExe, L"Setup.exe", L"/qn",
                 L"<Vantrelo><Kestrune> Start Kestrune", true},
        // Setup's trace routine in a program that leaves the search as the system set it.
        LineCase{"ProgramWithoutRestriction", TraceProbeExe, L"TraceProbe.exe", L"probe",
                 L"<Vantrelo><Kestrune> probe", false}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

} // namespace
