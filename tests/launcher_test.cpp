// The Launcher under Wine: on Vista and later it starts Quillet.exe beside it, hidden, with
// its own command line and one trace line; on older Windows it writes or deletes the tray
// program's Run value, by the length of its command line alone.
#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "DebugCapture.h"
#include "EveryoneDescriptor.h"
#include "LongPaths.h"
#include "RegistryValues.h"
#include "ScratchFiles.h"
#include "UniqueResource.h"
#include "Waiting.h"
#include "WineAppDefaults.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {
void PrintWide(const std::wstring& text, std::ostream* out)
{
    *out << '"';
    for (wchar_t c : text)
        *out << (c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    *out << '"';
}
} // namespace

// Readable registry values in failure messages.
void PrintTo(const RegValue& value, std::ostream* out)
{
    if (!value.exists) {
        *out << "(none)";
        return;
    }
    *out << "type " << value.type << ", " << value.data.size() << " bytes: ";
    PrintWide(value.text(), out);
}

namespace {

const wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"VantreloTray";
const wchar_t kTag[] = L"<Vantrelo><Launcher> ";
const size_t kTraceLineLimit = 1023;

// A copy of the Launcher in a scratch folder (named with a blank, as under Program Files),
// optionally with the recorder beside it as Quillet.exe. The folder goes with the object.
struct LauncherStage {
    ScratchFolder scratch;
    std::wstring folder;
    std::wstring exe;     // folder\Launcher.exe: Wine's version setting goes by this name
    std::wstring quillet; // folder\Quillet.exe
    std::wstring log;     // what Quillet records of each start

    LauncherStage(const std::wstring& name, bool withQuillet)
        : scratch(name), folder(scratch.path()), exe(folder + L"\\Launcher.exe"),
          quillet(folder + L"\\Quillet.exe"), log(quillet + L".log")
    {
        CopyFileOrFail(LauncherExe(), exe);
        if (withQuillet)
            CopyFileOrFail(StandInExe(L"Recorder.exe"), quillet);
    }

    // `arguments` follows the quoted name directly, blanks and all.
    CapturedRun Run(const std::wstring& arguments) const
    {
        return RunCaptured(L"\"" + exe + L"\"" + arguments);
    }
};

// The shell starts a program as its quoted path, then a blank and the parameters when
// there are any.
std::wstring QuilletCommandLine(const LauncherStage& stage, const std::wstring& parameters)
{
    const std::wstring program = L"\"" + stage.quillet + L"\"";
    return parameters.empty() ? program : program + L" " + parameters;
}

// Both views of the Run key, to show everything a run changed.
struct RunKeys {
    KeyValues programsView = ReadKeyValues(kRunKey, KEY_WOW64_32KEY);
    KeyValues otherView = ReadKeyValues(kRunKey, KEY_WOW64_64KEY);
};

// What a run did to the tray program's Run value.
enum class TrayValue { Untouched, Written, Deleted };

// Only the tray program's value changed since `before`, as `change` says, and only in the
// programs' view. A written value is the quoted tray path beside the Launcher in `folder`.
void ExpectRunKeysAfter(const RunKeys& before, TrayValue change, const std::wstring& folder)
{
    KeyValues expected = before.programsView;
    if (change == TrayValue::Written)
        expected.values[kRunValue] = RegValue::Text(REG_SZ, L"\"" + folder + L"\\Vantrelo.exe\"");
    else if (change == TrayValue::Deleted)
        expected.values.erase(kRunValue);
    const RunKeys after;
    EXPECT_EQ(expected, after.programsView);
    EXPECT_EQ(before.otherView, after.otherView);
}

// An earlier value that a run must replace or delete, and a neighbour it must leave alone.
const wchar_t kOldData[] = L"%ProgramFiles%\\Quorvin\\Old\\Vantrelo.exe";
const wchar_t kNeighbour[] = L"KitNeighbour";
const wchar_t kNeighbourData[] = L"C:\\Neighbour\\Neighbour.exe /quiet";

void StageRunValues(bool withOldValue)
{
    if (!SetMachineString(kRunKey, kNeighbour, kNeighbourData) ||
        (withOldValue && !SetMachineValue(kRunKey, kRunValue, REG_EXPAND_SZ, kOldData)))
        throw std::runtime_error("cannot stage the Run values");
    if (!withOldValue)
        DeleteMachineValue(kRunKey, kRunValue);
}

// Every test leaves the Run key as it found it.
class LauncherTest : public testing::Test {
  private:
    ScopedKeyValuesRestore runKey_{kRunKey};
};

// ---- Windows Vista and later (the prefix's own version) ----

struct StartCase {
    const wchar_t* arguments; // after the Launcher's quoted name
    const wchar_t* handedOn;  // the Launcher's command line, as Quillet must get it
};

void PrintTo(const StartCase& c, std::ostream* out) { PrintWide(c.arguments, out); }

class LauncherStart : public LauncherTest, public testing::WithParamInterface<StartCase> {};

TEST_P(LauncherStart, StartsQuilletHiddenWithItsCommandLineAndTracesOnce)
{
    StageRunValues(true);
    const RunKeys before;
    const LauncherStage stage(L"launcher start", true);
    const std::wstring handedOn = GetParam().handedOn;

    const CapturedRun run = stage.Run(GetParam().arguments);

    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<std::wstring>{kTag + stage.quillet + L" " + handedOn + L"\n"}, run.lines);

