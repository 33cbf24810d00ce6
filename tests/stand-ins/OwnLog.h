#pragma once
// What the stand-ins record of how they were started: UTF-16 lines, each ended with "\n",
// appended to "<their own path>.log" so that every start adds its own.
#include <windows.h>

#include <initializer_list>

#include "UniqueResource.h"

// The show command that the program was given; -1 when it was given none.
inline int GivenShowCommand()
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
}

// Appends `lines` to the program's log; a log that cannot be opened gets nothing.
inline void AppendToOwnLog(std::initializer_list<const wchar_t*> lines)
{
    wchar_t logPath[MAX_PATH + 8] = {};
    GetModuleFileNameW(nullptr, logPath, MAX_PATH);
    lstrcatW(logPath, L".log");
    const UniqueHandle log(CreateFileW(logPath, FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log)
        return;
    for (const wchar_t* line : lines) {
        DWORD written = 0;
        WriteFile(log.get(), line, lstrlenW(line) * sizeof(wchar_t), &written, nullptr);
        WriteFile(log.get(), L"\n", sizeof(wchar_t), &written, nullptr);
    }
}
