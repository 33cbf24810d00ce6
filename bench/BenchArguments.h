#pragma once
#include <cstdio>
#include <cstdlib>

// The command-line arguments of the bench's programs.

// True when at least `count` arguments follow the program's name; otherwise prints the
// usage line to standard error and answers false.
inline bool HasArguments(int argc, int count, const char* usage)
{
    if (argc > count)
        return true;
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
}

// An argument read as a decimal whole number; 0 for text that is none.
inline unsigned NumberArgument(const wchar_t* text)
{
    return static_cast<unsigned>(std::wcstoul(text, nullptr, 10));
}
