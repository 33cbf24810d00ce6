// Starts each of the command lines it is given, one after the other, for a number of
// rounds, and reports for every start the time from CreateProcessW to the end of the
// process, the process's peak working set and its exit code. The order of the commands
// alternates from round to round, so that neither side always runs on a system the other
// has just warmed up.
//
// Wine answers the memory query only while the process still exists (it reads the peak
// from the Linux process), so the peak is sampled while the process runs, every few
// milliseconds, and once more when it has ended; the largest answer is reported. The peak
// is a high-water mark, so a sample misses at most what grows in the last few
// milliseconds.
//
//   StartTimer.exe <rounds> <command 1> [<command 2> ...]
//
// "{run}" in a command is replaced by the round's number, so that each round can work on
// its own copy of a tree. One line per start on standard output:
//   start <command index> <round> <microseconds> <peak working set bytes> <exit code>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchArguments.h"
#include "UniqueResource.h"

namespace {

std::wstring ForRound(std::wstring command, unsigned round)
{
    const std::wstring token = L"{run}";
    const std::wstring number = std::to_wstring(round);
    for (size_t at = command.find(token); at != std::wstring::npos;
         at = command.find(token, at + number.size()))
        command.replace(at, token.size(), number);
    return command;
}

struct Sample {
    long long microseconds = -1;
    SIZE_T peakWorkingSet = 0;
    DWORD exitCode = 0;
};

constexpr DWORD kPeakSampleMs = 5;

void NotePeakWorkingSet(HANDLE process, SIZE_T& peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (GetProcessMemoryInfo(process, &counters, sizeof(counters)) &&
        counters.PeakWorkingSetSize > peak)
        peak = counters.PeakWorkingSetSize;
}

Sample TimeOneStart(std::wstring command)
{
    Sample sample;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return sample;
    const UniqueHandle process(started.hProcess);
    const UniqueHandle thread(started.hThread);
    while (WaitForSingleObject(process.get(), kPeakSampleMs) == WAIT_TIMEOUT)
        NotePeakWorkingSet(process.get(), sample.peakWorkingSet);
    QueryPerformanceCounter(&after);
    sample.microseconds = (after.QuadPart - before.QuadPart) * 1000000 / frequency.QuadPart;

    NotePeakWorkingSet(process.get(), sample.peakWorkingSet);
    GetExitCodeProcess(process.get(), &sample.exitCode);
    return sample;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (!HasArguments(argc, 2, "StartTimer <rounds> <command> [<command> ...]"))
        return 2;
    const unsigned rounds = NumberArgument(argv[1]);
    const std::vector<std::wstring> commands(argv + 2, argv + argc);
    const size_t count = commands.size();
    for (unsigned round = 0; round < rounds; ++round) {
        for (size_t step = 0; step < count; ++step) {
            const size_t index = (round % 2 == 0) ? step : count - 1 - step;
            const Sample sample = TimeOneStart(ForRound(commands[index], round));
            std::printf("start %u %u %lld %llu %lu\n", static_cast<unsigned>(index), round,
                        sample.microseconds, static_cast<unsigned long long>(sample.peakWorkingSet),
                        static_cast<unsigned long>(sample.exitCode));
            std::fflush(stdout);
        }
    }
    return 0;
}
