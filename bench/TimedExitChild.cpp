// A child that ends at a moment it is given and notes that moment.
//
//   TimedExitChild.exe <performance counter value to end at> <record file>
//
// It opens the record file at once, sleeps until the performance counter (one clock for
// every process of the machine) reaches the given value, then writes the counter's value
// of that moment to the file as decimal text and returns from its main function at once.
// A child started too late to meet its moment ends as soon as it can, and notes when.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "UniqueResource.h"

namespace {

// Room for the record: one performance counter value as decimal text.
const size_t kMomentTextCapacity = 32;

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    if (__argc < 3)
        return 2;
    const long long endAt = std::wcstoll(__wargv[1], nullptr, 10);
    UniqueHandle record(CreateFileW(__wargv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!record)
        return 2;

    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    for (QueryPerformanceCounter(&now); now.QuadPart < endAt; QueryPerformanceCounter(&now)) {
        const long long leftMs = (endAt - now.QuadPart) * 1000 / frequency.QuadPart;
        Sleep(leftMs > 0 ? static_cast<DWORD>(leftMs) : 0);
    }

    QueryPerformanceCounter(&now);
    char text[kMomentTextCapacity];
    const int length = std::snprintf(text, sizeof(text), "%lld", now.QuadPart);
    DWORD written = 0;
    WriteFile(record.get(), text, static_cast<DWORD>(length), &written, nullptr);
    // Left to close with the process: closing it here would put one more call between the
    // noted moment and the end.
    record.release();
    return 0;
}
