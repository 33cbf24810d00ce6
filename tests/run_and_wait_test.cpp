// RunAndWait with real child processes, real waits and real messages. The routine's calls
// of the system are watched through the program's import table, so that every wait and
// every drain of the message queue can be counted exactly, and the child can be let go at
// a chosen wait.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "BuiltPrograms.h"
#include "ImportPatch.h"
#include "RunAndWait.h"
#include "ScratchFiles.h"
#include "UniqueResource.h"

namespace {

constexpr UINT kWindowProbe = WM_APP + 1;
constexpr UINT kThreadProbe = WM_APP + 2;
constexpr int kNever = -1;

enum class Post { Nothing, Probes, Quit };

// What a test does to the run, and what it saw of it.
struct Script {
    int releaseAtWait = kNever; // the child is let go (and has ended) before this wait
    int postAtWait = kNever;    // `post` is queued for this thread before this wait
    Post post = Post::Nothing;
    int failAtWait = kNever;  // this wait reports WAIT_FAILED (stands in for a broken wait)
    bool dropProcess = false; // the start gives no process handle (stands in for a shell
                              // that hands the file to a running program)
    bool fastForward = false; // each wait asks the system for 0 ms, not what it was asked

    HANDLE release = nullptr; // the event the child waits for
    UniqueHandle child;       // our own handle of the child
    HANDLE process = nullptr; // the routine's handle of the child
    int waits = 0;
    // One letter per step, in order:
    //   w  a wait of 100 ms that timed out     e  one that saw the child end
    //   f  one that failed                     ?  a wait of any other length
    //   d  a drain ended (the queue was found empty)
    //   m  the test's window message dispatched   p  the test's thread message taken
    //   q  WM_QUIT taken                          *  any other message taken
    //   t  TerminateProcess with exit code 0      T  with another code
    //   c  the routine's handle of the child closed
    std::string steps;
};

Script* g_script = nullptr;
HWND ProbeWindow();
std::unique_ptr<ScopedImportPatch> g_shellExecute, g_wait, g_peek, g_terminate, g_close;

DWORD RealWait(HANDLE handle, DWORD milliseconds)
{
    return g_wait->original<decltype(&WaitForSingleObject)>()(handle, milliseconds);
}

BOOL WINAPI WatchedShellExecuteEx(SHELLEXECUTEINFOW* start)
{
    const BOOL started = g_shellExecute->original<decltype(&ShellExecuteExW)>()(start);
    if (started && start->hProcess) {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), start->hProcess, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        g_script->child.reset(copy);
        if (g_script->dropProcess) {
            g_close->original<decltype(&CloseHandle)>()(start->hProcess);
            start->hProcess = nullptr;
        }
        g_script->process = start->hProcess;
    }
    return started;
}

DWORD WINAPI WatchedWait(HANDLE handle, DWORD milliseconds)
{
    Script& script = *g_script;
    if (handle != script.process)
        return RealWait(handle, milliseconds);
    const int index = script.waits++;
    if (index == script.postAtWait) {
        if (script.post == Post::Probes) {
            PostMessageW(ProbeWindow(), kWindowProbe, 0, 0);
            PostThreadMessageW(GetCurrentThreadId(), kThreadProbe, 0, 0);
        } else if (script.post == Post::Quit) {
            PostQuitMessage(7);
        }
    }
    if (index == script.releaseAtWait) {
        SetEvent(script.release);
        RealWait(script.child.get(), 30000);
    }
    DWORD result;
    if (index == script.failAtWait) {
        SetLastError(ERROR_INVALID_HANDLE);
        result = WAIT_FAILED;
    } else {
        result = RealWait(handle, script.fastForward ? 0 : milliseconds);
    }
    if (milliseconds != 100)
        script.steps += '?';
    else
        script.steps += result == WAIT_TIMEOUT ? 'w' : result == WAIT_OBJECT_0 ? 'e' : 'f';
    return result;
}

