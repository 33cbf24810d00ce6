/*
 * Picks trace lines by a leading tag and strips it. KestruneLines uses "<Vantrelo><Kestrune> "
 * with its trailing blank.
 */
#include "TraceLines.h"

std::vector<std::wstring> LinesTagged(const std::vector<std::wstring>& lines,
                                      const std::wstring& tag)
{
    std::vector<std::wstring> tagged;
    for (const std::wstring& line : lines) {
        if (line.compare(0, tag.size(), tag) == 0)
            tagged.push_back(line.substr(tag.size()));
    }
    return tagged;
}

std::vector<std::wstring> KestruneLines(const CapturedRun& run)
{
    return LinesTagged(run.lines, L"<Vantrelo><Kestrune> ");
}
