/*
 * Checks conversion between UTF-8, wide strings and code pages chosen by number, plus a few ASCII
 * helpers. Besides exact conversions it fixes what happens to bad input: decoding puts U+FFFD in
 * its place, and encoding to a code page puts a question mark.
 */
#include "platform/base/Text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Text, Utf8WideRoundTrip)
{
    // The samples cover UTF-8 sequences of one to four bytes and the empty string.
    const std::string samples[] = {"", "EUR/USD", "\xe9\xbb\x83\xe9\x87\x91", // 黃金
                                   "caf\xc3\xa9", "\xf0\x9f\x98\x80"};
    for (const auto& s : samples)
        EXPECT_EQ(wideToUtf8(utf8ToWide(s)), s);
    EXPECT_EQ(utf8ToWide("\xe9\xbb\x83"), std::wstring(1, L'\u9ec3'));
}

TEST(Text, InvalidUtf8BecomesReplacement)
{
    struct Case
    {
        std::string in;
        std::wstring out;
    };
    // Each byte of a malformed sequence is replaced on its own, so the overlong pair gives two
    // marks and the encoded surrogate three. The first literal is split because the hex escape
    // would otherwise swallow the b. The last row needs explicit lengths to keep its zero
    // character.
    const Case cases[] = {
        {"a\xff" "b", L"a\ufffdb"},
        {"\xc3", L"\ufffd"},                 // truncated
        {"\xc0\xaf", L"\ufffd\ufffd"},       // overlong
        {"\xed\xa0\x80", L"\ufffd\ufffd\ufffd"}, // surrogate
        {std::string("x\0y", 3), std::wstring(L"x\0y", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToWide(c.in), c.out);
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, whose bytes are EF BF BD.
    EXPECT_EQ(wideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xef\xbf\xbd");
}

TEST(Text, CodePages)
{
    // 0 = Windows-1252
    EXPECT_EQ(codePageToUtf8("caf\xe9 \x80", 0), "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(utf8ToCodePage("caf\xc3\xa9", 0), "caf\xe9");
    // 134 = GBK: 黄金
    EXPECT_EQ(codePageToUtf8("\xbb\xc6\xbd\xf0", 134), "\xe9\xbb\x84\xe9\x87\x91");
    EXPECT_EQ(utf8ToCodePage("\xe9\xbb\x84\xe9\x87\x91", 134), "\xbb\xc6\xbd\xf0");
    // 135 and 136 = Big5: 黃金
    for (int cs : {135, 136}) {
        // This is the traditional character U+9EC3. The GBK case above uses the simplified U+9EC4,
        // hence 83 here and 84 there as the third byte.
        EXPECT_EQ(codePageToUtf8("\xb6\xc0\xaa\xf7", cs), "\xe9\xbb\x83\xe9\x87\x91") << cs;
        EXPECT_EQ(utf8ToCodePage("\xe9\xbb\x83\xe9\x87\x91", cs), "\xb6\xc0\xaa\xf7") << cs;
    }
    EXPECT_EQ(codePageToWide("A", 134), L"A");
    EXPECT_EQ(wideToCodePage(L"A", 136), "A");
}

TEST(Text, CodePageJunkNeverCrashes)
{
    EXPECT_EQ(codePageToUtf8("a\xff", 134), "a\xef\xbf\xbd");
    EXPECT_EQ(codePageToUtf8("\xbb", 134), "\xef\xbf\xbd") << "truncated double byte";
    EXPECT_EQ(utf8ToCodePage("\xe2\x82\xac", 134), "\x80") << "GBK has the euro at 0x80";
    // The four bytes are one character and give one question mark, and the x after it survives.
    EXPECT_EQ(utf8ToCodePage("\xf0\x9f\x98\x80x", 0), "?x") << "unencodable becomes '?'";
    EXPECT_EQ(utf8ToCodePage("\xff", 0), "?");
    std::string junk;
    for (int i = 0; i < 256; ++i)
        junk += static_cast<char>(i);
    // 999 stands for a number without a meaning in the other tests; it too must give some text.
    for (int cs : {0, 134, 136, 999})
        EXPECT_FALSE(codePageToUtf8(junk, cs).empty());
}

TEST(Text, AsciiHelpers)
{
    EXPECT_TRUE(equalsNoCase("Index Params", "INDEX params"));
    EXPECT_FALSE(equalsNoCase("a", "ab"));
    // Only A to Z change. The two bytes of the accented capital stay as they are, since altering
    // one could break the sequence.
    EXPECT_EQ(toLowerAscii("AbC\xc3\x89"), "abc\xc3\x89");
    EXPECT_EQ(trimView(" \t x y \r\n"), "x y");
}