    ASSERT_TRUE(WaitUntil([&] { return ReadLogLines(stage.log).size() >= 2; }, 20000));
    const std::vector<std::wstring> start = ReadLogLines(stage.log);
    ASSERT_EQ(2u, start.size()) << "started once";
    EXPECT_EQ(QuilletCommandLine(stage, handedOn), start[0]);
    EXPECT_EQ(L"0", start[1]) << "started with SW_HIDE";

    ExpectRunKeysAfter(before, TrayValue::Untouched, stage.folder);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LauncherStart,
    testing::Values(StartCase{L"", L""}, StartCase{L"   /start", L"/start"},
                    StartCase{L"\t /start  /tray  ", L"/start  /tray  "},
                    StartCase{L" \"C:\\a b\\c.txt\" \"\" x\"", L"\"C:\\a b\\c.txt\" \"\" x\""},
                    // Long enough to write the Run value on older Windows.
                    StartCase{L" 0123456789abcdefghij", L"0123456789abcdefghij"}));

// The trace line is cut to 1023 characters and then loses its line end; Quillet still
// gets the whole command line.
class LauncherLongTrace : public LauncherTest, public testing::WithParamInterface<size_t> {};

TEST_P(LauncherLongTrace, IsCutAt1023CharactersButQuilletGetsEverything)
{
    const LauncherStage stage(L"launcher long", true);
    // The whole line, "\n" included, is GetParam() characters long.
    const std::wstring beforeCommandLine = kTag + stage.quillet + L" ";
    const std::wstring commandLine =
        L"/start " + std::wstring(GetParam() - beforeCommandLine.size() - 8, L'x');
    const std::wstring full = beforeCommandLine + commandLine + L"\n";
    ASSERT_EQ(GetParam(), full.size());

    const CapturedRun run = stage.Run(L" " + commandLine);

    EXPECT_EQ(0u, run.exitCode);
    ASSERT_EQ(1u, run.lines.size());
    EXPECT_EQ(full.substr(0, kTraceLineLimit), run.lines[0]);

    ASSERT_TRUE(WaitUntil([&] { return ReadLogLines(stage.log).size() >= 2; }, 20000));
    EXPECT_EQ(QuilletCommandLine(stage, commandLine), ReadLogLines(stage.log)[0]);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LauncherLongTrace,
                         testing::Values(kTraceLineLimit, kTraceLineLimit + 1, 1500));

TEST_F(LauncherTest, MissingQuilletStillTracesAndEndsWithZero)
{
    const LauncherStage stage(L"launcher alone", false);
    const CapturedRun run = stage.Run(L" /start");

    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(std::vector<std::wstring>{kTag + stage.quillet + L" /start\n"}, run.lines);
}

// ---- Older Windows (Wine reports 5.1 to Launcher.exe) ----

class LauncherOnXp : public LauncherTest {
  private:
    ScopedWindowsVersion xp_{L"Launcher.exe", L"winxp"};
};

struct SwitchCase {
    const wchar_t* arguments; // after the Launcher's quoted name
    bool oldValue;            // the value exists before the run
    bool writes;              // the run writes it (otherwise it is gone after the run)
};

void PrintTo(const SwitchCase& c, std::ostream* out)
{
    PrintWide(c.arguments, out);
    *out << (c.oldValue ? ", value there" : ", no value") << (c.writes ? ", writes" : ", deletes");
}

class LauncherSwitch : public LauncherOnXp, public testing::WithParamInterface<SwitchCase> {};

