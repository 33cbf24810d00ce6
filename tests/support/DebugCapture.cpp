#include "DebugCapture.h"

#include <winternl.h>

#include "ExtraOwners.h"
#include "UniqueResource.h"

namespace {

// The loader breakpoint of a 32-bit debuggee on 64-bit Windows, which follows the ordinary
// one (STATUS_WX86_BREAKPOINT). Wine sends the ordinary one alone.
const DWORD kWow64Breakpoint = 0x4000001F;
// The exit code of a debuggee that the capture ended.
const UINT kTerminatedExitCode = 0xDEAD;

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

// Collects what the debuggee sends to the debugger output until it ends; a run longer than
// `timeoutMs` is terminated.
void FollowDebuggee(HANDLE process, DWORD timeoutMs, CapturedRun& run)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool terminated = false;
    for (;;) {
        DEBUG_EVENT event = {};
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
            const UniqueHandle image(event.u.LoadDll.hFile);
            break;
        }
        case OUTPUT_DEBUG_STRING_EVENT:
            run.lines.push_back(ReadDebugString(process, event.u.DebugString));
            break;
        case EXCEPTION_DEBUG_EVENT:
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
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
        if (done)
            break;
    }
    run.finished = !terminated;
}

} // namespace

CapturedRun RunCaptured(const std::wstring& commandLine, const std::wstring& workingDirectory,
                        DWORD timeoutMs)
{
    CapturedRun run;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    std::wstring mutableCommandLine = commandLine;
    if (!CreateProcessW(nullptr, &mutableCommandLine[0], nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr,
                        workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup,
                        &info))
        return run;
    const UniqueHandle process(info.hProcess);
    const UniqueHandle thread(info.hThread);
    run.started = true;
    run.processId = info.dwProcessId;

    FollowDebuggee(process.get(), timeoutMs, run);
    return run;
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
const ULONG kParametersNormalized = 1;

template <typename F> F NtdllFunction(const char* name)
{
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

struct ProcessParametersTraits : NullIsNone<RTL_USER_PROCESS_PARAMETERS*> {
    static void close(RTL_USER_PROCESS_PARAMETERS* parameters)
    {
        static const auto destroy =
            NtdllFunction<DestroyProcessParameters>("RtlDestroyProcessParameters");
        destroy(parameters);
    }
};
using UniqueProcessParameters = UniqueResource<ProcessParametersTraits>;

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
    parameters.reset();
    if (created != 0)
        return run;
    const UniqueHandle process(info.process);
    const UniqueHandle thread(info.thread);

    const DWORD processId = GetProcessId(process.get());
    if (!DebugActiveProcess(processId)) {
        TerminateProcess(process.get(), kTerminatedExitCode);
        return run;
    }
    run.started = true;
    run.processId = processId;
    ResumeThread(thread.get());
    FollowDebuggee(process.get(), timeoutMs, run);
    return run;
}
