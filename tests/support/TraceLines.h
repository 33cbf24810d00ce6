#pragma once
#include <string>
#include <vector>

#include "DebugCapture.h"

// The trace lines of a captured run, as the programs tag them.

// The lines that begin with `tag`, with the tag removed.
std::vector<std::wstring> LinesTagged(const std::vector<std::wstring>& lines,
                                      const std::wstring& tag);

// The Kestrune trace lines of a run (Setup's), tag removed.
std::vector<std::wstring> KestruneLines(const CapturedRun& run);
