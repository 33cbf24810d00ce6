// Measures how soon RunAndWait notices that its child has ended.
//
//   RunAndWaitTimer.exe <children> <longest life in ms> <seed>
//
// For each child it picks a random life between 0 and the longest, starts
// TimedExitChild.exe (from its own folder) through RunAndWait with the moment to end at,
// and once RunAndWait returns reads the moment the child noted just before it ended. One
// line per child on standard output:
//   notice <child> <life ms> <microseconds from the child's end to RunAndWait's return>
// (-1 when the child left no moment behind). What is measured includes Wine's tear-down
// of the ending process, which any waiter has to sit out.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "BenchArguments.h"
#include "RunAndWait.h"
#include "UniqueResource.h"

namespace {

// Room for the child's record: one performance counter value as decimal text.
const size_t kMomentTextCapacity = 32;

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

long long ReadNotedMoment(const std::wstring& recordPath)
{
    const UniqueHandle record(CreateFileW(recordPath.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!record)
        return -1;
    char text[kMomentTextCapacity] = {};
    DWORD read = 0;
    if (!ReadFile(record.get(), text, sizeof(text) - 1, &read, nullptr) || read == 0)
        return -1;
    return std::strtoll(text, nullptr, 10);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (!HasArguments(argc, 3, "RunAndWaitTimer <children> <longest life ms> <seed>"))
        return 2;
    const unsigned children = NumberArgument(argv[1]);
    const unsigned longestMs = NumberArgument(argv[2]);
    std::mt19937 random(NumberArgument(argv[3]));
    std::uniform_int_distribution<unsigned> lifeMs(0, longestMs);

    const std::wstring folder = OwnFolder();
    const std::wstring child = folder + L"\\TimedExitChild.exe";
    const std::wstring recordPath = folder + L"\\TimedExitChild.moment";
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    for (unsigned index = 0; index < children; ++index) {
        DeleteFileW(recordPath.c_str());
        const unsigned life = lifeMs(random);
        LARGE_INTEGER start, returned;
        QueryPerformanceCounter(&start);
        const long long endAt = start.QuadPart + life * frequency.QuadPart / 1000;
        const std::wstring parameters = std::to_wstring(endAt) + L" \"" + recordPath + L"\"";
        RunAndWait(folder.c_str(), child.c_str(), parameters.c_str());
        QueryPerformanceCounter(&returned);

        const long long ended = ReadNotedMoment(recordPath);
        const long long noticedUs =
            ended < 0 ? -1 : (returned.QuadPart - ended) * 1000000 / frequency.QuadPart;
        std::printf("notice %u %u %lld\n", index, life, noticedUs);
        std::fflush(stdout);
    }
    DeleteFileW(recordPath.c_str());
    return 0;
}
