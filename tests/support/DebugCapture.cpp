/*
 * Runs a program as a debuggee and records what a debug-output viewer would see: its
 * OutputDebugString lines, the file of each DLL it loads and its exit code. The process is started
 * either by CreateProcessW in debug mode or, for long paths, through ntdll and then attached to
 * while its first thread is suspended. Both ways end in FollowDebuggee, which pumps debug events
 * on the calling thread until the process exits. FollowDebuggee ends an overlong run by
 * terminating the process. A LineLoad can also hold the thread that sent a chosen line while a
 * remote thread loads a DLL.
 */
#include "DebugCapture.h"

#include <winternl.h>

#include "ExtraOwners.h"
#include "ModuleFunction.h"
#include "RemoteLoad.h"
#include "UniqueResource.h"

namespace {

// The loader breakpoint of a 32-bit debuggee on 64-bit Windows, which follows the ordinary
// one (STATUS_WX86_BREAKPOINT). Wine sends the ordinary one alone.
const DWORD kWow64Breakpoint = 0x4000001F;
// The exit code of a debuggee that the capture ended.
const UINT kTerminatedExitCode = 0xDEAD;
// A loaded DLL's file name, with the terminating null.
const DWORD kLongestModulePath = MAX_PATH * 2;

// The length is taken as a count of characters in the string's own width. The text is cut to what
// ReadProcessMemory actually read and then at the first null; for example, 10 bytes read of a
// Unicode string give at most 5 characters. ANSI text is widened with the system code page.
std::wstring ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info)
{
    const SIZE_T units = info.nDebugStringLength;
    if (units == 0)
        return std::wstring();
    if (info.fUnicode) {
        std::wstring text(units, L'\0');
        SIZE_T read = 0;
        ReadProcessMemory(process, info.lpDebugStringData, &text[0], units * sizeof(wchar_t),
                          &read);
        text.resize(read / sizeof(wchar_t));
        const size_t end = text.find(L'\0');
        return end == std::wstring::npos ? text : text.substr(0, end);
    }
    std::string narrow(units, '\0');
    SIZE_T read = 0;
    ReadProcessMemory(process, info.lpDebugStringData, &narrow[0], units, &read);
    narrow.resize(read);
    const size_t end = narrow.find('\0');
    if (end != std::string::npos)
        narrow.resize(end);
    if (narrow.empty())
        return std::wstring();
    const int length =
        MultiByteToWideChar(CP_ACP, 0, narrow.data(), (int)narrow.size(), nullptr, 0);
    std::wstring text(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), (int)narrow.size(), &text[0], length);
    return text;
}

// GetFinalPathNameByHandleW returns the size it needs when the buffer is too small, so a length of
// kLongestModulePath or more means the name did not fit; that case, like a failure, gives an empty
// name.
std::wstring FileNameOf(HANDLE file)
{
    wchar_t name[kLongestModulePath];
    const DWORD length = GetFinalPathNameByHandleW(file, name, kLongestModulePath, 0);
    return length == 0 || length >= kLongestModulePath ? std::wstring() : std::wstring(name);
}

// A load that RunCapturedLoadingAt has the debuggee make, and the thread held meanwhile.
class LineLoad {
  public:
    explicit LineLoad(const LoadAtLine* at) : at_(at) {}

    // Bases of every loaded module, in load order, so that RemoteExport can look for kernel32's
    // LoadLibraryW among them when the line comes.
    void ModuleLoaded(ULONG_PTR base) { moduleBases_.push_back(base); }

