#pragma once

// Ends the first running program whose executable's file name is an entry of `list`
// (compared without regard to the case of A to Z), tracing every process it can open and
// what it does. At most one process is ended, with exit code 0. `list` is never null.
// The process functions come from psapi.dll in the system folder; where it or they cannot
// be had, or the process list cannot be read, nothing is listed or ended, and only the two
// traces of the list appear.
void KillProcesses(const wchar_t* list);
