/*
 * Builds one debugger-output line in a 256-character buffer: the tag is copied first, then the
 * caller's text is formatted behind it into the room that is left.
 */
#include "KestruneTrace.h"

#include <windows.h>
#include <stdarg.h>

#include "BoundedFormat.h"

namespace {

// The whole line, tag included, with its terminating null.
const size_t kTraceLineCapacity = 256;

} // namespace

void KestruneTrace(const wchar_t* format, ...)
{
    static const wchar_t kTag[] = L"<Vantrelo><Kestrune> ";
    const size_t tagLength = ARRAYSIZE(kTag) - 1;

    wchar_t line[kTraceLineCapacity] = {};
    lstrcpyW(line, kTag);

    va_list args;
    va_start(args, format);
    // Writing starts just past the tag, so the tag's 21 characters leave 256 - 21 = 235 slots for
    // the text and its terminator.
    FormatBoundedV(line + tagLength, ARRAYSIZE(line) - tagLength, format, args);
    va_end(args);

    OutputDebugStringW(line);
}
