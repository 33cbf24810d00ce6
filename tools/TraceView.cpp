// Runs a program as a debug-output viewer would and prints what it sends to the
// debugger output, one line each, then its exit code.
//     TraceView.exe PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <stdio.h>
#include <string>

#include "DebugCapture.h"

int wmain()
{
    // Everything after our own name is the command line to run.
    const wchar_t* commandLine = GetCommandLineW();
    bool quoted = false;
    while (*commandLine > L' ' || (*commandLine && quoted)) {
        if (*commandLine == L'"')
            quoted = !quoted;
        ++commandLine;
    }
    while (*commandLine && *commandLine <= L' ')
        ++commandLine;
    if (!*commandLine) {
        fputs("usage: TraceView.exe PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const CapturedRun run = RunCaptured(commandLine);
    if (!run.started) {
        fprintf(stderr, "cannot start the program (error %lu)\n", GetLastError());
        return 2;
    }
    for (const std::wstring& line : run.lines) {
        std::wstring shown = line;
        if (!shown.empty() && shown.back() == L'\n')
            shown.pop_back();
        else
            shown += L"  [no line end]";
        printf("  %ls\n", shown.c_str());
    }
    printf("  (exit code %lu)\n", run.exitCode);
    fflush(stdout);
    return static_cast<int>(run.exitCode);
}
