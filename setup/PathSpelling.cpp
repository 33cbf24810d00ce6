/*
 * Judges a path by its spelling alone, one character at a time, without asking the file system.
 */
#include "PathSpelling.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

const int kFirstName = 3; // after "X:\"

} // namespace

bool IsPlainFullPath(const wchar_t* path)
{
    if (!IsDriveLetter(path[0]) || path[1] != L':' || !IsSeparator(path[2]))
        return false;
    for (int i = kFirstName; path[i] != L'\0'; ++i) {
        if (path[i] == L':')
            return false;
        // Reading path[i + 1] stays inside the string: at worst it is the terminator.
        const bool endOfName = IsSeparator(path[i + 1]) || path[i + 1] == L'\0';
        if (endOfName && (path[i] == L'.' || path[i] == L' '))
            return false;
    }
    return true;
}
