#include "ProcessNameMatch.h"

#include <windows.h>

#include <wchar.h>

namespace {

bool IsEntrySeparator(wchar_t c)
{
    // wcschr would also find the terminator, which is no separator.
    return c != L'\0' && wcschr(L" \t\r\n,;\\/:*?\"<>|", c) != nullptr;
}

} // namespace

void LowerCaseAscii(wchar_t* text)
{
    for (; *text; ++text) {
        if (*text >= L'A' && *text <= L'Z')
            *text = static_cast<wchar_t>(*text - L'A' + L'a');
    }
}

bool IsListedAsEntry(const wchar_t* name, const wchar_t* list)
{
    const int length = lstrlenW(name);
    if (length == 0)
        return false;
    // Every occurrence counts: "xa.exe;a.exe" lists "a.exe" only at its second one.
    for (const wchar_t* at = wcsstr(list, name); at; at = wcsstr(at + 1, name)) {
        const bool startsEntry = at == list || IsEntrySeparator(at[-1]);
        const bool endsEntry = at[length] == L'\0' || IsEntrySeparator(at[length]);
        if (startsEntry && endsEntry)
            return true;
    }
    return false;
}
