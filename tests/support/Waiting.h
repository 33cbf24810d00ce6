#pragma once
#include <windows.h>

#include <functional>

// Polls `condition` until it holds or `timeoutMs` has passed; returns its last answer.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);
