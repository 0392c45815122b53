// The numeric edit's rule: keystrokes on text, caret and selection, the number formats
// and the stepping within a range.
#include "FinanceEditRule.h"

#include <gtest/gtest.h>

#include <random>

using namespace finance_edit;

namespace {

// "1,2|34" is the text 1,234 with the caret before the 3; "[1,2]34" selects "1,2".
EditState parseState(const std::wstring& picture)
{
    EditState s;
    int caret = -1, a = -1, b = -1;
    for (wchar_t c : picture) {
        if (c == L'|')
            caret = static_cast<int>(s.text.size());
        else if (c == L'[')
            a = static_cast<int>(s.text.size());
        else if (c == L']')
            b = static_cast<int>(s.text.size());
        else
            s.text.push_back(c);
    }
    if (a >= 0) {
        s.selStart = s.caret = a;
        s.selEnd = b;
    } else {
        s.caret = s.selStart = s.selEnd = caret < 0 ? static_cast<int>(s.text.size()) : caret;
    }
    return s;
}

std::wstring picture(const EditState& s)
{
    std::wstring out = s.text;
    if (s.hasSelection()) {
        out.insert(s.selEnd, L"]");
        out.insert(s.selStart, L"[");
    } else {
        out.insert(s.caret, L"|");
    }
    return out;
}

// Keys: "<" backspace, ">" delete, every other character typed.
EditState press(EditState s, const std::wstring& keys)
{
    for (wchar_t k : keys) {
        if (k == L'<')
            s = backspace(s);
        else if (k == L'>')
            s = deleteKey(s);
        else
            s = typeChar(s, k);
    }
    return s;
}

struct KeyCase
{
    const wchar_t* start;
    const wchar_t* keys;
    const wchar_t* expected;
};

class KeystrokeTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeystrokeTest, GivesTextAndCaret)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(picture(press(parseState(c.start), c.keys)), c.expected) << "start " << std::wstring(c.start).size();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeystrokeTest,
    ::testing::Values(
        // Typing groups the digits and keeps the caret at the end.
        KeyCase{L"|", L"1234", L"1,234|"}, KeyCase{L"|", L"1234567", L"1,234,567|"},
        // Overwrite in the integer part; the caret keeps its place among the digits.
        KeyCase{L"1,|234.5", L"9", L"1,9|34.5"}, KeyCase{L"1|,234", L"5", L"1,5|34"},
        // The point: into an empty field, before the first digit, inside the digits.
        KeyCase{L"|", L".", L"0.|"}, KeyCase{L"|45.6", L".", L"0.|456"}, KeyCase{L"1,23|4", L".", L"123.|4"},
        KeyCase{L"12|.5", L".", L"12|.5"}, KeyCase{L"-|45", L".", L"-0.|45"}, KeyCase{L"|", L".25", L"0.25|"},
        // Fraction digits overwrite, and append at the end.
        KeyCase{L"1.|23", L"9", L"1.9|3"}, KeyCase{L"1.23|", L"4", L"1.234|"},
        // A digit typed right before the point never removes it.
        KeyCase{L"123|.45", L"9", L"1,239|.45"},
        // "0" at the very start is inserted, not overwriting.
        KeyCase{L"|5.3", L"0", L"0|5.3"},
        // Signs: only at the start; a sign replaces a sign.
        KeyCase{L"1|2", L"-", L"1|2"}, KeyCase{L"|12", L"-", L"-|12"}, KeyCase{L"|-12", L"+", L"+|12"},
        KeyCase{L"|1234", L"-", L"-|1,234"}, KeyCase{L"[-12]", L"-", L"-|"},
        // Characters that are not part of a number are dropped.
        KeyCase{L"12|3", L"a ,/\x16", L"12|3"},
        // Backspace.
        KeyCase{L"12.|5", L"<", L"1.|5"}, KeyCase{L"[1,234.5]", L"<", L"|0"}, KeyCase{L"1,2|34", L"<", L"1|34"},
        KeyCase{L"1,234|", L"<", L"123|"}, KeyCase{L"5|", L"<", L"|0"}, KeyCase{L"5|.3", L"<", L"|0.3"},
        KeyCase{L"12.|", L"<", L"12|"}, KeyCase{L"|12", L"<", L"|12"}, KeyCase{L"1[2.3]4", L"<", L"1|.4"},
        KeyCase{L"[12].5", L"<", L"|0.5"},
        // Delete.
        KeyCase{L"12|", L">", L"12|"}, KeyCase{L"|5.3", L">", L"0.|3"}, KeyCase{L"12|.5", L">", L"12|"},
        KeyCase{L"12|.34", L">", L"12.|4"}, KeyCase{L"1.|23", L">", L"1.|3"}, KeyCase{L"|1,234", L">", L"|234"},
        // A selection is replaced by the typed digit.
        KeyCase{L"[1,234.5]", L"7", L"7|"}, KeyCase{L"[1,234].5", L"8", L"8|.5"}),
    [](const ::testing::TestParamInfo<KeyCase>& param) { return "case" + std::to_string(param.index); });

