#pragma once
#include <stdarg.h>
#include <stddef.h>

// printf-style formatting into a fixed buffer of `capacity` characters, the Windows way:
// %s is a wide string and %u an unsigned 32-bit number. The result is always terminated;
// text that does not fit is cut to capacity - 1 characters.
// Returns true when the whole text fitted.
bool FormatBoundedV(wchar_t* buffer, size_t capacity, const wchar_t* format, va_list args);
bool FormatBounded(wchar_t* buffer, size_t capacity, const wchar_t* format, ...);
