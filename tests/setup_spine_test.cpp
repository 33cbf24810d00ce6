// Setup with no earlier installation: its trace, its exit code and how it opens the
// new package.
#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "LongPaths.h"
#include "ScratchFiles.h"
#include "SetupStage.h"
#include "Waiting.h"
#include "WineAppDefaults.h"

#include <memory>

namespace {

std::vector<std::wstring> ExpectedLines(const std::wstring& package)
{
    return {L"Start Kestrune\n", L"Install new version\n", L"Try to launch " + package + L"\n"};
}

// Setup with the package handler replaced by the recorder: what it hands over.
struct RecordedOpen {
    CapturedRun run;
    std::wstring recorder;
    std::vector<std::wstring> starts;
};

RecordedOpen RunWithRecordingHandler(const SetupStage& stage, const std::wstring& arguments)
{
    const RecordingPackageHandler handler(stage.folder);
    RecordedOpen result;
    result.recorder = handler.recorder();
    result.run = stage.Run(arguments);
    const std::wstring log = handler.log();
    // The recorder's log: its command line, then its show command, for each start.
    WaitUntil([&] { return ReadLogLines(log).size() >= 2; }, 20000);
    result.starts = ReadLogLines(log);
    return result;
}

// The tests named *.i686 run the shipped 32-bit programs beside 32-bit stand-ins, the others
// the 64-bit test build.
TEST(SetupSpine, ProgramsAreOfTheBuildUnderTest)
{
    const DWORD expected = ProgramsAre32Bit() ? SCS_32BIT_BINARY : SCS_64BIT_BINARY;
    for (const std::wstring& program :
         {SetupExe(), LauncherExe(), StandInExe(L"Recorder.exe"), StandInExe(L"Sleeper.exe"),
          StandInExe(L"OsProbe.exe"), StandInExe(L"TraceProbe.exe")}) {
        DWORD type = 0xFFFFFFFF;
        EXPECT_TRUE(GetBinaryTypeW(program.c_str(), &type)) << program;
        EXPECT_EQ(expected, type) << program;
    }
}

TEST(SetupSpine, NoEarlierInstallationTracesAndInstallsThePackageWithItsCommandLine)
{
    const SetupStage stage = SetupStage::Make(L"spine-install");
    const CapturedRun run = stage.Run(L"/qn");

    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(ExpectedLines(stage.package), KestruneLines(run));
    EXPECT_EQ(run.lines.size(), KestruneLines(run).size()) << "nothing but tagged lines";

    // "/qn" reached msiexec: the package installs without any dialog.
    EXPECT_TRUE(WaitUntil(NewVersionInstalled, 90000));
    EXPECT_EQ(0u, RunMsiexec(std::wstring(L"/x ") + kNewProductCode + L" /qn"));
    EXPECT_FALSE(PathExists(kNewReadMe));
}

struct CommandLineCase {
    const wchar_t* arguments; // after Setup's quoted name
    const wchar_t* handedOn;  // what the package receives after its own path
};

class SetupCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(SetupCommandLine, IsHandedToThePackageUnchanged)
{
    const SetupStage stage = SetupStage::Make(L"spine command line");
    const RecordedOpen opened = RunWithRecordingHandler(stage, GetParam().arguments);

    EXPECT_EQ(0u, opened.run.exitCode);
    ASSERT_EQ(2u, opened.starts.size());
    EXPECT_EQ(L"\"" + opened.recorder + L"\" /i \"" + stage.package + L"\" " + GetParam().handedOn,
              opened.starts[0]);
    EXPECT_EQ(L"5", opened.starts[1]) << "opened with SW_SHOW";
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupCommandLine,
                         testing::Values(CommandLineCase{L"", L""},
                                         CommandLineCase{L"   /qn  TARGET=\"C:\\a b\"  ",
                                                         L"/qn  TARGET=\"C:\\a b\"  "},
                                         CommandLineCase{L"\t/l*v \"x.log\"", L"/l*v \"x.log\""}));

TEST(SetupSpine, LongPackagePathCutsTheTraceLineButOpensTheWholePath)
{
    // Tag (21) + "Try to launch " (14) + path: well over 255 characters.
    const SetupStage stage = SetupStage::Make(L"spine-" + std::wstring(200, L'x'));
    ASSERT_GT(stage.package.size(), 230u);
    const RecordedOpen opened = RunWithRecordingHandler(stage, L"/qn");

    const std::vector<std::wstring> lines = KestruneLines(opened.run);
    ASSERT_EQ(3u, lines.size());
    const std::wstring full = L"Try to launch " + stage.package + L"\n";
    EXPECT_EQ(full.substr(0, 255 - 21), lines[2]);
    EXPECT_EQ(255u, opened.run.lines[2].size());

    ASSERT_EQ(2u, opened.starts.size());
    EXPECT_NE(std::wstring::npos, opened.starts[0].find(L"\"" + stage.package + L"\" /qn"));
}

TEST(SetupSpine, MissingPackageIsNotReportedAndExitCodeIsZero)
{
    const SetupStage stage = SetupStage::Make(L"spine-no-package", false);
    const CapturedRun run = stage.Run(L"/qn");

    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(ExpectedLines(stage.package), KestruneLines(run));
}

TEST(SetupSpine, ProgramWithoutFolderOpensDataPackageFromTheRoot)
{
    // A program file directly in a drive root: its folder is the drive alone.
    const std::wstring exe = L"C:\\KitSpineRoot.exe";
    CopyFileOrFail(SetupExe(), exe);
    const CapturedRun run = RunCaptured(L"\"" + exe + L"\"");
    DeleteFileW(exe.c_str());

    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(ExpectedLines(L"C:\\data\\409.msi"), KestruneLines(run));
}

// The trace line's bound, exactly: 255 characters with the tag, then the terminator. The
// probe hands its command line to the trace routine as the format.
struct TraceCase {
    const char* label;
    std::wstring text; // the format, after the tag
    std::wstring line; // the whole line sent
};

void PrintTo(const TraceCase& c, std::ostream* out) { *out << c.label; }

class KestruneTraceBound : public testing::TestWithParam<TraceCase> {};

TEST_P(KestruneTraceBound, KeepsExactly255Characters)
{
    const CapturedRun run = RunCaptured(L"\"" + StandInExe(L"TraceProbe.exe") + L"\"" +
                                        (GetParam().text.empty() ? L"" : L" " + GetParam().text));

    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<std::wstring>{GetParam().line}, run.lines);
}