TEST(FinanceEditTest, PasteGoesThroughTheRule)
{
    EXPECT_EQ(picture(typeText(parseState(L"|"), L"12a3-4.5x6")), L"1,234.56|");
    EXPECT_EQ(picture(typeText(parseState(L"[99]"), L"1,000")), L"1,000|");
}

TEST(FinanceEditTest, FormatsValues)
{
    const std::vector<std::pair<double, std::wstring>> cases = {
        {0.1, L"0.1"},   {100000, L"100,000"},      {-1234.56789, L"-1,234.56789"}, {0, L"0"},
        {1234.5, L"1,234.5"}, {-0.000001, L"0"},    {1.085321, L"1.08532"},          {999, L"999"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatValue(value), text) << value;
}

TEST(FinanceEditTest, GroupsAndNormalizesTexts)
{
    EXPECT_EQ(AddThousandsSeparators(L"1234567.50"), L"1,234,567.50");
    EXPECT_EQ(AddThousandsSeparators(L"-1234"), L"-1,234");
    EXPECT_EQ(AddThousandsSeparators(L"+123"), L"+123");
    EXPECT_EQ(AddThousandsSeparators(L"1,2,3,4"), L"1,234");
    EXPECT_EQ(AddThousandsSeparators(L"0.0"), L"0.0");
    EXPECT_EQ(NormalizeNumber(L"-000.5"), L"-0.5");
    EXPECT_EQ(NormalizeNumber(L"0,012.25"), L"12.25");
    EXPECT_EQ(NormalizeNumber(L"000"), L"0");
    EXPECT_DOUBLE_EQ(ValueOf(L"1,000.5"), 1000.5);
    EXPECT_DOUBLE_EQ(ValueOf(L"-"), 0.0);
}

TEST(FinanceEditTest, StepsAndClampsWithinTheRange)
{
    const Range zeroToTen = *Range::make(0.0, 10.0);
    EXPECT_EQ(StepText(L"0.05", -1, 0.1, zeroToTen), L"0");
    EXPECT_EQ(StepText(L"10", 1, 0.1, zeroToTen), L"10");
    EXPECT_EQ(StepText(L"1.0853", 1, 0.0001, *Range::make(-10000, 10000)), L"1.0854");
    EXPECT_EQ(StepText(L"1,000", 1, 1.0, *Range::make(0, 10000)), L"1,001");
    EXPECT_EQ(ClampText(L"12,345", zeroToTen), L"10");
    EXPECT_EQ(ClampText(L"", zeroToTen), L"");
    EXPECT_FALSE(Range::make(5.0, 1.0).has_value());
    EXPECT_TRUE(Range::make(1.0, 1.0).has_value());
}

// Random keys over random starting numbers: the text always has the number form and the
// caret and selection stay within it.
TEST(FinanceEditTest, RandomKeysKeepANumberAndTheCaretInRange)
{
    std::mt19937 random(20261217);
    const std::wstring alphabet = L"0123456789.+-x,<>LRSP";
    const std::vector<std::wstring> starts = {L"", L"0", L"0.0", L"1,234.5", L"-12", L"+0.001", L"100,000"};
    for (int run = 0; run < 400; ++run) {
        EditState s = at(starts[random() % starts.size()], 0);
        s.caret = s.selStart = s.selEnd = static_cast<int>(random() % (s.text.size() + 1));
        for (int step = 0; step < 60; ++step) {
            const wchar_t k = alphabet[random() % alphabet.size()];
            const EditState before = s;
            const int n = static_cast<int>(s.text.size());
            switch (k) {
            case L'<': s = backspace(s); break;
            case L'>': s = deleteKey(s); break;
            case L'L': s = at(s.text, s.caret - 1); break;
            case L'R': s = at(s.text, s.caret + 1); break;
            case L'S': {
                const int a = static_cast<int>(random() % (n + 1));
                const int b = static_cast<int>(random() % (n + 1));
                s.selStart = std::min(a, b);
                s.selEnd = std::max(a, b);
                s.caret = s.selStart;
                break;
            }
            case L'P': s = typeText(s, L"3,1a.4"); break;
            default: s = typeChar(s, k); break;
            }
            ASSERT_TRUE(IsNumberText(s.text)) << "after '" << static_cast<char>(k) << "' from \""
                                              << std::string(before.text.begin(), before.text.end()) << "\"";
            ASSERT_GE(s.caret, 0);
            ASSERT_LE(s.caret, static_cast<int>(s.text.size()));
            ASSERT_LE(s.selStart, s.selEnd);
            ASSERT_LE(s.selEnd, static_cast<int>(s.text.size()));
        }
    }
}

} // namespace
