#pragma once

// Sends one line, behind the tag "<Vantrelo><Kestrune> ", to the debugger output.
// %s is a wide string and %u an unsigned 32-bit number. The whole line is cut to 255
// characters; no line end is added.
void KestruneTrace(const wchar_t* format, ...);
