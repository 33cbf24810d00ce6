// The logon-start module: deleting a task from the Task Scheduler's root folder on a
// worker thread, and the requests it refuses.
#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

#include "BuiltPrograms.h"
#include "DebugCapture.h"
#include "FakeTaskScheduler.h"
#include "ImportPatch.h"
#include "LogonStart.h"
#include "ScheduledTasks.h"
#include "ThreadWatch.h"
#include "UniqueResource.h"
#include "WineAppDefaults.h"

namespace {

const wchar_t kTask[] = L"Vantrelo";
const wchar_t kNeighbour[] = L"VantreloUpdate"; // another task in the same folder

class LogonStartTest : public testing::Test {
  protected:
    void SetUp() override { WatchThreadStarts(DisableLogonStartupThread); }

    // The call ran exactly one worker, which has ended with no handle to it left open.
    static void ExpectOneWorkerRunAndGone()
    {
        EXPECT_EQ(1, WatchedThreadStarts());
        EXPECT_FALSE(ThreadObjectExists(LastWatchedThreadId()));
    }
};

struct DeletionCase {
    const char* label;
    const wchar_t* name; // handed to DisableLogonStartup
    bool stageTask;      // "Vantrelo" registered before the call
    int result;
    bool taskRemains; // "Vantrelo" still there afterwards
};

class LogonStartDeletion : public LogonStartTest,
                           public testing::WithParamInterface<DeletionCase> {};

TEST_P(LogonStartDeletion, DeletesOnlyTheNamedTaskAndReportsTheOutcome)
{
    const DeletionCase& c = GetParam();
    StagedRootTasks neighbour({kNeighbour});
    ASSERT_EQ(S_OK, neighbour.result());
    std::vector<std::wstring> staged;
    if (c.stageTask)
        staged.push_back(kTask);
    StagedRootTasks task(staged);
    ASSERT_EQ(S_OK, task.result());

    EXPECT_EQ(c.result, DisableLogonStartup(c.name));

    ExpectOneWorkerRunAndGone();
    EXPECT_EQ(c.taskRemains, RootTaskExists(kTask));
    EXPECT_TRUE(RootTaskExists(kNeighbour));
}

INSTANTIATE_TEST_SUITE_P(Cases, LogonStartDeletion,
                         testing::Values(DeletionCase{"RegisteredTask", kTask, true, 0, false},
                                         DeletionCase{"MissingTask", kTask, false, 0, false},
                                         DeletionCase{"MissingFolderOnThePath",
                                                      L"NoSuchFolder\\Vantrelo", true, 0, true}),
                         [](const testing::TestParamInfo<DeletionCase>& info) {
                             return info.param.label;
                         });

// An empty name is not refused: the worker runs and hands DeleteTask's failure back. Wine
// refuses an empty name with E_ACCESSDENIED before it reaches the task store; that some
// failure comes back, not which, is what the test holds to.
TEST_F(LogonStartTest, EmptyNameRunsTheWorkerAndDeletesNothing)
{
    StagedRootTasks task({kTask});
    ASSERT_EQ(S_OK, task.result());

    const int result = DisableLogonStartup(L"");

    EXPECT_TRUE(FAILED(result)) << std::hex << result;
    EXPECT_NE(-1, result) << "not refused";
    ExpectOneWorkerRunAndGone();
    EXPECT_TRUE(RootTaskExists(kTask));
}

TEST_F(LogonStartTest, NullNameIsRefusedWithoutAThread)
{
    StagedRootTasks task({kTask});
    ASSERT_EQ(S_OK, task.result());

    EXPECT_EQ(-1, DisableLogonStartup(nullptr));
    EXPECT_EQ(0, WatchedThreadStarts());
    EXPECT_TRUE(RootTaskExists(kTask));

    // The refusal left the module idle.
    EXPECT_EQ(0, DisableLogonStartup(kTask));
    ExpectOneWorkerRunAndGone();
    EXPECT_FALSE(RootTaskExists(kTask));
}

// Holds the first worker when it asks for the Task Scheduler, until the test lets it go.
// Any later call goes straight on, so that a module that wrongly starts a second worker
// cannot hang the test, and the test's own look at the scheduler is not held.
UniqueHandle g_workerEntered;
UniqueHandle g_workerReleased;
volatile LONG g_workersHeld = 0;
decltype(&CoCreateInstance) g_createInstance = nullptr;

HRESULT WINAPI HoldFirstCreation(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                                 LPVOID* object)
{
    if (InterlockedExchange(&g_workersHeld, 1) == 0) {
        SetEvent(g_workerEntered.get());
        WaitForSingleObject(g_workerReleased.get(), INFINITE);
    }
    return g_createInstance(clsid, outer, context, iid, object);
}

class HeldWorker {
  public:
    HeldWorker()
    {
        g_workerEntered.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        g_workerReleased.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        g_workersHeld = 0;
        g_createInstance = patch_.original<decltype(&CoCreateInstance)>();
    }
    ~HeldWorker() { Release(); }
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;