    // At a trace line of the thread `threadId`: starts the load if this is its line.
    void AtLine(HANDLE process, DWORD threadId, const std::wstring& line)
    {
        // Only the first matching line counts: started_ is set before any step that can fail, so a
        // failed attempt is never retried at a later line.
        if (!at_ || started_ || line.compare(0, at_->line.size(), at_->line) != 0)
            return;
        started_ = true;
        const ULONG_PTR loadLibrary =
            RemoteExport(process, moduleBases_, "kernel32.dll", "LoadLibraryW");
        if (!loadLibrary)
            return;
        // The sender is suspended before the loader starts, so the program cannot get past this
        // line while the load runs; if the thread cannot be opened or suspended, no load is
        // started.
        held_.reset(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
        if (!held_ || SuspendThread(held_.get()) == static_cast<DWORD>(-1))
            return;
        loader_ = StartRemoteLoad(process, loadLibrary, at_->dll);
        // Without a loader thread nothing would ever release the hold, so the held thread is
        // resumed at once.
        if (!loader_)
            Release();
    }

    // When a thread of the debuggee ends: the held thread goes on once the load has ended.
    bool ThreadEnded(DWORD threadId)
    {
        // Only the end of the loader thread releases the held thread; exits of other threads
        // return false.
        if (!loader_ || GetThreadId(loader_.get()) != threadId)
            return false;
        loader_.reset();
        Release();
        return true;
    }

  private:
    // reset empties held_, so a second call resumes nothing.
    void Release()
    {
        if (held_)
            ResumeThread(held_.get());
        held_.reset();
    }

    // Null when no load was asked for, which makes AtLine return at once.
    const LoadAtLine* at_;
    std::vector<ULONG_PTR> moduleBases_;
    bool started_ = false;
    UniqueHandle held_;
    UniqueHandle loader_;
};

// Collects what the debuggee sends to the debugger output until it ends; a run longer than
// `timeoutMs` is terminated. With `at`, has it load a DLL at a trace line (RunCapturedLoadingAt).
void FollowDebuggee(HANDLE process, DWORD timeoutMs, CapturedRun& run,
                    const LoadAtLine* at = nullptr)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool terminated = false;
    LineLoad load(at);
    for (;;) {
        DEBUG_EVENT event = {};
        // Waiting in 200 ms slices lets the loop see the deadline even when no events come. After
        // TerminateProcess the loop keeps going until the exit event, so exitCode then reads
        // kTerminatedExitCode; with timeoutMs 180000 this happens after about 180 to 180.2
        // seconds.
        if (!WaitForDebugEvent(&event, 200)) {
            if (!terminated && GetTickCount64() > deadline) {
                TerminateProcess(process, kTerminatedExitCode);
                terminated = true;
            }
            continue;
        }
        DWORD continueStatus = DBG_CONTINUE;
        bool done = false;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT: {
            // The debugger is handed each image file's handle, its own to close.
            const UniqueHandle image(event.u.CreateProcessInfo.hFile);
            break;
        }
        case LOAD_DLL_DEBUG_EVENT: {
            // A null file handle still adds an empty entry, so modules keeps one entry per load,
            // in order.
            const UniqueHandle image(event.u.LoadDll.hFile);
            run.modules.push_back(image ? FileNameOf(image.get()) : std::wstring());
            load.ModuleLoaded(reinterpret_cast<ULONG_PTR>(event.u.LoadDll.lpBaseOfDll));
            break;
        }
        case OUTPUT_DEBUG_STRING_EVENT:
            run.lines.push_back(ReadDebugString(process, event.u.DebugString));
            // The line is stored before it is checked, so the line that starts a load is itself
            // kept in run.lines.
            load.AtLine(process, event.dwThreadId, run.lines.back());
            break;
        case EXIT_THREAD_DEBUG_EVENT:
            if (load.ThreadEnded(event.dwThreadId)) {
                run.loadedAtLine = true;
                // The thread's exit code is what LoadLibraryW returned, cut to 32 bits; no
                // DLL is placed where those are 0.
                run.lineLoadFound = event.u.ExitThread.dwExitCode != 0;
            }
            break;
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoints are passed over; any other exception goes back to the
            // debuggee as not handled, so its own handlers or the default one deal with it.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT &&
                event.u.Exception.ExceptionRecord.ExceptionCode != kWow64Breakpoint)
                continueStatus = DBG_EXCEPTION_NOT_HANDLED;
            break;
        case EXIT_PROCESS_DEBUG_EVENT:
            run.exitCode = event.u.ExitProcess.dwExitCode;
            done = true;
            break;
        default:
            break;
        }
        // Every event, the exit included, is continued before the next wait, or the debuggee would
        // stay stopped.
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        if (done)
            break;
    }
    // A run that was terminated counts as unfinished even though its exit event was seen.
    run.finished = !terminated;
}

} // namespace

namespace {

CapturedRun RunCapturedWith(const std::wstring& commandLine, const std::wstring& workingDirectory,
                            DWORD timeoutMs, const LoadAtLine* at)
{
    CapturedRun run;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring mutableCommandLine = commandLine;
    // DEBUG_ONLY_THIS_PROCESS makes the calling thread the debugger, so FollowDebuggee must run on
    // this thread, and processes started by the debuggee are not followed. CreateProcessW may
    // write into its command line, which is why a copy is passed. On failure, started stays false.
    if (!CreateProcessW(nullptr, &mutableCommandLine[0], nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr,
                        workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                        &info))
        return run;
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    run.started = true;
    run.processId = info.dwProcessId;

    FollowDebuggee(process.get(), timeoutMs, run, at);
    return run;
}

} // namespace

CapturedRun RunCaptured(const std::wstring& commandLine, const std::wstring& workingDirectory,
                        DWORD timeoutMs)
{
    return RunCapturedWith(commandLine, workingDirectory, timeoutMs, nullptr);
}

CapturedRun RunCapturedLoadingAt(const std::wstring& commandLine,
                                 const std::wstring& workingDirectory, const LoadAtLine& at,
                                 DWORD timeoutMs)
{
    return RunCapturedWith(commandLine, workingDirectory, timeoutMs, &at);
}

