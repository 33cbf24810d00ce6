#include "DebugCapture.h"

namespace {

// The loader breakpoint of a 32-bit debuggee on 64-bit Windows, which follows the ordinary
// one (STATUS_WX86_BREAKPOINT). Wine sends the ordinary one alone.
const DWORD kWow64Breakpoint = 0x4000001F;

std::wstring ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info)
{
    const SIZE_T units = info.nDebugStringLength;
    if (units == 0)
        return std::wstring();
    if (info.fUnicode) {
        std::wstring text(units, L'\0');
        SIZE_T read = 0;
        ReadProcessMemory(process, info.lpDebugStringData, &text[0], units * sizeof(wchar_t), &read);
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
    const int length = MultiByteToWideChar(CP_ACP, 0, narrow.data(), (int)narrow.size(), nullptr, 0);
    std::wstring text(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), (int)narrow.size(), &text[0], length);
    return text;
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
    run.started = true;
    run.processId = info.dwProcessId;

    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool terminated = false;
    for (;;) {
        DEBUG_EVENT event = {};
        if (!WaitForDebugEvent(&event, 200)) {
            if (!terminated && GetTickCount64() > deadline) {
                TerminateProcess(info.hProcess, 0xDEAD);
                terminated = true;
            }
            continue;
        }
        DWORD continueStatus = DBG_CONTINUE;
        bool done = false;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            if (event.u.LoadDll.hFile)
                CloseHandle(event.u.LoadDll.hFile);
            break;
        case OUTPUT_DEBUG_STRING_EVENT:
            run.lines.push_back(ReadDebugString(info.hProcess, event.u.DebugString));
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
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return run;
}