BOOL WINAPI WatchedPeek(MSG* message, HWND window, UINT first, UINT last, UINT remove)
{
    const BOOL found =
        g_peek->original<decltype(&PeekMessageW)>()(message, window, first, last, remove);
    if (!found)
        g_script->steps += 'd';
    else if (message->message == WM_QUIT)
        g_script->steps += 'q';
    else if (message->message == kThreadProbe && !message->hwnd)
        g_script->steps += 'p';
    else if (message->message != kWindowProbe)
        g_script->steps += '*';
    return found;
}

BOOL WINAPI WatchedTerminate(HANDLE process, UINT exitCode)
{
    if (process == g_script->process)
        g_script->steps += exitCode == 0 ? 't' : 'T';
    return g_terminate->original<decltype(&TerminateProcess)>()(process, exitCode);
}

BOOL WINAPI WatchedClose(HANDLE handle)
{
    if (g_script && handle == g_script->process && handle)
        g_script->steps += 'c';
    return g_close->original<decltype(&CloseHandle)>()(handle);
}

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kWindowProbe && g_script)
        g_script->steps += 'm';
    return DefWindowProcW(window, message, wParam, lParam);
}

// w, then n times "dw": the first wait and n further ones, all timed out.
std::string TimedOut(int furtherWaits)
{
    std::string steps = "w";
    for (int i = 0; i < furtherWaits; ++i)
        steps += "dw";
    return steps;
}

// A message-only window of this thread whose procedure notes the test's window message.
HWND ProbeWindow()
{
    static const HWND window = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ProbeWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KitWaitProbe";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, L"KitWaitProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, nullptr);
    }();
    return window;
}

class RunAndWaitTest : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, ProbeWindow());
        child_ = folder_ + L"\\HeldChild.exe";
        CopyFileOrFail(StandInExe(L"HeldChild.exe"), child_);
        eventName_ = L"KitRunAndWait-" + std::to_wstring(GetCurrentProcessId());
        release_.reset(CreateEventW(nullptr, TRUE, FALSE, eventName_.c_str()));
        ASSERT_TRUE(release_);
        script_.release = release_.get();
    }

    void TearDown() override
    {
        // A child that the case left running is let go before its folder is removed.
        SetEvent(release_.get());
        if (script_.child)
            WaitForSingleObject(script_.child.get(), 30000);
    }

    // Runs RunAndWait on the held child with its system calls watched.
    int Run(const std::wstring& file)
    {
        g_script = &script_;
        g_shellExecute = std::make_unique<ScopedImportPatch>(
            "shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(&WatchedShellExecuteEx));
        g_wait = std::make_unique<ScopedImportPatch>("kernel32.dll", "WaitForSingleObject",
                                                     reinterpret_cast<void*>(&WatchedWait));
        g_peek = std::make_unique<ScopedImportPatch>("user32.dll", "PeekMessageW",
                                                     reinterpret_cast<void*>(&WatchedPeek));
        g_terminate = std::make_unique<ScopedImportPatch>(
            "kernel32.dll", "TerminateProcess", reinterpret_cast<void*>(&WatchedTerminate));
        g_close = std::make_unique<ScopedImportPatch>("kernel32.dll", "CloseHandle",
                                                      reinterpret_cast<void*>(&WatchedClose));
        const int result = RunAndWait(folder_.c_str(), file.c_str(), eventName_.c_str());
        g_close.reset();
        g_terminate.reset();
        g_peek.reset();
        g_wait.reset();
        g_shellExecute.reset();
        g_script = nullptr;
        return result;
    }

    DWORD ChildExitCode() const
    {
        DWORD exitCode = 0xDEADBEEF;
        GetExitCodeProcess(script_.child.get(), &exitCode);
        return exitCode;
    }

    const ScratchFolder scratch_{L"run-and-wait"};
    const std::wstring folder_ = scratch_.path();
    std::wstring child_;
    std::wstring eventName_;
    UniqueHandle release_;
    Script script_;
};

TEST_F(RunAndWaitTest, ChildStartsHiddenInTheFolderWithTheParameters)
{
    script_.releaseAtWait = 0;
    EXPECT_EQ(1, Run(child_));

    const std::wstring log = ReadUtf16File(child_ + L".log");
    const std::wstring expectedEnd = L" " + eventName_ + L"\n0\n";
    EXPECT_EQ(0u, log.find(folder_ + L"\n")) << "started in the folder given";
    ASSERT_GE(log.size(), expectedEnd.size());
    EXPECT_EQ(expectedEnd, log.substr(log.size() - expectedEnd.size()))
        << "the parameters follow the program's name, and SW_HIDE";
}