    bool WaitForWorker() const
    {
        return WaitForSingleObject(g_workerEntered.get(), 60000) == WAIT_OBJECT_0;
    }
    void Release() const { SetEvent(g_workerReleased.get()); }

  private:
    ScopedImportPatch patch_{"ole32.dll", "CoCreateInstance",
                             reinterpret_cast<void*>(HoldFirstCreation)};
};

TEST_F(LogonStartTest, CallWhileAWorkerRunsIsRefusedAndLeavesTheRunningRequestAlone)
{
    StagedRootTasks tasks({kTask, kNeighbour});
    ASSERT_EQ(S_OK, tasks.result());
    HeldWorker hold;

    int firstResult = 1;
    std::thread first([&] { firstResult = DisableLogonStartup(kTask); });
    const bool held = hold.WaitForWorker();
    EXPECT_TRUE(held);
    if (held) {
        EXPECT_EQ(-1, DisableLogonStartup(kNeighbour));
        EXPECT_EQ(1, WatchedThreadStarts()) << "no second worker";
        EXPECT_TRUE(ThreadObjectExists(LastWatchedThreadId())) << "the first worker still runs";
        EXPECT_TRUE(RootTaskExists(kTask)) << "the held request has not deleted yet";
    }
    hold.Release();
    first.join();

    EXPECT_EQ(0, firstResult);
    ExpectOneWorkerRunAndGone();
    EXPECT_FALSE(RootTaskExists(kTask)) << "the first request went on";
    EXPECT_TRUE(RootTaskExists(kNeighbour)) << "the refused request deleted nothing";
}

TEST_F(LogonStartTest, CallsInARowEachRunTheirOwnWorkerAndLeaveNoHandleOpen)
{
    StagedRootTasks tasks({kTask, kNeighbour});
    ASSERT_EQ(S_OK, tasks.result());
    // A first request lets COM and the scheduler's client make what they keep for the
    // whole process.
    ASSERT_EQ(0, DisableLogonStartup(L"NoSuchTask"));
    WatchThreadStarts(DisableLogonStartupThread);
    const size_t handlesBefore = OwnHandleCount();
    ASSERT_GT(handlesBefore, 0u);

    EXPECT_EQ(0, DisableLogonStartup(kTask));
    const DWORD firstWorker = LastWatchedThreadId();
    EXPECT_EQ(0, DisableLogonStartup(kNeighbour));
    const DWORD secondWorker = LastWatchedThreadId();

    EXPECT_EQ(handlesBefore, OwnHandleCount());
    EXPECT_EQ(2, WatchedThreadStarts());
    EXPECT_FALSE(ThreadObjectExists(firstWorker));
    EXPECT_FALSE(ThreadObjectExists(secondWorker));
    EXPECT_FALSE(RootTaskExists(kTask));
    EXPECT_FALSE(RootTaskExists(kNeighbour));
}

// How the calling thread joined COM before the call; Setup's main thread is in a
// single-threaded apartment at that moment.
struct ApartmentCase {
    const char* label;
    DWORD model;
};

class LogonStartCallerApartment : public LogonStartTest,
                                  public testing::WithParamInterface<ApartmentCase> {};

TEST_P(LogonStartCallerApartment, DoesNotChangeTheOutcome)
{
    StagedRootTasks tasks({kTask, kNeighbour});
    ASSERT_EQ(S_OK, tasks.result());

    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, GetParam().model));
    const int result = DisableLogonStartup(kTask);
    CoUninitialize();

    EXPECT_EQ(0, result);
    ExpectOneWorkerRunAndGone();
    EXPECT_FALSE(RootTaskExists(kTask));
    EXPECT_TRUE(RootTaskExists(kNeighbour));
}

INSTANTIATE_TEST_SUITE_P(Apartments, LogonStartCallerApartment,
                         testing::Values(ApartmentCase{"SingleThreaded", COINIT_APARTMENTTHREADED},
                                         ApartmentCase{"MultiThreaded", COINIT_MULTITHREADED}),
                         [](const testing::TestParamInfo<ApartmentCase>& info) {
                             return info.param.label;
                         });

// The scheduler's answers that the real one cannot be made to give, from a fake behind
// this program's CoCreateInstance.
struct SchedulerCase {
    const char* label;
    FakeSchedulerAnswers answers;
    bool deletes; // DeleteTask is called
    HRESULT result;
};

void PrintTo(const SchedulerCase& c, std::ostream* out) { *out << c.label; }

class LogonStartScheduler : public LogonStartTest,
                            public testing::WithParamInterface<SchedulerCase> {};

