/*
 * Counts the threads of this process that begin at a chosen routine, and counts the handles this
 * process holds. A TLS callback in the runtime's callback section runs on each thread attach and
 * compares the thread's start address with the watched routine. It records each match in shared
 * counters, so WatchThreadStarts has to run before those threads start. OwnHandleCount reads the
 * system-wide handle list and keeps the entries of this process.
 */
#include "ThreadWatch.h"

#include <winternl.h>

#include <vector>

#include "UniqueResource.h"

namespace {

// Shared by the setters, the accessors and the callback on other threads; volatile and the
// Interlocked calls keep each value whole.
LPTHREAD_START_ROUTINE volatile g_watchedRoutine = nullptr;
volatile LONG g_watchedStarts = 0;
volatile LONG g_lastWatchedThreadId = 0;

void* StartAddressOfCurrentThread()
{
    void* start = nullptr;
    // A failed query gives null, which never equals the non-null watched routine.
    if (NtQueryInformationThread(GetCurrentThread(), ThreadQuerySetWin32StartAddress, &start,
                                 sizeof(start), nullptr) != 0)
        return nullptr;
    return start;
}

// Runs on every new thread of the process before its start routine: the loader calls the
// program's TLS callbacks for each thread that attaches.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    // Read once, so the null check and the comparison use the same value.
    const LPTHREAD_START_ROUTINE routine = g_watchedRoutine;
    if (reason != DLL_THREAD_ATTACH || !routine)
        return;
    if (StartAddressOfCurrentThread() != reinterpret_cast<void*>(routine))
        return;
    InterlockedExchange(&g_lastWatchedThreadId, static_cast<LONG>(GetCurrentThreadId()));
    InterlockedIncrement(&g_watchedStarts);
}

// Where the C runtime collects the program's TLS callbacks.
extern "C" __attribute__((section(".CRT$XLY"), used))
const PIMAGE_TLS_CALLBACK kThreadWatchCallback = OnThreadEvent;

// The system's handle list, as NtQuerySystemInformation(SystemHandleInformation) gives it.
struct SystemHandleEntry {
    ULONG processId;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
struct SystemHandleList {
    ULONG count;
    SystemHandleEntry entries[1];
};

} // namespace

void WatchThreadStarts(LPTHREAD_START_ROUTINE routine)
{
    // The routine is set before the counters are cleared, so a matching thread starting in between
    // is counted and then reset.
    g_watchedRoutine = routine;
    InterlockedExchange(&g_watchedStarts, 0);
    InterlockedExchange(&g_lastWatchedThreadId, 0);
}

LONG WatchedThreadStarts() { return g_watchedStarts; }

DWORD LastWatchedThreadId() { return static_cast<DWORD>(g_lastWatchedThreadId); }

bool ThreadObjectExists(DWORD threadId)
{
    const UniqueHandle thread(OpenThread(SYNCHRONIZE, FALSE, threadId));
    return static_cast<bool>(thread);
}

size_t OwnHandleCount()
{
    const NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
    std::vector<BYTE> buffer(1 << 16);
    NTSTATUS status;
    // The list's size is not known ahead, so the buffer starts at 64 KiB and doubles while the
    // call reports a length mismatch. Any other failure gives 0.
    while ((status = NtQuerySystemInformation(SystemHandleInformation, buffer.data(),
                                              static_cast<ULONG>(buffer.size()), nullptr)) ==
           kInfoLengthMismatch)
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return 0;
    const auto* list = reinterpret_cast<const SystemHandleList*>(buffer.data());
    size_t own = 0;
    for (ULONG i = 0; i < list->count; ++i) {
        if (list->entries[i].processId == GetCurrentProcessId())
            ++own;
    }
    return own;
}
