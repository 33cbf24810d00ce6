#pragma once
#include <windows.h>

// Connects to the local Task Scheduler under the calling thread's own security context
// and deletes `taskName` from the root task folder. COM must be initialised on the
// calling thread; every interface is released before this returns.
// Returns S_OK when the task is gone or did not exist, else the HRESULT of the failing
// step (E_POINTER when the root folder came back empty with a success code).
HRESULT DeleteTaskFromRootFolder(const wchar_t* taskName);