const std::wstring kTraceTag = L"<Vantrelo><Kestrune> ";

INSTANTIATE_TEST_SUITE_P(
    Lengths, KestruneTraceBound,
    testing::Values(TraceCase{"EmptyFormatGivesTheTagAlone", L"", kTraceTag},
                    TraceCase{"Line255KeepsItsLineEnd", std::wstring(233, L'x') + L"\n",
                              kTraceTag + std::wstring(233, L'x') + L"\n"},
                    TraceCase{"Line256LosesItsLineEnd", std::wstring(234, L'x') + L"\n",
                              kTraceTag + std::wstring(234, L'x')}),
    [](const testing::TestParamInfo<TraceCase>& info) { return info.param.label; });

// Setup deeper than the 1024 characters that it reads of its own file name, with a package
// in the folder above, which a name cut inside its last folder's name would lead to. (A
// name that just fits cannot be shown here: Wine's shell fails with an access violation
// when asked to open a path of a thousand characters or more.)
struct ModuleNameCase {
    const char* label;
    size_t nameLength; // of Setup's module file name; its folder's own name has 100
};

void PrintTo(const ModuleNameCase& c, std::ostream* out) { *out << c.label; }

class SetupModuleName : public testing::TestWithParam<ModuleNameCase> {};

TEST_P(SetupModuleName, ThatFillsItsBufferOpensNoPackage)
{
    const ScratchFolder base(L"spine deep");
    const std::wstring folder = MakeDeepFolder(base.path(), GetParam().nameLength - 10, 100);
    const std::wstring exe = folder + L"\\Setup.exe";
    CopyFileOrFail(SetupExe(), ExtendedPath(exe));
    const std::wstring above = ParentOf(folder) + L"\\data";
    MakeFolder(above);
    CopyFileOrFail(SamplePackage(), ExtendedPath(above + L"\\409.msi"));
    const ScratchFolder handlerFolder(L"spine deep handler");
    CapturedRun run;
    std::wstring log;
    {
        const RecordingPackageHandler handler(handlerFolder.path());
        log = handler.log();
        run = RunCapturedAtLongPath(exe, L" /qn");
        WaitUntil([&] { return !ProgramRunning(handler.recorder()); }, 20000);
    }

    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ((std::vector<std::wstring>{L"Start Kestrune\n", L"Install new version\n"}),
              KestruneLines(run));
    EXPECT_EQ(std::vector<std::wstring>{}, ReadLogLines(log)) << "no package is opened";
}

INSTANTIATE_TEST_SUITE_P(Lengths, SetupModuleName,
                         testing::Values(ModuleNameCase{"NameThatFillsTheBuffer", 1024},
                                         ModuleNameCase{"NameCutInItsFolder", 1100}),
                         [](const testing::TestParamInfo<ModuleNameCase>& info) {
                             return info.param.label;
                         });

struct OsCase {
    const wchar_t* wineVersion; // empty: the prefix's default (Windows 7)
    DWORD vistaOrLater;
};

class OsTest : public testing::TestWithParam<OsCase> {};

TEST_P(OsTest, VistaOrLaterFollowsTheReportedMajorVersion)
{
    const ScratchFolder folder(L"os-probe");
    const std::wstring probe = folder.path() + L"\\OsProbe.exe";
    CopyFileOrFail(StandInExe(L"OsProbe.exe"), probe);
    std::unique_ptr<ScopedWindowsVersion> version;
    if (*GetParam().wineVersion)
        version = std::make_unique<ScopedWindowsVersion>(L"OsProbe.exe", GetParam().wineVersion);
    const CapturedRun run = RunCaptured(L"\"" + probe + L"\"");
    EXPECT_EQ(GetParam().vistaOrLater, run.exitCode);
}

INSTANTIATE_TEST_SUITE_P(Versions, OsTest,
                         testing::Values(OsCase{L"", 1}, OsCase{L"winxp", 0}, OsCase{L"winxp64", 0},
                                         OsCase{L"win2003", 0}, OsCase{L"vista", 1},
                                         OsCase{L"win10", 1}));

} // namespace