TEST_P(LauncherSwitch, WritesTheQuotedTrayPathOrDeletesTheValueByLength)
{
    StageRunValues(GetParam().oldValue);
    const RunKeys before;
    const LauncherStage stage(L"launcher xp", false);

    const CapturedRun run = stage.Run(GetParam().arguments);

    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.lines.empty()) << "no trace line on older Windows";

    ExpectRunKeysAfter(before, GetParam().writes ? TrayValue::Written : TrayValue::Deleted,
                       stage.folder);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LauncherSwitch,
    testing::Values(SwitchCase{L"", true, false},                       // empty: delete
                    SwitchCase{L"", false, false},                      // nothing to delete
                    SwitchCase{L" 0123456789abcdef", true, false},      // 16: delete
                    SwitchCase{L" 0123456789abcdefg", false, true},     // 17: write
                    SwitchCase{L" 0123456789abcdefg", true, true},      // 17: replace
                    SwitchCase{L" \t   0123456789abcdef", true, false}, // leading blanks: 16
                    SwitchCase{L" 0123456789abcdef ", false, true},     // trailing blank: 17
                    SwitchCase{L" 0123456789abcde ", true, false},      // trailing blank: 16
                    SwitchCase{L" \"0123456789abcde\"", false, true},   // quotes count: 17
                    SwitchCase{L" \"0123456789abcd\"", true, false}));  // quotes count: 16

// Lets everybody have `granted` access to HKEY_LOCAL_MACHINE\<subkey> (32-bit view) and no
// more, as a user without administrator rights finds the machine Run key; the key's own
// access list comes back when the object goes.
class ScopedKeyAccess {
  public:
    ScopedKeyAccess(const std::wstring& subkey, REGSAM granted)
    {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0,
                          READ_CONTROL | WRITE_DAC | KEY_WOW64_32KEY, key_.put()) != ERROR_SUCCESS)
            throw std::runtime_error("cannot open the key's access list");
        DWORD size = 0;
        RegGetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
        saved_.resize(size);
        if (RegGetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, saved_.data(), &size) !=
            ERROR_SUCCESS)
            throw std::runtime_error("cannot read the key's access list");

        EveryoneOnlyDescriptor limited(granted);
        if (RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, limited.get()) !=
            ERROR_SUCCESS)
            throw std::runtime_error("cannot limit access to the key");
    }
    ~ScopedKeyAccess() { RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, saved_.data()); }
    ScopedKeyAccess(const ScopedKeyAccess&) = delete;
    ScopedKeyAccess& operator=(const ScopedKeyAccess&) = delete;

  private:
    UniqueRegKey key_;
    std::vector<BYTE> saved_;
};

struct LockCase {
    REGSAM granted;           // what everybody may do with the Run key
    const wchar_t* arguments; // long enough to write, or short enough to delete
};

void PrintTo(const LockCase& c, std::ostream* out)
{
    *out << "access 0x" << std::hex << c.granted << std::dec << ", ";
    PrintWide(c.arguments, out);
}

class LauncherLockedOut : public LauncherOnXp, public testing::WithParamInterface<LockCase> {};

TEST_P(LauncherLockedOut, RunKeyThatCannotBeOpenedChangesNothing)
{
    StageRunValues(true);
    const RunKeys before;
    const LauncherStage stage(L"launcher locked out", false);
    CapturedRun run;
    {
        ScopedKeyAccess limited(kRunKey, GetParam().granted);
        run = stage.Run(GetParam().arguments);
    }

    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(run.lines.empty());
    ExpectRunKeysAfter(before, TrayValue::Untouched, stage.folder);
}

// Reading alone, or setting values without creating subkeys, is less than the Launcher
// asks for.
INSTANTIATE_TEST_SUITE_P(Access, LauncherLockedOut,
                         testing::Values(LockCase{KEY_READ, L" 0123456789abcdefg"},
                                         LockCase{KEY_READ, L" 0123456789abcdef"},
                                         LockCase{KEY_READ | KEY_SET_VALUE, L" 0123456789abcdefg"},
                                         LockCase{KEY_READ | KEY_SET_VALUE, L" 0123456789abcdef"}));

// ---- Placements whose paths do not fit ----

// A Launcher deep in the file system, with a recorder as Quillet.exe beside it wherever
// that path fits, and one more in the folder above, which a module name cut inside its
// folder part would lead to. Everything goes with the object.
struct DeepLauncherStage {
    ScratchFolder base;
    std::wstring folder;
    std::wstring exe;
    std::vector<std::wstring> quillets; // beside the Launcher (when it fits), then above

    DeepLauncherStage(const std::wstring& exeName, size_t nameLength, size_t lastFolderLength)
        : base(L"launcher placement"),
          folder(MakeDeepFolder(base.path(), nameLength - exeName.size() - 1, lastFolderLength)),
          exe(folder + L"\\" + exeName)
    {
        CopyFileOrFail(LauncherExe(), ExtendedPath(exe));
        for (const std::wstring& place : {folder, ParentOf(folder)}) {
            const std::wstring quillet = place + L"\\Quillet.exe";
            if (quillet.size() < MAX_PATH) {
                CopyFileOrFail(StandInExe(L"Recorder.exe"), quillet);
                quillets.push_back(quillet);
            }
        }
    }
    // What each Quillet recorded, once none of them runs any more.
    std::vector<std::vector<std::wstring>> QuilletStarts() const
    {
        WaitUntil(
            [this] {
                for (const std::wstring& quillet : quillets) {
                    if (ProgramRunning(quillet))
                        return false;
                }
                return true;
            },
            20000);
        std::vector<std::vector<std::wstring>> starts;
        for (const std::wstring& quillet : quillets)
            starts.push_back(ReadLogLines(quillet + L".log"));
        return starts;
    }
};

