/*
 * Pins down how broker text is cut: a piece counts only once its separator follows it, so an
 * unfinished tail is dropped while empty pieces stay. SplitList() is held to the same rule twice,
 * for records ended by ~%~ and fields ended by ~:~.
 */
#include "core/BrokerText.h"

#include <gtest/gtest.h>

using Pieces = std::vector<std::wstring>;

struct SplitCase
{
    const wchar_t* text;
    const wchar_t* separator;
    Pieces expected;
};

class SplitTextTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitTextTest, CutsTerminatedPieces)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitText(c.text, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitTextTest,
    ::testing::Values(
        SplitCase{L"a~:~b~:~c", L"~:~", {L"a", L"b"}},              // unterminated last field is lost
        SplitCase{L"a~:~~:~c~:~", L"~:~", {L"a", L"", L"c"}},       // empty middle field counts
        SplitCase{L"", L"~:~", {}},
        SplitCase{L"a~:~", L"", {}},
        SplitCase{L"~:~~:~", L"~:~", {L"", L""}},
        SplitCase{L"no separator", L"~:~", {}},
        SplitCase{L"x~:y~:~", L"~:~", {L"x~:y"}},                   // partial separator is text
        SplitCase{L"\u4e2d\u6587~%~r2~%~", L"~%~", {L"\u4e2d\u6587", L"r2"}}));

TEST(SplitListTest, SplitsRecordsThenFields)
{
    // The closing tail~:~ has no ~%~ behind it, so two records are expected, not three.
    auto list = SplitList(L"A1~:~Name~:~~:~X~:~~%~A2~:~N2~:~AE~:~~%~tail~:~");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (Pieces{L"A1", L"Name", L"", L"X"}));
    EXPECT_EQ(list[1], (Pieces{L"A2", L"N2", L"AE"}));
}

TEST(SplitListTest, RecordWithoutFieldSeparatorGivesEmptyRecord)
{
    // The record is complete, but its text lacks a ~:~, so no field is.
    auto list = SplitList(L"junk~%~");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].empty());
}