TEST_P(LogonStartScheduler, GoesAsFarAsTheAnswersAllowAndReleasesWhatItGot)
{
    const SchedulerCase& c = GetParam();
    ScopedFakeTaskScheduler scheduler(c.answers);

    EXPECT_EQ(static_cast<int>(c.result), DisableLogonStartup(kTask));

    ExpectOneWorkerRunAndGone();
    const FakeSchedulerCalls& calls = scheduler.calls();
    EXPECT_EQ(1, calls.connects);
    EXPECT_TRUE(calls.connectedLocally) << "no server, user, domain or password";
    const bool connected = SUCCEEDED(c.answers.connect);
    EXPECT_EQ(connected ? std::vector<std::wstring>{L"\\"} : std::vector<std::wstring>{},
              calls.folderPaths);
    EXPECT_EQ(c.deletes ? std::vector<std::wstring>{kTask} : std::vector<std::wstring>{},
              calls.deletedNames);
    EXPECT_EQ(c.deletes ? std::vector<LONG>{0} : std::vector<LONG>{}, calls.deleteFlags);
    EXPECT_EQ(0, scheduler.serviceReferences());
    EXPECT_EQ(0, scheduler.folderReferences());
}

FakeSchedulerAnswers Answers(HRESULT connect, HRESULT getFolder, bool givesFolder,
                             HRESULT deleteTask)
{
    FakeSchedulerAnswers answers;
    answers.connect = connect;
    answers.getFolder = getFolder;
    answers.givesFolder = givesFolder;
    answers.deleteTask = deleteTask;
    return answers;
}

const HRESULT kServerUnavailable = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);
const HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
const HRESULT kPathNotFound = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);

INSTANTIATE_TEST_SUITE_P(
    Answers, LogonStartScheduler,
    testing::Values(
        SchedulerCase{"Deleted", Answers(S_OK, S_OK, true, S_OK), true, S_OK},
        SchedulerCase{"ConnectFails", Answers(kServerUnavailable, S_OK, true, S_OK), false,
                      kServerUnavailable},
        // Only the folder pointer tells whether there is a folder to work in.
        SchedulerCase{"NoFolderWithSuccessCode", Answers(S_OK, S_OK, false, S_OK), false,
                      E_POINTER},
        SchedulerCase{"NoFolderWithFailureCode", Answers(S_OK, E_ACCESSDENIED, false, S_OK), false,
                      E_ACCESSDENIED},
        SchedulerCase{"FolderWithFailureCodeIsUsed", Answers(S_OK, E_FAIL, true, S_OK), true, S_OK},
        // A task that is not there is as good as deleted; one that stays is reported.
        SchedulerCase{"TaskNotFound", Answers(S_OK, S_OK, true, kFileNotFound), true, S_OK},
        SchedulerCase{"FolderOnTheTaskPathNotFound", Answers(S_OK, S_OK, true, kPathNotFound), true,
                      S_OK},
        SchedulerCase{"DeletionDenied", Answers(S_OK, S_OK, true, E_ACCESSDENIED), true,
                      E_ACCESSDENIED}),
    [](const testing::TestParamInfo<SchedulerCase>& info) { return info.param.label; });

HANDLE WINAPI FailThreadCreation(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                 DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

TEST_F(LogonStartTest, ThreadThatCannotBeCreatedIsReportedAndLeavesTheModuleIdle)
{
    StagedRootTasks task({kTask});
    ASSERT_EQ(S_OK, task.result());
    {
        ScopedImportPatch noThreads("kernel32.dll", "CreateThread",
                                    reinterpret_cast<void*>(FailThreadCreation));
        EXPECT_EQ(static_cast<int>(HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY)),
                  DisableLogonStartup(kTask));
    }
    EXPECT_EQ(0, WatchedThreadStarts());
    EXPECT_TRUE(RootTaskExists(kTask));

    // Not busy: the next request runs its worker.
    EXPECT_EQ(0, DisableLogonStartup(kTask));
    ExpectOneWorkerRunAndGone();
    EXPECT_FALSE(RootTaskExists(kTask));
}

// The Windows version is fixed when a process starts, so each version gets a probe
// process that makes one call with the task name "Vantrelo".
struct OsCase {
    const wchar_t* wineVersion;
    int result;
    const wchar_t* workerLine;
    bool taskRemains;
};

class LogonStartOs : public testing::TestWithParam<OsCase> {};

TEST_P(LogonStartOs, RefusesBeforeVistaWithoutStartingAThread)
{
    StagedRootTasks task({kTask});
    ASSERT_EQ(S_OK, task.result());
    ScopedWindowsVersion version(L"LogonStartProbe.exe", GetParam().wineVersion);

    const CapturedRun run =
        RunCaptured(L"\"" + StandInExe(L"LogonStartProbe.exe") + L"\" " + kTask);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(static_cast<DWORD>(GetParam().result), run.exitCode);
    EXPECT_EQ(std::vector<std::wstring>{GetParam().workerLine}, run.lines);
    EXPECT_EQ(GetParam().taskRemains, RootTaskExists(kTask));
}

INSTANTIATE_TEST_SUITE_P(Versions, LogonStartOs,
                         testing::Values(OsCase{L"winxp", -1, L"worker threads started: 0", true},
                                         OsCase{L"win2003", -1, L"worker threads started: 0", true},
                                         OsCase{L"vista", 0, L"worker threads started: 1", false},
                                         OsCase{L"win10", 0, L"worker threads started: 1", false}));

} // namespace