struct PlacementCase {
    const char* label;
    const wchar_t* exeName; // the Launcher's file name
    size_t nameLength;      // of its module file name
    size_t lastFolderLength;
    bool startsQuillet; // on Vista and later
    bool switchesTray;  // on older Windows
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.label; }

// How the Launcher is asked to act: the route for Vista and later, or on older Windows a
// command line long enough to write the Run value or short enough to delete it.
enum class Route { Start, Write, Delete };

void PrintTo(Route route, std::ostream* out)
{
    *out << (route == Route::Start ? "Start" : route == Route::Write ? "Write" : "Delete");
}

class LauncherPlacement : public LauncherTest,
                          public testing::WithParamInterface<std::tuple<PlacementCase, Route>> {};

TEST_P(LauncherPlacement, ActsOnlyThroughPathsThatFitWhole)
{
    const PlacementCase& c = std::get<0>(GetParam());
    const Route route = std::get<1>(GetParam());
    StageRunValues(true);
    const RunKeys before;
    const DeepLauncherStage stage(c.exeName, c.nameLength, c.lastFolderLength);
    ASSERT_EQ(c.nameLength, stage.exe.size());
    std::unique_ptr<ScopedWindowsVersion> xp;
    if (route != Route::Start)
        xp = std::make_unique<ScopedWindowsVersion>(c.exeName, L"winxp");
    const std::wstring arguments =
        route == Route::Delete ? L" 0123456789abcdef" : L" 0123456789abcdefg";

    const CapturedRun run = RunCapturedAtLongPath(stage.exe, arguments);

    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    const bool acts = route == Route::Start ? c.startsQuillet : c.switchesTray;
    const std::wstring quillet = stage.folder + L"\\Quillet.exe";
    if (acts && route == Route::Start)
        EXPECT_EQ(std::vector<std::wstring>{kTag + quillet + arguments + L"\n"}, run.lines);
    else
        EXPECT_TRUE(run.lines.empty());

    // Quillet beside the Launcher starts when it may; no other does.
    std::vector<std::vector<std::wstring>> expectedStarts(stage.quillets.size());
    if (acts && route == Route::Start) {
        ASSERT_EQ(quillet, stage.quillets.front());
        ASSERT_TRUE(WaitUntil([&] { return ReadLogLines(quillet + L".log").size() >= 2; }, 20000));
        expectedStarts.front() = {L"\"" + quillet + L"\"" + arguments, L"0"};
    }
    EXPECT_EQ(expectedStarts, stage.QuilletStarts());

    const TrayValue change = !acts || route == Route::Start ? TrayValue::Untouched
                             : route == Route::Write        ? TrayValue::Written
                                                            : TrayValue::Deleted;
    ExpectRunKeysAfter(before, change, stage.folder);
}

// GetModuleFileNameW gets 260 characters. A name that fills them counts as cut, on every
// Windows; the paths built on the folder get 260 characters with their terminator.
INSTANTIATE_TEST_SUITE_P(
    Placements, LauncherPlacement,
    testing::Combine(
        testing::Values(
            // Folder of 246: Quillet's path has 258 characters, the tray's 259.
            PlacementCase{"NameThatJustFits", L"Launcher.exe", 259, 40, true, true},
            PlacementCase{"NameThatFillsTheBuffer", L"Launcher.exe", 260, 40, false, false},
            // The folder is whole in the buffer, but the tray's path would be cut.
            PlacementCase{"NameCutInItsFileName", L"Launcher.exe", 265, 40, false, false},
            // Cut inside the last folder's name, the name leads to the folder above.
            PlacementCase{"NameCutInItsFolder", L"Launcher.exe", 300, 60, false, false},
            // A shorter file name: folder of 247, Quillet's path 259, the tray's 260.
            PlacementCase{"QuilletJustFits", L"L.exe", 253, 40, true, false},
            // Folder of 248: Quillet's path 260.
            PlacementCase{"NeitherFits", L"L.exe", 254, 40, false, false}),
        testing::Values(Route::Start, Route::Write, Route::Delete)),
    [](const testing::TestParamInfo<std::tuple<PlacementCase, Route>>& info) {
        const Route route = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).label) + (route == Route::Start   ? "Start"
                                                             : route == Route::Write ? "Write"
                                                                                     : "Delete");
    });

} // namespace
