#pragma once

// Starts `file` hidden through the shell's "open" verb, with `parameters`, in `directory`,
// and waits for it in steps of 100 ms: one step at once, then up to 600 more, each after
// dispatching every message queued for the calling thread. A child still running after
// the last step is terminated with exit code 0.
// Returns 0 when the child had to be terminated, 1 otherwise (it ended, the wait failed,
// or it could not be started or gave no process to wait for).
int RunAndWait(const wchar_t* directory, const wchar_t* file, const wchar_t* parameters);
