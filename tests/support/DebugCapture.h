#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A program run under the Windows debug API, as a debug-output viewer sees it.
struct CapturedRun {
    bool started = false;  // the process could be created
    bool finished = false; // it ended before the time limit (otherwise it was terminated)
    DWORD exitCode = 0;
    DWORD processId = 0;
    std::vector<std::wstring> lines; // every OutputDebugString text, in order
    // The file of each DLL it loaded, in order, as the system names it ("\\?\C:\...");
    // empty where the debugger was handed no file.
    std::vector<std::wstring> modules;
    bool loadedAtLine = false;  // RunCapturedLoadingAt: the load was made and has ended,
    bool lineLoadFound = false; // and LoadLibraryW returned a DLL
};

// What RunCapturedLoadingAt has the debuggee do.
struct LoadAtLine {
    std::wstring line; // at the first trace line that begins with this text,
    std::wstring dll;  // the debuggee loads this DLL by its bare name
};

// Starts `commandLine` (in `workingDirectory` when not empty) as a debuggee and collects
// what it sends to the debugger output until it ends. A run longer than `timeoutMs` is
// terminated.
CapturedRun RunCaptured(const std::wstring& commandLine, const std::wstring& workingDirectory = L"",
                        DWORD timeoutMs = 180000);

// RunCaptured, and at the first trace line that begins with `at.line` the debuggee itself
// loads `at.dll` by its bare name, as a system DLL does on a program's behalf: a thread
// started in it calls its own kernel32's LoadLibraryW, while the thread that sent the line is
// held until that thread has ended. Its own DLL search, as it stands at that line, decides
// which file is loaded.
CapturedRun RunCapturedLoadingAt(const std::wstring& commandLine,
                                 const std::wstring& workingDirectory, const LoadAtLine& at,
                                 DWORD timeoutMs = 180000);

// The same for `exe` started with `arguments` after its quoted name, also from a path of
// MAX_PATH characters or more, which Wine's CreateProcessW refuses: the process is made
// through ntdll, which takes any path that the file system does, with its first thread held
// until the debugger is attached.
CapturedRun RunCapturedAtLongPath(const std::wstring& exe, const std::wstring& arguments,
                                  DWORD timeoutMs = 180000);
