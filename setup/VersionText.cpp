#include "VersionText.h"

#include <wchar.h>

void ReadVersionParts(const wchar_t* text, long (&parts)[kVersionParts])
{
    for (long& part : parts)
        part = 0;
    if (*text == L'V' || *text == L'v')
        ++text;
    // wcstol stops at the first character that cannot continue a number, and a dot never
    // can, so each part is read in place exactly as from a copy cut at its dot.
    int count = 0;
    while (count < kVersionParts) {
        while (*text == L'.')
            ++text;
        if (*text == L'\0')
            break;
        parts[count++] = wcstol(text, nullptr, 16);
        while (*text != L'.' && *text != L'\0')
            ++text;
    }
}

int IsVersionLower(const wchar_t* first, const wchar_t* second)
{
    if (!first || !second)
        return 0;
    long firstParts[kVersionParts];
    long secondParts[kVersionParts];
    ReadVersionParts(first, firstParts);
    ReadVersionParts(second, secondParts);
    for (int i = 0; i < kVersionParts; ++i) {
        if (firstParts[i] != secondParts[i])
            return firstParts[i] < secondParts[i] ? 1 : 0;
    }
    return 0;
}
