#include "PathSpelling.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

} // namespace

bool IsPlainFullPath(const wchar_t* path)
{
    const bool onDrive = IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2]);
    const bool onShare = IsSeparator(path[0]) && IsSeparator(path[1]);
    if (!onDrive && !onShare)
        return false;
    // "\\?\" and "\\.\" (and "\\?" or "\\." alone) are no server names.
    if (onShare && (path[2] == L'?' || path[2] == L'.') &&
        (IsSeparator(path[3]) || path[3] == L'\0'))
        return false;

    const int firstName = onDrive ? 3 : 2;
    for (int i = firstName; path[i] != L'\0'; ++i) {
        if (path[i] == L':')
            return false;
        const bool endOfName = IsSeparator(path[i + 1]) || path[i + 1] == L'\0';
        if (endOfName && !IsSeparator(path[i]) && (path[i] == L'.' || path[i] == L' '))
            return false;
    }
    return true;
}
