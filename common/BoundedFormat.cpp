#include "BoundedFormat.h"

#include <wchar.h>

bool FormatBoundedV(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args)
{
    if (capacity == 0)
        return false;
    // msvcrt's _vsnwprintf reads %s as a wide string in a wide format. It writes at most
    // `count` characters and returns -1 when the text did not fit; the last place is
    // kept for the terminator.
    const size_t count = capacity - 1;
    const int written = _vsnwprintf(buffer, count, format, args);
    if (written < 0) {
        buffer[count] = L'\0';
        return false;
    }
    buffer[written] = L'\0';
    return true;
}

bool FormatBounded(wchar_t* buffer, size_t capacity, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool whole = FormatBoundedV(buffer, capacity, format, args);
    va_end(args);
    return whole;
}
