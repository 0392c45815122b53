/*
 * Tables pin down how price text is classified and compared: commas are accepted in a number, and
 * an empty text or a lone minus passes as one.
 */
#include "GlentaCtrl/NumberCompare.h"

#include <gtest/gtest.h>

using namespace glenta;

TEST(NumberCompare, IsNumberTable)
{
    struct Case {
        const char* text;
        bool number;
    } cases[] = {
        {"", true},        {"-1,234.5", true}, {"1,000", true}, {"999", true},   {"0.5", true},
        {"1.2.3", false},  {"1-2", false},     {" 1", false},   {"-", true},     {"abc", false},
        {"1e5", false},    {"--1", false},     {".", true},     {"12a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(NumberCompare, CompareNumberTable)
{
    // Texts with no digits count as zero. A result of 0 does not prove equality: "1.2.3" is no
    // number, yet it compares as 0 with "1.2".
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"1,000", "999", 1}, {"999", "1,000", -1}, {"-5", "2", -1},   {"2", "-5", 1},
        {"1,234.5", "1234.5", 0}, {"", "0", 0},   {"-", "0", 0},      {"", "", 0},
        {"-1,234.5", "-1,234.4", -1}, {"1.2.3", "1.2", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareNumber(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.result) << c.a << " vs " << c.b;
}

TEST(NumberCompare, DigitsAfterPoint)
{
    EXPECT_EQ(DigitsAfterPoint(QStringLiteral("1.23456")), 5);
    // Without a point the whole length is counted, so "123" gives 3, while "5." gives 0.
    EXPECT_EQ(DigitsAfterPoint(QStringLiteral("123")), 3);
    EXPECT_EQ(DigitsAfterPoint(QString()), 0);
    EXPECT_EQ(DigitsAfterPoint(QStringLiteral("5.")), 0);
}
