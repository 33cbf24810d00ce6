// Ending a running program by its executable's name. Copies of the sleeper run under
// chosen names; the probe runs KillProcesses with a list text, and its trace and the fate
// of each copy show what it saw and did.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuiltPrograms.h"
#include "DebugCapture.h"
#include "EveryoneDescriptor.h"
#include "ProcessNameMatch.h"
#include "ScratchFiles.h"
#include "TraceLines.h"
#include "UniqueResource.h"
#include "Waiting.h"

namespace {

const wchar_t kUnknownName[] = L"<unknown>";
const DWORD kKillAccess = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_TERMINATE;
const DWORD kWaitMs = 30000;

std::wstring LowerCased(std::wstring text)
{
    LowerCaseAscii(&text[0]);
    return text;
}

// The file name of a process's executable; empty while it cannot be read.
std::wstring ExecutableName(HANDLE process)
{
    HMODULE firstModule = nullptr;
    DWORD needed = 0;
    wchar_t name[MAX_PATH] = {};
    if (!EnumProcessModules(process, &firstModule, sizeof(firstModule), &needed) ||
        GetModuleBaseNameW(process, firstModule, name, MAX_PATH) == 0)
        return std::wstring();
    return name;
}

// Every process that this test can open as KillProcesses opens them, by ID, with the name
// it would trace.
std::map<DWORD, std::wstring> OpenableProcesses()
{
    std::map<DWORD, std::wstring> found;
    DWORD ids[1024] = {};
    DWORD bytes = 0;
    if (!EnumProcesses(ids, sizeof(ids), &bytes))
        return found;
    for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
        const UniqueHandle process(OpenProcess(kKillAccess, FALSE, ids[i]));
        if (ids[i] != 0 && process) {
            const std::wstring name = ExecutableName(process.get());
            found[ids[i]] = name.empty() ? kUnknownName : name;
        }
    }
    return found;
}

enum class Start {
    Running,   // up, with its name readable
    Suspended, // created suspended: its loader has not run, so its name cannot be read
    Guarded,   // its DACL grants nobody the rights to read or end it
};

// What a guarded process grants: waiting and the limited query, so that OpenProcess for
// reading and ending it fails.
const DWORD kGuardedAccess = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

// A copy of the sleeper, started under a chosen file name in a folder of its own. What
// is still running when the object goes is ended.
class StandInProcess {
  public:
    StandInProcess(const std::wstring& folder, const std::wstring& exeName, Start start)
    {
        MakeFolder(folder);
        const std::wstring path = folder + L"\\" + exeName;
        CopyFileOrFail(StandInExe(L"Sleeper.exe"), path);

        EveryoneOnlyDescriptor guarded(kGuardedAccess);
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info = {};
        SECURITY_ATTRIBUTES* const security =
            start == Start::Guarded ? guarded.attributes() : nullptr;
        if (!CreateProcessW(path.c_str(), &commandLine[0], security, nullptr, FALSE,
                            start == Start::Suspended ? CREATE_SUSPENDED : 0, nullptr, nullptr,
                            &startup, &info))
            return;
        process_.reset(info.hProcess);
        thread_.reset(info.hThread);
        id_ = info.dwProcessId;
        // Listed at once, but its name reads only once its loader has run.
        ready_ = start == Start::Suspended ||
                 WaitUntil([&] { return ExecutableName(process_.get()) == exeName; }, kWaitMs);
    }

    ~StandInProcess()
    {
        if (process_ && IsRunning()) {
            TerminateProcess(process_.get(), 1);
            WaitForSingleObject(process_.get(), kWaitMs);
        }
    }

    bool ready() const { return ready_; }
    DWORD id() const { return id_; }
    bool IsRunning() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    // Waits for its end; STILL_ACTIVE when it keeps running.
    DWORD ExitCodeAfterEnd() const
    {
        WaitForSingleObject(process_.get(), kWaitMs);
        DWORD exitCode = STILL_ACTIVE;
        GetExitCodeProcess(process_.get(), &exitCode);
        return exitCode;
    }

  private:
    UniqueHandle process_;
    UniqueHandle thread_;
    DWORD id_ = 0;
    bool ready_ = false;
};

// A scratch folder with the stand-ins of one test; both go when the test is over, the
// stand-ins first.
class Stage {
  public:
    explicit Stage(const std::wstring& name) : folder_(name) {}

