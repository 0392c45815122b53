// Completion, wrap-around and the kept choice of the account search.
#include "AccountSearchModel.h"

#include <gtest/gtest.h>

namespace {

// Loads the codes before calling open(), the order in which the tests expect the model to be used,
// and hands the model back by value.
AccountSearchModel opened(std::vector<std::wstring> items)
{
    AccountSearchModel m;
    m.setItems(std::move(items));
    m.open();
    return m;
}

TEST(AccountSearchModelTest, CompletesFromTheSortedCodes)
{
    AccountSearchModel m = opened({L"X210", L"B100", L"X200"});
    EXPECT_EQ(m.items(), (std::vector<std::wstring>{L"B100", L"X200", L"X210"}));
    // otherKey() reports a key that does not delete; it precedes each change that should complete,
    // since completion can stay suppressed until the next key.
    m.otherKey();
    ASSERT_TRUE(m.textChanged(L"x", 1).has_value());
    EXPECT_EQ(m.chosen(), L"X200");
    m.otherKey();
    auto u = m.textChanged(L"x2", 2);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->text, L"X200");
    // Two characters were typed, so the selection 2 to 4 covers just the added "00". The typed
    // "x2" comes back in the code's own spelling.
    EXPECT_EQ(u->selStart, 2);
    EXPECT_EQ(u->selEnd, 4);
    EXPECT_EQ(m.selected(), 1);
    // The next character replaces the completed part.
    m.otherKey();
    u = m.textChanged(L"X21", 3);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->text, L"X210");
    EXPECT_EQ(m.chosen(), L"X210");
    EXPECT_EQ(m.selected(), 2);
}

TEST(AccountSearchModelTest, NoMatchClearsTheSelectionAndKeepsTheText)
{
    AccountSearchModel m = opened({L"B100", L"X200"});
    m.otherKey();
    ASSERT_TRUE(m.textChanged(L"B", 1).has_value());
    m.otherKey();
    EXPECT_FALSE(m.textChanged(L"Q", 1).has_value());
    EXPECT_EQ(m.selected(), -1);
    EXPECT_TRUE(m.suppressed()); // until the next key
}

TEST(AccountSearchModelTest, BackspaceDoesNotCompleteAgain)
{
    AccountSearchModel m = opened({L"B100", L"X200"});
    m.otherKey();
    ASSERT_TRUE(m.textChanged(L"X", 1).has_value());
    m.deletingKey();
    // "X" completed a moment ago; completing it again after a deletion would put the removed tail
    // straight back.
    EXPECT_FALSE(m.textChanged(L"X", 1).has_value());
    m.otherKey();
    EXPECT_TRUE(m.textChanged(L"X2", 2).has_value());
}

TEST(AccountSearchModelTest, UpAndDownWrap)
{
    AccountSearchModel m = opened({L"A1", L"B2", L"C3"});
    EXPECT_FALSE(m.step(true).has_value()); // no selection mark yet
    m.otherKey();
    ASSERT_TRUE(m.textChanged(L"c", 1).has_value());
    // "c" chose C3, the last of three, so a step forward wraps to A1 and selects both of its
    // characters, 0 to 2.
    auto u = m.step(true);
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->text, L"A1");
    EXPECT_EQ(u->selStart, 0);
    EXPECT_EQ(u->selEnd, 2);
    EXPECT_EQ(m.step(false)->text, L"C3");
    EXPECT_EQ(m.step(false)->text, L"B2");
    EXPECT_EQ(m.chosen(), L"B2");
    EXPECT_EQ(m.mark(), 1);
}

TEST(AccountSearchModelTest, EnterNeedsAChoiceAndTheChoiceIsKept)
{
    AccountSearchModel m = opened({L"A1", L"B2"});
    EXPECT_FALSE(m.enter());
    ASSERT_TRUE(m.click(1).has_value());
    // Index 7 lies outside the two codes: the click is refused and B2 stays chosen, which enter()
    // then accepts.
    EXPECT_FALSE(m.click(7).has_value());
    EXPECT_TRUE(m.enter());
    m.open(); // the next run
    EXPECT_EQ(m.chosen(), L"B2");
    EXPECT_EQ(m.selected(), -1);
    m.setItems({L"Z9"}); // a new login replaces the codes; the choice stays until changed
    EXPECT_EQ(m.chosen(), L"B2");
}

} // namespace