TEST_F(RunAndWaitTest, FileThatCannotBeStartedIsNotWaitedFor)
{
    EXPECT_EQ(1, Run(folder_ + L"\\Missing.exe"));
    EXPECT_EQ("", script_.steps);
    EXPECT_FALSE(script_.child);
}

struct WaitCase {
    const char* name;
    int releaseAtWait;
    int postAtWait;
    Post post;
    int failAtWait;
    bool dropProcess;
    bool fastForward;
    int result;
    std::string steps;
    DWORD childExitCode; // 3: ended by itself; STILL_ACTIVE: still running after the call
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class RunAndWaitCases : public RunAndWaitTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(RunAndWaitCases, WaitsDrainsAndClosesStepByStep)
{
    const WaitCase& c = GetParam();
    script_.releaseAtWait = c.releaseAtWait;
    script_.postAtWait = c.postAtWait;
    script_.post = c.post;
    script_.failAtWait = c.failAtWait;
    script_.dropProcess = c.dropProcess;
    script_.fastForward = c.fastForward;

    EXPECT_EQ(c.result, Run(child_));
    EXPECT_EQ(c.steps, script_.steps);
    ASSERT_TRUE(script_.child);
    EXPECT_EQ(c.childExitCode, ChildExitCode()) << "the child was not terminated";

    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) << "nothing stays queued";
}

// 600 further waits in real time would take a minute; for the case that ends at the last
// one, each wait asks the system for 0 ms (the child is still running, so it times out).
INSTANTIATE_TEST_SUITE_P(
    Cases, RunAndWaitCases,
    testing::Values(WaitCase{"EndsWithinTheFirstWait", 0, kNever, Post::Nothing, kNever, false,
                             false, 1, "ec", 3},
                    WaitCase{"EndsDuringTheFirstFurtherWait", 1, kNever, Post::Nothing, kNever,
                             false, false, 1, TimedOut(0) + "dec", 3},
                    WaitCase{"EndsDuringTheFifthFurtherWait", 5, kNever, Post::Nothing, kNever,
                             false, false, 1, TimedOut(4) + "dec", 3},
                    WaitCase{"EndsDuringTheLastFurtherWait", 600, kNever, Post::Nothing, kNever,
                             false, true, 1, TimedOut(599) + "dec", 3},
                    WaitCase{"MessagesQueuedDuringAWaitAreDispatchedBeforeTheNext", 3, 2,
                             Post::Probes, kNever, false, false, 1, TimedOut(2) + "mpdec", 3},
                    WaitCase{"QuitQueuedDuringAWaitIsTakenAndGone", 2, 1, Post::Quit, kNever, false,
                             false, 1, TimedOut(1) + "qdec", 3},
                    WaitCase{"FailedFirstWaitEndsWaitingWithoutTerminating", kNever, kNever,
                             Post::Nothing, 0, false, false, 1, "fc", STILL_ACTIVE},
                    WaitCase{"FailedFurtherWaitEndsWaitingWithoutTerminating", kNever, kNever,
                             Post::Nothing, 2, false, false, 1, TimedOut(1) + "dfc", STILL_ACTIVE},
                    WaitCase{"StartWithoutProcessHandleIsNotWaitedFor", kNever, kNever,
                             Post::Nothing, kNever, true, false, 1, "", STILL_ACTIVE}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// The one case in real time: 601 waits of 100 ms, about a minute.
TEST_F(RunAndWaitTest, ChildThatNeverEndsIsTerminatedAfterTheLastWait)
{
    EXPECT_EQ(0, Run(child_));
    EXPECT_EQ(TimedOut(600) + "tc", script_.steps);
    ASSERT_TRUE(script_.child);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(script_.child.get(), 30000));
    EXPECT_EQ(0u, ChildExitCode()) << "terminated with exit code 0";
}

} // namespace