    const StandInProcess& StartCopy(const std::wstring& exeName, Start start = Start::Running)
    {
        const std::wstring folder = folder_.path() + L"\\" + std::to_wstring(processes_.size());
        processes_.push_back(std::make_unique<StandInProcess>(folder, exeName, start));
        return *processes_.back();
    }

  private:
    ScratchFolder folder_;
    std::vector<std::unique_ptr<StandInProcess>> processes_;
};

CapturedRun RunProbe(const wchar_t* probe, const std::wstring& list)
{
    std::wstring commandLine = L"\"" + StandInExe(probe) + L"\"";
    if (!list.empty())
        commandLine += L" " + list;
    return RunCaptured(commandLine);
}

// One "%s  (PID: %u)\n" line of the trace.
struct TracedProcess {
    std::wstring name;
    DWORD id = 0;
};

std::wstring ProcessLine(const std::wstring& name, DWORD id)
{
    return name + L"  (PID: " + std::to_wstring(id) + L")\n";
}

std::vector<TracedProcess> TracedProcesses(const std::vector<std::wstring>& lines)
{
    static const std::wstring kMarker = L"  (PID: ";
    std::vector<TracedProcess> traced;
    for (const std::wstring& line : lines) {
        const size_t marker = line.rfind(kMarker);
        if (marker == std::wstring::npos || line.size() < 2 ||
            line.compare(line.size() - 2, 2, L")\n") != 0)
            continue;
        const size_t digits = marker + kMarker.size();
        const std::wstring number = line.substr(digits, line.size() - 2 - digits);
        if (number.empty() || number.find_first_not_of(L"0123456789") != std::wstring::npos)
            continue;
        traced.push_back({line.substr(0, marker), wcstoul(number.c_str(), nullptr, 10)});
    }
    return traced;
}

bool WasTraced(const std::vector<TracedProcess>& traced, DWORD id)
{
    for (const TracedProcess& process : traced) {
        if (process.id == id)
            return true;
    }
    return false;
}

std::vector<std::wstring> ListLines(const std::wstring& list)
{
    return {L"Original input list: " + list + L"\n",
            L"Input list of process to be killed: " + LowerCased(list) + L"\n"};
}

struct StandInCase {
    const wchar_t* exeName;
    Start start;
    bool matches; // the list names it, and its name can be read
};

struct KillCase {
    const char* name;
    const wchar_t* list;
    std::vector<StandInCase> standIns;
    bool endsOne;
    const wchar_t* probe = L"KillProbe.exe";
    bool firstTerminationFails = false;
};

void PrintTo(const KillCase& test, std::ostream* out) { *out << test.name; }

class KillProcessesTest : public testing::TestWithParam<KillCase> {};

TEST_P(KillProcessesTest, EndsTheFirstListedProgramItCanAndTracesWhatItSaw)
{
    const KillCase& test = GetParam();
    Stage stage(L"kill " + std::wstring(test.name, test.name + strlen(test.name)));
    std::vector<const StandInProcess*> processes;
    for (const StandInCase& standIn : test.standIns) {
        processes.push_back(&stage.StartCopy(standIn.exeName, standIn.start));
        ASSERT_TRUE(processes.back()->ready()) << "cannot start a copy as " << standIn.exeName;
    }

    const CapturedRun run = RunProbe(test.probe, test.list);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);
    const std::vector<std::wstring> lines = KestruneLines(run);
    EXPECT_EQ(run.lines.size(), lines.size()) << "nothing but tagged lines";
    const std::vector<TracedProcess> traced = TracedProcesses(lines);

    // The whole trace as it should be, following the processes in the order in which the
    // probe met them. None of the system's own processes is named by these lists.
    std::vector<std::wstring> expected = ListLines(test.list);
    const StandInProcess* ended = nullptr;
    bool failurePending = test.firstTerminationFails;
    for (const TracedProcess& process : traced) {
        size_t own = 0;
        while (own < processes.size() && processes[own]->id() != process.id)
            ++own;
        if (own == processes.size()) {
            expected.push_back(ProcessLine(process.name, process.id));
            continue;
        }
        const StandInCase& standIn = test.standIns[own];
        expected.push_back(ProcessLine(
            standIn.start == Start::Suspended ? kUnknownName : standIn.exeName, process.id));
        if (!standIn.matches)
            continue;
        const std::wstring lowerName = LowerCased(standIn.exeName);
        expected.push_back(L"Found " + lowerName + L"\n");
        if (failurePending) {
            expected.push_back(L"Failed to terminate " + lowerName + L"\n");
            failurePending = false;
            continue;
        }
        expected.push_back(L"Terminated " + lowerName + L"\n");
        ended = processes[own];
        break;
    }
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(test.endsOne, ended != nullptr);

    for (size_t i = 0; i < processes.size(); ++i) {
        const StandInProcess& process = *processes[i];
        SCOPED_TRACE(testing::Message() << "copy " << i << " as " << test.standIns[i].exeName);
        if (test.standIns[i].start == Start::Guarded) {
            EXPECT_FALSE(WasTraced(traced, process.id())) << "it cannot be opened";
        } else if (!ended) {
            EXPECT_TRUE(WasTraced(traced, process.id())) << "the walk went through every ID";
        }
        if (&process == ended) {
            EXPECT_EQ(0u, process.ExitCodeAfterEnd());
        } else {
            EXPECT_TRUE(process.IsRunning());
        }
    }
}

