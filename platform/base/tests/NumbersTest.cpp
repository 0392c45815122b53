/*
 * Checks that numbers are written and read with a point as the decimal sign even when the process
 * locale uses a comma. The fixture switches the C locale before each test body and puts the old
 * one back afterwards. Most tests walk a table of cases and print the value or text of a failing
 * row. The last test joins both directions, feeding the text from the formatter to the strict
 * parser.
 */
#include "platform/base/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace platform;

namespace {

// Runs the tests under a comma-decimal locale when one is installed.
class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null locale name only queries. The text it returns may be overwritten by the next
        // setlocale call, so it is copied into a string before the loop below changes the locale.
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_saved = old ? old : "C";
        // The first installed locale wins. With none installed the locale stays as it was and the
        // tests still run, but then they cannot show a comma slipping in.
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"})
            if (std::setlocale(LC_ALL, name))
                break;
    }
    void TearDown() override { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

} // namespace

TEST_F(CommaLocale, Formatting)
{
    struct Case
    {
        double value;
        std::string shortest, g6, fixed2;
    };
    // The shortest form keeps at most 15 significant digits, so 0.1 + 0.2, held as
    // 0.30000000000000004, gives 0.3. The float 1.3521f shows its widening error because that lies
    // within 15 digits. 2025.125 is exact in binary and so a true tie at two decimals, which goes
    // to the even digit: 2025.12.
    const Case cases[] = {
        {static_cast<double>(1.3521f), "1.35210001468658", "1.3521", "1.35"},
        {1234.567, "1234.567", "1234.57", "1234.57"},
        {-1.0, "-1", "-1", "-1.00"},
        {1e-5, "1e-05", "1e-05", "0.00"},
        {0.0, "0", "0", "0.00"},
        {1e20, "1e+20", "1e+20", "100000000000000000000.00"},
        {0.1 + 0.2, "0.3", "0.3", "0.30"},
        {2025.125, "2025.125", "2025.12", "2025.12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.shortest) << c.value;
        EXPECT_EQ(formatGeneral(c.value), c.g6) << c.value;
        EXPECT_EQ(formatFixed(c.value, 2), c.fixed2) << c.value;
    }
    EXPECT_EQ(formatFixed(1.08123456, 5), "1.08123");
    EXPECT_EQ(formatFixed(3.0, 0), "3");
}

TEST_F(CommaLocale, LeadingParse)
{
    struct Case
    {
        const char* text;
        long long i;
        double d;
    };
    // Parsing stops at the first character that cannot continue the number, and no number at all
    // gives 0. In "1e" the exponent has no digits, so only the 1 counts. Twenty nines exceed a
    // long long and clamp to its maximum, while the double parser rounds them to 1e20.
    const Case cases[] = {
        {" 37x", 37, 37},   {"x", 0, 0},          {"", 0, 0},
        {"-12.5e2z", -12, -1250}, {"+7", 7, 7},   {".5", 0, 0.5},
        {"1,5", 1, 1},      {"\t\n 42", 42, 42},  {"1e", 1, 1},
        {"-", 0, 0},        {"99999999999999999999", 9223372036854775807LL, 1e20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseLeadingInt(c.text), c.i) << c.text;
        EXPECT_DOUBLE_EQ(parseLeadingDouble(c.text), c.d) << c.text;
    }
    EXPECT_EQ(parseLeadingInt("-99999999999999999999"), std::numeric_limits<long long>::min());
}

TEST_F(CommaLocale, LeadingParseBeyondTheRangeOfADouble)
{
    // Too small for a double gives 0 (of its sign), too large infinity, whatever the
    // exponent's letter case and however the magnitude is written.
    const std::string tinyByDigits = "0." + std::string(400, '0') + "1";
    const std::string hugeByDigits = "1" + std::string(400, '0');
    struct Case
    {
        std::string text;
        double d;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Digits and exponent must be weighed together. 400 zeros after the point and then 1E+800 make
    // 1e-401 times 1e800, or 1e399, which is infinity, though the digits alone would give 0. The
    // last row is the reverse: 1e400 times 1e-800 is 1e-400, which is 0.
    const Case cases[] = {
        {"1E-400", 0.0},        {"1e-400", 0.0},   {"2.5E-330x", 0.0}, {"-1E-400", -0.0},
        {tinyByDigits, 0.0},    {"1E+400", inf},   {"1e400", inf},     {"-1E400", -inf},
        {hugeByDigits, inf},    {"0.001E-330", 0.0}, {"1000E-300", 1e-297},
        {"0." + std::string(400, '0') + "1E+800", inf}, {"1" + std::string(400, '0') + "E-800", 0.0},
    };
    for (const auto& c : cases) {
        const double v = parseLeadingDouble(c.text);
        EXPECT_EQ(v, c.d) << c.text;
        // -0.0 compares equal to 0.0, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(v), std::signbit(c.d)) << c.text;
    }
}

// Here the whole text must be a number, apart from spaces around it. Anything else gives no value,
// and so does overflow: the twenty nines that parseLeadingInt clamps are refused by parseInt.
TEST_F(CommaLocale, WholeTextParse)
{
    EXPECT_EQ(parseInt(" 42 "), 42);
    EXPECT_EQ(parseInt("$ff"), 255);
    EXPECT_EQ(parseInt("-0x10"), -16);
    EXPECT_EQ(parseInt("12a"), std::nullopt);
    EXPECT_EQ(parseInt(""), std::nullopt);
    EXPECT_EQ(parseInt("0x"), std::nullopt);
    EXPECT_EQ(parseInt("99999999999999999999"), std::nullopt);
    EXPECT_EQ(parseDouble("1.08125"), 1.08125);
    EXPECT_EQ(parseDouble("-2e3"), -2000.0);
    EXPECT_EQ(parseDouble("1,5"), std::nullopt);
    EXPECT_EQ(parseDouble("nan"), std::nullopt);
    EXPECT_EQ(parseDouble("--1"), std::nullopt);
    EXPECT_EQ(parseDouble(""), std::nullopt);
}

TEST_F(CommaLocale, EveryFiniteNumberReadsBackFromItsText)
{
    const double max = std::numeric_limits<double>::max();
    struct Case
    {
        double value;
        bool exact; // written with 17 digits: its 15 would round past the largest double
    };
    // The largest double is about 1.7976931348623157e308. Cut to 15 digits it becomes
    // 1.79769313486232e308, which is larger and would not read back as finite. 1.7976931348623e308
    // already fits in 15 digits and stays below the limit, so it needs no extra ones.
    const Case cases[] = {
        {max, true},
        {-max, true},
        {std::nextafter(max, 0.0), true},
        {1.7976931348623e308, false},
        {1e308, false},
        {static_cast<double>(std::numeric_limits<float>::max()), false},
        {std::numeric_limits<double>::denorm_min(), false},
        {std::numeric_limits<double>::min(), false},
    };
    for (const Case& c : cases) {
        const std::string text = formatNumber(c.value);
        const auto back = parseDouble(text);
        // Must be an ASSERT: the lines below dereference the optional.
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_TRUE(std::isfinite(*back)) << text;
        // Fifteen digits need not restore the same bits, as with the largest float, so those rows
        // compare the text instead of the value.
        if (c.exact)
            EXPECT_EQ(*back, c.value) << text;
        else
            EXPECT_EQ(text, formatGeneral(c.value, 15));
    }
}