namespace {

// What ntdll's process creation reports; the image information is not read.
struct UserProcessInformation {
    ULONG length;
    HANDLE process;
    HANDLE thread;
    CLIENT_ID clientId;
    BYTE imageInformation[128];
};

using CreateProcessParameters = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS**, UNICODE_STRING*,
                                                 UNICODE_STRING*, UNICODE_STRING*, UNICODE_STRING*,
                                                 void*, UNICODE_STRING*, UNICODE_STRING*,
                                                 UNICODE_STRING*, UNICODE_STRING*, ULONG);
using DestroyProcessParameters = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS*);
using CreateUserProcess = NTSTATUS(NTAPI*)(UNICODE_STRING*, ULONG, RTL_USER_PROCESS_PARAMETERS*,
                                           void*, void*, HANDLE, BOOLEAN, HANDLE, HANDLE,
                                           UserProcessInformation*);
// The flags value passed to RtlCreateProcessParametersEx for the block that RtlCreateUserProcess
// is given.
const ULONG kParametersNormalized = 1;

// Looks an export up in the ntdll already loaded in this process; RunCapturedAtLongPath treats a
// null result as not available.
template <typename F> F NtdllFunction(const char* name)
{
    return ModuleFunction<F>(GetModuleHandleW(L"ntdll.dll"), name);
}

// Lets UniqueResource free a parameters block through RtlDestroyProcessParameters, which is looked
// up on first use.
struct ProcessParametersTraits : NullIsNone<RTL_USER_PROCESS_PARAMETERS*> {
    static void close(RTL_USER_PROCESS_PARAMETERS* parameters)
    {
        static const auto destroy =
            NtdllFunction<DestroyProcessParameters>("RtlDestroyProcessParameters");
        destroy(parameters);
    }
};
using UniqueProcessParameters = UniqueResource<ProcessParametersTraits>;

// Points at `text`'s buffer with no terminator, so `text` must outlive the result and must not
// change. Lengths are 16-bit byte counts: 10 characters give Length 20, so the text must stay
// under 32768 characters.
UNICODE_STRING CountedString(std::wstring& text)
{
    UNICODE_STRING counted;
    counted.Buffer = &text[0];
    counted.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    counted.MaximumLength = counted.Length;
    return counted;
}

} // namespace

CapturedRun RunCapturedAtLongPath(const std::wstring& exe, const std::wstring& arguments,
                                  DWORD timeoutMs)
{
    CapturedRun run;
    static const auto createParameters =
        NtdllFunction<CreateProcessParameters>("RtlCreateProcessParametersEx");
    static const auto destroyParameters =
        NtdllFunction<DestroyProcessParameters>("RtlDestroyProcessParameters");
    static const auto createProcess = NtdllFunction<CreateUserProcess>("RtlCreateUserProcess");
    if (!createParameters || !destroyParameters || !createProcess)
        return run;

    std::wstring imageText = exe;
    std::wstring commandText = L"\"" + exe + L"\"" + arguments;
    std::wstring ntPathText = L"\\??\\" + exe;
    UNICODE_STRING image = CountedString(imageText);
    UNICODE_STRING commandLine = CountedString(commandText);
    UNICODE_STRING ntPath = CountedString(ntPathText);

    UniqueProcessParameters parameters;
    {
        // The environment block is needed only while the parameters are built, and it is freed
        // when this scope ends, whether or not that succeeds.
        const UniqueEnvironmentBlock environment(GetEnvironmentStringsW());
        if (createParameters(parameters.put(), &image, nullptr, nullptr, &commandLine,
                             environment.get(), nullptr, nullptr, nullptr, nullptr,
                             kParametersNormalized) != 0)
            return run;
    }
    // The process is created with its first thread suspended.
    UserProcessInformation info = {};
    info.length = sizeof(info);
    const NTSTATUS created = createProcess(&ntPath, OBJ_CASE_INSENSITIVE, parameters.get(), nullptr,
                                           nullptr, nullptr, FALSE, nullptr, nullptr, &info);
    // The block is not used after the call, so it is freed whether or not creation succeeded.
    parameters.reset();
    if (created != 0)
        return run;
    const UniqueHandle process(info.process);
    const UniqueHandle thread(info.thread);

    const DWORD processId = GetProcessId(process.get());
    // Attaching while the first thread is suspended makes this thread the debugger before the
    // program sends anything. If that fails, the process is ended so that nothing is left
    // suspended.
    if (!DebugActiveProcess(processId)) {
        TerminateProcess(process.get(), kTerminatedExitCode);
        return run;
    }
    run.started = true;
    run.processId = processId;
    // The thread is resumed only after the attach, so every trace line the program sends reaches
    // FollowDebuggee.
    ResumeThread(thread.get());
    FollowDebuggee(process.get(), timeoutMs, run);
    return run;
}
