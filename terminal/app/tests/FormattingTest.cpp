/*
 * Pins the exact output of the formatting and splitting helpers, mostly through tables of input
 * and expected text. In the table tests the streamed value (text length or code) identifies the
 * failing row.
 */
#include "app/Formatting.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

struct ThousandsCase { const wchar_t* in; const wchar_t* out; };

// Commas already present are regrouped: "1,23,4567" becomes "1,234,567". A minus sign is not
// counted as a digit, so "-123" gets no comma, and a fraction of zeros goes together with its
// point.
TEST(FormatThousands, GroupsTheIntegerPartAndTrimsTheFraction)
{
    const ThousandsCase cases[] = {
        {L"1234567.50", L"1,234,567.5"}, {L"-1234", L"-1,234"}, {L"100.00", L"100"}, {L"10", L"10"},
        {L"-123", L"-123"}, {L"0.0", L"0"}, {L"1000", L"1,000"}, {L"-1000.10", L"-1,000.1"},
        {L"999", L"999"}, {L"1,23,4567", L"1,234,567"}, {L"", L""}, {L"-123456.000", L"-123,456"},
        {L"0.00012", L"0.00012"}, {L"-100", L"-100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatThousands(c.in), c.out) << std::wstring(c.in).size();
}

// FormatNumber rounds first and then trims: 1234567.5 with 2 decimals ends in ".5", not ".50".
TEST(FormatNumber, FixedDecimalsThenGrouping)
{
    EXPECT_EQ(FormatNumber(1234567.5, 2), L"1,234,567.5");
    EXPECT_EQ(FormatNumber(-0.126, 2), L"-0.13");
    EXPECT_EQ(FormatNumber(1000000.0, 0), L"1,000,000");
    EXPECT_EQ(FormatPrice(1.08512), L"1.08512");
    EXPECT_EQ(FormatInt(-42), L"-42");
}

TEST(FormatNumber, IgnoresTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale";
    // German uses the comma as decimal sign, so output that followed the locale would differ here.
    // FormatPrice keeps its five decimals, zeros included.
    EXPECT_EQ(FormatNumber(1234.5, 1), L"1,234.5");
    EXPECT_EQ(FormatPrice(0.5), L"0.50000");
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Codes 0 to 10 have names; the neighbours -1, 11 and 12 check that others give empty text.
TEST(OrderTypeName, NamesTheElevenTypesOnly)
{
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"Market Order"}, {1, L"Limit Order"}, {2, L"Stop Order"}, {3, L"Trailing Stop Order"},
        {4, L"Limit Order + Stop Loss"}, {5, L"Limit Order + Stop Earn"}, {6, L"Limit Order + OCO"},
        {7, L"Stop Order + Stop Loss"}, {8, L"Stop Order + Stop Earn"}, {9, L"Stop Order + OCO"},
        {10, L"OCO Order"}, {11, L""}, {-1, L""}, {12, L""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(OrderTypeName(code), name) << code;
}

// Text after the last delimiter is dropped, two delimiters in a row give an empty piece, and an
// empty delimiter gives no pieces.
TEST(SplitByDelimiter, EveryPieceEndsWithTheDelimiter)
{
    using V = std::vector<std::wstring>;
    struct Case { const wchar_t* text; const wchar_t* delimiter; V pieces; };
    const Case cases[] = {
        {L"a~:~b~:~", L"~:~", {L"a", L"b"}},
        {L"a~:~b", L"~:~", {L"a"}},
        {L"", L"~:~", {}},
        {L"a~:~", L"", {}},
        {L"~:~~:~", L"~:~", {L"", L""}},
        {L"no delimiter", L"~:~", {}},
        {L"x~:", L"~:~", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitByDelimiter(c.text, c.delimiter), c.pieces) << std::wstring(c.text).size();
}

TEST(SplitRecords, RecordsThenFields)
{
    EXPECT_TRUE(SplitRecords(L"").empty());
    const auto records = SplitRecords(L"a~:~b~:~~%~c~:~~%~");
    // Stops the test here on a wrong count, since the next lines index both records.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(records[1], (std::vector<std::wstring>{L"c"}));
    // A record without its closing separator is dropped.
    EXPECT_EQ(SplitRecords(L"a~:~~%~b~:~").size(), 1u);
}

TEST(LocalTimeString, DayMonthYearAndTime)
{
    const std::wstring t = LocalTimeString();
    // Checks the shape only, as the time itself varies: 10 characters of date, a blank and 8 of
    // time make 19.
    ASSERT_EQ(t.size(), 19u);
    EXPECT_EQ(t[2], L'/');
    EXPECT_EQ(t[5], L'/');
    EXPECT_EQ(t[10], L' ');
    EXPECT_EQ(t[13], L':');
}

} // namespace
