#pragma once

// Ends the first running program whose executable's file name is an entry of `list`
// (compared without regard to the case of A to Z), tracing every process it can open and
// what it does. At most one process is ended, with exit code 0. `list` is never null.
void KillProcesses(const wchar_t* list);
