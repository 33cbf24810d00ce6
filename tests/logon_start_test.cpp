// The logon-start module: deleting a task from the Task Scheduler's root folder on a
// worker thread, and the requests it refuses.
#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

#include "DebugCapture.h"
#include "LogonStart.h"
#include "ScheduledTasks.h"
#include "TestEnv.h"
#include "ThreadWatch.h"
#include "UniqueResource.h"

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
    const wchar_t* name;  // handed to DisableLogonStartup
    bool stageTask;       // "Vantrelo" registered before the call
    int result;
    bool taskRemains;     // "Vantrelo" still there afterwards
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

INSTANTIATE_TEST_SUITE_P(
    Cases, LogonStartDeletion,
    testing::Values(
        DeletionCase{"RegisteredTask", kTask, true, 0, false},
        DeletionCase{"MissingTask", kTask, false, 0, false},
        DeletionCase{"MissingFolderOnThePath", L"NoSuchFolder\\Vantrelo", true, 0, true},
        // Not refused: the worker runs and DeleteTask's own failure comes back. Wine's
        // scheduler takes an empty name for the root folder itself, which is no task and
        // is not deleted.
        DeletionCase{"EmptyName", L"", true, static_cast<int>(E_ACCESSDENIED), true}),
    [](const testing::TestParamInfo<DeletionCase>& info) { return info.param.label; });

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

// Holds the first worker at its start until the test lets it go. Any later worker runs
// on, so that a module that wrongly starts one cannot hang the test.
UniqueHandle g_workerEntered;
UniqueHandle g_workerReleased;
volatile LONG g_workersHeld = 0;

void HoldWorker()
{
    if (InterlockedExchange(&g_workersHeld, 1) != 0)
        return;
    SetEvent(g_workerEntered.get());
    WaitForSingleObject(g_workerReleased.get(), INFINITE);
}

class HeldWorkerHook {
  public:
    HeldWorkerHook()
    {
        g_workerEntered.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        g_workerReleased.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        g_workersHeld = 0;
        g_logonStartWorkerHook = HoldWorker;
    }
    ~HeldWorkerHook()
    {
        g_logonStartWorkerHook = nullptr;
        g_workerEntered.reset();
        g_workerReleased.reset();
    }
    HeldWorkerHook(const HeldWorkerHook&) = delete;
    HeldWorkerHook& operator=(const HeldWorkerHook&) = delete;

    bool WaitForWorker() const
    {
        return WaitForSingleObject(g_workerEntered.get(), 60000) == WAIT_OBJECT_0;
    }
    void Release() const { SetEvent(g_workerReleased.get()); }
};

TEST_F(LogonStartTest, CallWhileAWorkerRunsIsRefusedAndLeavesTheRunningRequestAlone)
{
    StagedRootTasks tasks({kTask, kNeighbour});
    ASSERT_EQ(S_OK, tasks.result());
    HeldWorkerHook hook;

    int firstResult = 1;
    std::thread first([&] { firstResult = DisableLogonStartup(kTask); });
    const bool held = hook.WaitForWorker();
    EXPECT_TRUE(held);
    if (held) {
        EXPECT_EQ(-1, DisableLogonStartup(kNeighbour));
        EXPECT_EQ(1, WatchedThreadStarts()) << "no second worker";
        EXPECT_TRUE(ThreadObjectExists(LastWatchedThreadId())) << "the first worker still runs";
        EXPECT_TRUE(RootTaskExists(kTask)) << "the held request has not deleted yet";
    }
    hook.Release();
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
    EXPECT_NE(firstWorker, secondWorker);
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

INSTANTIATE_TEST_SUITE_P(
    Apartments, LogonStartCallerApartment,
    testing::Values(ApartmentCase{"SingleThreaded", COINIT_APARTMENTTHREADED},
                    ApartmentCase{"MultiThreaded", COINIT_MULTITHREADED}),
    [](const testing::TestParamInfo<ApartmentCase>& info) { return info.param.label; });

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

    const CapturedRun run = RunCaptured(L"\"" + StandInExe(L"LogonStartProbe.exe") + L"\" " + kTask);

    ASSERT_TRUE(run.finished);
    EXPECT_EQ(static_cast<DWORD>(GetParam().result), run.exitCode);
    EXPECT_EQ(std::vector<std::wstring>{GetParam().workerLine}, run.lines);
    EXPECT_EQ(GetParam().taskRemains, RootTaskExists(kTask));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LogonStartOs,
    testing::Values(OsCase{L"winxp", -1, L"worker threads started: 0", true},
                    OsCase{L"win2003", -1, L"worker threads started: 0", true},
                    OsCase{L"vista", 0, L"worker threads started: 1", false},
                    OsCase{L"win10", 0, L"worker threads started: 1", false}));

} // namespace