const Start kRunning = Start::Running;

INSTANTIATE_TEST_SUITE_P(
    Cases, KillProcessesTest,
    testing::Values(
        KillCase{"AsListed", L"Vantrelo.exe", {{L"Vantrelo.exe", kRunning, true}}, true},
        KillCase{"InCapitals", L"Vantrelo.exe", {{L"VANTRELO.EXE", kRunning, true}}, true},
        KillCase{"InMixedCase", L"Vantrelo.exe", {{L"vantrelo.EXE", kRunning, true}}, true},
        KillCase{"EndOfAListedName",
                 L"Vantrelo.exe",
                 {{L"relo.exe", kRunning, false}, {L"o.exe", kRunning, false}},
                 false},
        KillCase{"SecondAfterSemicolon",
                 L"a.exe;Vantrelo.exe",
                 {{L"vantrelo.exe", kRunning, true}},
                 true},
        KillCase{"FirstBeforeSemicolon", L"a.exe;Vantrelo.exe", {{L"a.exe", kRunning, true}}, true},
        KillCase{
            "SecondAfterBlank", L"a.exe Vantrelo.exe", {{L"vantrelo.exe", kRunning, true}}, true},
        KillCase{"FirstBeforeBlank", L"a.exe Vantrelo.exe", {{L"a.exe", kRunning, true}}, true},
        KillCase{"PartsOfEntries",
                 L"xa.exe,Vantrelo.exe.old",
                 {{L"a.exe", kRunning, false}, {L"vantrelo.exe", kRunning, false}},
                 false},
        KillCase{"TwoMatchingOnlyTheFirstEnds",
                 L"Vantrelo.exe",
                 {{L"Vantrelo.exe", kRunning, true}, {L"VANTRELO.EXE", kRunning, true}},
                 true},
        KillCase{
            "NameUnreadable", L"Vantrelo.exe", {{L"Vantrelo.exe", Start::Suspended, false}}, false},
        KillCase{
            "CannotBeOpened", L"Vantrelo.exe", {{L"Vantrelo.exe", Start::Guarded, true}}, false},
        KillCase{"FailedTerminationWalksOn",
                 L"Vantrelo.exe",
                 {{L"Vantrelo.exe", kRunning, true}, {L"VANTRELO.EXE", kRunning, true}},
                 true,
                 L"RefusingKillProbe.exe",
                 true},
        KillCase{"OnlyMatchFailsToEnd",
                 L"Vantrelo.exe",
                 {{L"Vantrelo.exe", kRunning, true}},
                 false,
                 L"RefusingKillProbe.exe",
                 true}),
    [](const testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

TEST(KillProcesses, EmptyListEndsNothingButTracesEveryProcessItCanOpen)
{
    Stage stage(L"kill empty list");
    const StandInProcess& sleeper = stage.StartCopy(L"Vantrelo.exe");
    ASSERT_TRUE(sleeper.ready());

    const std::map<DWORD, std::wstring> before = OpenableProcesses();
    const CapturedRun run = RunProbe(L"KillProbe.exe", L"");
    const std::map<DWORD, std::wstring> after = OpenableProcesses();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(0u, run.exitCode);

    const std::vector<std::wstring> lines = KestruneLines(run);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(ListLines(L""), std::vector<std::wstring>(lines.begin(), lines.begin() + 2));
    const std::vector<TracedProcess> traced = TracedProcesses(lines);
    EXPECT_EQ(lines.size() - 2, traced.size()) << "nothing but process lines follow";

    std::map<DWORD, std::wstring> tracedNames;
    for (const TracedProcess& process : traced) {
        EXPECT_NE(0u, process.id);
        EXPECT_TRUE(tracedNames.emplace(process.id, process.name).second) << "traced once";
    }
    // Every process that was there before and after the run, the probe itself, this test
    // and the sleeper among them, with the name as read.
    EXPECT_EQ(L"KillProbe.exe", tracedNames[run.processId]);
    EXPECT_EQ(L"Vantrelo.exe", tracedNames[sleeper.id()]);
    for (const auto& process : before) {
        const auto still = after.find(process.first);
        if (still != after.end() && still->second == process.second) {
            EXPECT_EQ(process.second, tracedNames[process.first]) << "ID " << process.first;
        }
    }
    EXPECT_TRUE(sleeper.IsRunning());
}

struct EntryCase {
    const wchar_t* name;
    const wchar_t* list;
    bool listed;
};

void PrintTo(const EntryCase& entry, std::ostream* out)
{
    *out << testing::PrintToString(entry.name) << " in " << testing::PrintToString(entry.list);
}

class ListEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(ListEntryTest, NameMustStandAsAWholeEntry)
{
    EXPECT_EQ(GetParam().listed, IsListedAsEntry(GetParam().name, GetParam().list));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListEntryTest,
    testing::Values(EntryCase{L"vantrelo.exe", L"vantrelo.exe", true},
                    EntryCase{L"relo.exe", L"vantrelo.exe", false},
                    EntryCase{L"o.exe", L"vantrelo.exe", false},
                    EntryCase{L"vantrelo", L"vantrelo.exe", false},
                    EntryCase{L"vantrelo.exe", L"vantrelo.exe.old", false},
                    EntryCase{L"vantrelo.exe", L"old-vantrelo.exe", false},
                    EntryCase{L"vantrelo.exe", L"", false}, EntryCase{L"", L"vantrelo.exe", false},
                    EntryCase{L"a.exe", L"xa.exe;a.exe", true},
                    EntryCase{L"a.exe", L"a.exex xa.exe", false},
                    EntryCase{L"vantrelo.exe", L"c:\\program files\\vantrelo\\vantrelo.exe", true},
                    EntryCase{L"vantrelo.exe", L"\"vantrelo.exe\"", true},
                    EntryCase{L"<unknown>", L"<unknown>", true},
                    EntryCase{L"<unknown>", L"x<unknown>", false}));

// Each separator, on both sides of the name.
class ListSeparatorTest : public testing::TestWithParam<wchar_t> {};

TEST_P(ListSeparatorTest, SeparatesEntries)
{
    const wchar_t separator[] = {GetParam(), L'\0'};
    const std::wstring list =
        std::wstring(L"a.exe") + separator + L"vantrelo.exe" + separator + L"b.exe";
    EXPECT_TRUE(IsListedAsEntry(L"vantrelo.exe", list.c_str())) << "separator " << GetParam();
    EXPECT_TRUE(IsListedAsEntry(L"a.exe", list.c_str()));
    EXPECT_TRUE(IsListedAsEntry(L"b.exe", list.c_str()));
    EXPECT_FALSE(IsListedAsEntry(L"relo.exe", list.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Separators, ListSeparatorTest,
                         testing::Values(L' ', L'\t', L'\r', L'\n', L',', L';', L'\\', L'/', L':',
                                         L'*', L'?', L'"', L'<', L'>', L'|'));

TEST(LowerCaseAscii, ChangesOnlyTheLettersAToZ)
{
    wchar_t text[] = L"@AZ[`az{ VANTRELO.EXE \u00C4\u00C9\u00DF\u0130";
    LowerCaseAscii(text);
    EXPECT_STREQ(L"@az[`az{ vantrelo.exe \u00C4\u00C9\u00DF\u0130", text);
}

} // namespace
