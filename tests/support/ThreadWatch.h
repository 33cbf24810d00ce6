#pragma once
#include <windows.h>

#include <stddef.h>

// What a test can see of the threads and handles of its own process.

// From now on, counts the threads of this process that start at `routine`, however they
// are created, and remembers the last one's ID. Resets the count.
void WatchThreadStarts(LPTHREAD_START_ROUTINE routine);
LONG WatchedThreadStarts();
DWORD LastWatchedThreadId();

// A thread object outlives the thread for as long as any handle refers to it, so a
// finished thread whose ID can still be opened has a handle left open somewhere.
bool ThreadObjectExists(DWORD threadId);

// The handles open in this process, from the system's handle list (Wine's
// GetProcessHandleCount always answers 0).
size_t OwnHandleCount();
