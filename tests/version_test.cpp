// The version test: how a version text is read into parts and how two texts compare.
#include <gtest/gtest.h>

#include <limits.h>
#include <wchar.h>

#include <random>
#include <string>
#include <vector>

#include "VersionText.h"

namespace {

using Parts = std::vector<long>;

// The parts ReadVersionParts gave, without the zeros that stand for missing ones.
Parts ReadParts(const wchar_t* text, size_t count)
{
    long parts[kVersionParts];
    ReadVersionParts(text, parts);
    return Parts(parts, parts + count);
}

struct VersionCase {
    const wchar_t* text;
    Parts parts; // as read, in decimal
    int lowerThan204;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << (c.text ? testing::PrintToString(std::wstring(c.text)) : "null");
}

class VersionAgainst204 : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionAgainst204, ReadsItsPartsAndCompares)
{
    const VersionCase& c = GetParam();
    if (c.text) {
        const Parts all = ReadParts(c.text, kVersionParts);
        EXPECT_EQ(c.parts, Parts(all.begin(), all.begin() + c.parts.size()));
        EXPECT_EQ(Parts(kVersionParts - c.parts.size(), 0),
                  Parts(all.begin() + c.parts.size(), all.end()))
            << "missing parts are 0";
    }
    EXPECT_EQ(c.lowerThan204, IsVersionLower(c.text, L"2.0.4"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionAgainst204,
    testing::Values(VersionCase{L"2.0.3", {2, 0, 3}, 1}, VersionCase{L"2.0.4", {2, 0, 4}, 0},
                    VersionCase{L"2.0.5", {2, 0, 5}, 0}, VersionCase{L"1.9.99", {1, 9, 153}, 1},
                    VersionCase{L"2.0", {2, 0}, 1}, VersionCase{L"2", {2}, 1},
                    VersionCase{L"V2.0.3", {2, 0, 3}, 1}, VersionCase{L"v2.0.4", {2, 0, 4}, 0},
                    VersionCase{L"VV2.0.5", {0, 0, 5}, 1}, VersionCase{L"2.0.4.1", {2, 0, 4, 1}, 0},
                    VersionCase{L"2.0.10", {2, 0, 16}, 0}, VersionCase{L"2.0.A", {2, 0, 10}, 0},
                    VersionCase{L"2.0.3b", {2, 0, 59}, 0}, VersionCase{L"2.0.3 beta", {2, 0, 3}, 1},
                    VersionCase{L"2..3", {2, 3}, 0}, VersionCase{L"02.00.04", {2, 0, 4}, 0},
                    VersionCase{L"0x2.0.4", {2, 0, 4}, 0}, VersionCase{L"-1.0.0", {-1, 0, 0}, 1},
                    VersionCase{L"2,0,5", {2}, 1}, VersionCase{L"x.y", {0, 0}, 1},
                    VersionCase{L"", {}, 1},
                    VersionCase{L"2.0.4.0.0.0.0.0.0.7", {2, 0, 4, 0, 0, 0, 0, 0, 0}, 0},
                    VersionCase{nullptr, {}, 0}));

struct PairCase {
    const wchar_t* first;
    const wchar_t* second;
    int lower;         // first against second
    int lowerReversed; // second against first
};

void PrintTo(const PairCase& c, std::ostream* out)
{
    *out << testing::PrintToString(std::wstring(c.first)) << " against "
         << testing::PrintToString(std::wstring(c.second));
}

class VersionPairs : public testing::TestWithParam<PairCase> {};

TEST_P(VersionPairs, CompareInBothOrders)
{
    EXPECT_EQ(GetParam().lower, IsVersionLower(GetParam().first, GetParam().second));
    EXPECT_EQ(GetParam().lowerReversed, IsVersionLower(GetParam().second, GetParam().first));
}

INSTANTIATE_TEST_SUITE_P(
    Further, VersionPairs,
    testing::Values(PairCase{L"3.1.4", L"3.1.4", 0, 0},
                    // Only nine parts count.
                    PairCase{L"1.2.3.4.5.6.7.8.9.1", L"1.2.3.4.5.6.7.8.9.2", 0, 0},
                    PairCase{L"1.2.3.4.5.6.7.8.8.9", L"1.2.3.4.5.6.7.8.9", 1, 0},
                    // Beyond the signed range both read as the largest value.
                    PairCase{L"2.0.80000000", L"2.0.7FFFFFFF", 0, 0},
                    PairCase{L"2.0.-80000001", L"2.0.-80000000", 0, 0},
                    PairCase{L"2.0.-1", L"2.0.0", 1, 0},
                    // Hexadecimal: 10 is sixteen.
                    PairCase{L"1.9", L"1.10", 1, 0}, PairCase{L"1.10", L"1.A", 0, 1},
                    PairCase{L"2.0.4", L"", 0, 1}));

TEST(VersionText, NullOnEitherSideIsNotLower)
{
    EXPECT_EQ(0, IsVersionLower(nullptr, L"2.0.4"));
    EXPECT_EQ(0, IsVersionLower(L"1", nullptr));
    EXPECT_EQ(0, IsVersionLower(nullptr, nullptr));
}

TEST(VersionText, ExtremePartsReadAsTheSignedLimits)
{
    EXPECT_EQ((Parts{LONG_MAX, LONG_MIN, LONG_MAX, LONG_MIN}),
              ReadParts(L"80000000.-80000001.FFFFFFFFFFFF.-0x123456789", 4));
    EXPECT_EQ((Parts{LONG_MAX, LONG_MIN + 1}), ReadParts(L"7FFFFFFF.-7fffffff", 2));
}

// Each part as the C runtime's own wcstol reads it, from a copy of the text cut at the
// dots: the reference the version reader must never drift from.
Parts ReferenceParts(const std::wstring& text)
{
    std::wstring copy =
        (!text.empty() && (text[0] == L'V' || text[0] == L'v')) ? text.substr(1) : text;
    Parts parts(kVersionParts, 0);
    size_t count = 0;
    size_t start = 0;
    while (count < parts.size()) {
        start = copy.find_first_not_of(L'.', start);
        if (start == std::wstring::npos)
            break;
        size_t end = copy.find(L'.', start);
        if (end == std::wstring::npos)
            end = copy.size();
        const std::wstring part = copy.substr(start, end - start);
        parts[count++] = wcstol(part.c_str(), nullptr, 16);
        start = end;
    }
    return parts;
}

// Texts built from what version texts and their near misses are made of: digits, hex
// letters and other letters, dots in runs, blanks, signs, "0x", the letter V, long digit
// runs beyond the signed range, and a few characters from outside ASCII.
std::wstring GeneratedText(std::mt19937& random)
{
    // clang-format off
    static const std::vector<std::wstring> pieces = {
        L"0", L"1", L"2", L"4", L"9", L"a", L"F", L"g", L"z", L".", L".", L".", L"..",
        L" ", L"\t", L"+", L"-", L"0x", L"0X", L"x", L"V", L"v", L",", L"7FFFFFFF",
        L"80000000", L"FFFFFFFFFFFF", L"00000000000001", L"\u00a0", L"\u3000", L"\uff11",
        L"\u0661", L"\u00e9"};
    // clang-format on
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 14);
    std::wstring text;
    for (int i = length(random); i > 0; --i)
        text += pieces[pick(random)];
    return text;
}

TEST(VersionText, PartsAreReadAsTheRuntimesWcstolReadsThem)
{
    std::mt19937 random(20240417);
    std::wstring previous = L"2.0.4";
    for (int i = 0; i < 5000; ++i) {
        const std::wstring text = GeneratedText(random);
        const Parts expected = ReferenceParts(text);
        ASSERT_EQ(expected, ReadParts(text.c_str(), kVersionParts))
            << "text " << testing::PrintToString(text);
        const Parts before = ReferenceParts(previous);
        ASSERT_EQ(expected < before ? 1 : 0, IsVersionLower(text.c_str(), previous.c_str()))
            << testing::PrintToString(text) << " against " << testing::PrintToString(previous);
        previous = text;
    }
}

} // namespace
