/*
 * Checks the price board's rules on the model alone. Each Apply reads the quote fields through a
 * callback, compares them with the texts kept for the row and returns only the cells that changed,
 * with the state and picture for a flash. Separate functions turn clicks and menu commands into
 * order requests.
 */
#include "PriceBoard.h"

#include <gtest/gtest.h>

#include <map>

using namespace panes;

namespace {
struct Quote {
    std::map<int, QString> fields;
    // The callback refers to this object, so it sees later field changes but must not outlive it.
    // A field never set reads as empty text.
    std::function<QString(int)> reader()
    {
        return [this](int fid) { return fields.count(fid) ? fields[fid] : QString(); };
    }
};
} // namespace

// The steps share one board, so each is judged against the texts left by the one before and their
// order matters.
TEST(PriceBoard, PriceAndSpreadRules)
{
    PriceBoardModel board;
    ASSERT_TRUE(board.Insert("EUR/USD"));
    Quote q;
    const struct {
        const char* name;
        QString bid, offer;
        std::vector<BoardCellChange> changes;
    } steps[] = {
        {"bid alone: no flash, no spread", "1.23456", "", {{0, 1, "1.23456", true, kButtonState, 0}}},
        {"first full quote", "1.23456", "1.23476",
         {{0, 2, "1.23476", true, kButtonState, 0}, {0, 3, "2.0", true, kButtonState, 0}}},
        {"lower bid flashes fall, spread grows", "1.23451", "1.23476",
         {{0, 1, "1.23451", true, kFallState, kFallPicture}, {0, 3, "2.5", true, kRiseState, kRisePicture}}},
        {"same texts change nothing", "1.23451", "1.23476", {}},
        {"both up, spread the same", "1.23461", "1.23486",
         {{0, 1, "1.23461", true, kRiseState, kRisePicture},
          {0, 2, "1.23486", true, kRiseState, kRisePicture}}},
        {"offer gone: no flash, spread emptied", "1.23461", "0",
         {{0, 2, "0", true, kButtonState, 0}, {0, 3, "", true, kButtonState, 0}}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        q.fields[5] = s.bid;
        q.fields[6] = s.offer;
        // Field 6 is named in every step, even where only the bid moved, because one pass looks at
        // both prices.
        const auto changes = board.Apply("EUR/USD", 6, q.reader());
        ASSERT_EQ(changes.size(), s.changes.size());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].column, s.changes[i].column);
            EXPECT_EQ(changes[i].text, s.changes[i].text);
            EXPECT_EQ(changes[i].state, s.changes[i].state);
            EXPECT_EQ(changes[i].picture, s.changes[i].picture);
        }
    }
    q.fields[7] = "1.3";
    EXPECT_EQ(board.Apply("EUR/USD", 7, q.reader()).size(), 1u);
    EXPECT_TRUE(board.Apply("EUR/USD", 7, q.reader()).empty());
    EXPECT_TRUE(board.Apply("GBP/USD", 5, q.reader()).empty()) << "unknown contract";
    EXPECT_EQ(board.Cells(0)[4], "1.3");
}

TEST(PriceBoard, ExactKeys)
{
    PriceBoardModel board;
    EXPECT_TRUE(board.Insert("XAU/USD"));
    EXPECT_TRUE(board.Insert("XAU")) << "a code that begins like another's is its own row";
    EXPECT_FALSE(board.Insert("XAU/USD"));
    EXPECT_FALSE(board.Insert(""));
    EXPECT_EQ(board.RowOf("XAU"), 1);
    // Remove returns the row the contract had, and rows below it move up by one.
    EXPECT_EQ(board.Remove("XAU/USD"), 0);
    EXPECT_EQ(board.RowOf("XAU"), 0);
    EXPECT_EQ(board.Remove("nothing"), -1);
}

TEST(PriceBoard, SpreadInPips)
{
    EXPECT_NEAR(SpreadPips("1.23456", "1.23476"), 2.0, 1e-9);
    // A pip is 0.01 here and 0.0001 above, so 0.030 makes 3.0.
    EXPECT_NEAR(SpreadPips("150.120", "150.150"), 3.0, 1e-9);
}

// Modes 0 and 1 act on single clicks and mode 2 on double clicks. Price columns give kind 11 with
// side column - 1, so column 2 gives side 1; the spread column gives kind 1.
TEST(PriceBoard, TradeModeClickAndColumn)
{
    using R = std::optional<OrderRequest>;
    const struct {
        int mode;
        bool dbl;
        int column;
        R request;
    } cases[] = {
        {0, false, 1, OrderRequest{11, 0}}, {0, false, 2, OrderRequest{11, 1}}, {0, false, 3, OrderRequest{1, 1}},
        {0, false, 0, std::nullopt},        {0, false, 4, std::nullopt},        {1, false, 2, OrderRequest{11, 1}},
        {0, true, 1, std::nullopt},         {1, true, 1, std::nullopt},         {2, false, 1, std::nullopt},
        {2, true, 1, OrderRequest{11, 0}},  {2, true, 3, OrderRequest{1, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoardClickAction(c.mode, c.dbl, c.column), c.request)
            << c.mode << " " << c.dbl << " " << c.column;
    // Tiles pass the side itself instead of a column, so nothing is subtracted.
    EXPECT_EQ(TileClickAction(0, false, 1), (OrderRequest{11, 1}));
    EXPECT_EQ(TileClickAction(1, false, 0), (OrderRequest{11, 0}));
    EXPECT_EQ(TileClickAction(2, false, 1), std::nullopt);
    EXPECT_EQ(TileClickAction(2, true, 0), (OrderRequest{11, 0}));
}

TEST(PriceBoard, MenuCommands)
{
    EXPECT_EQ(ContextMenuCommand(1).kind, 2);
    EXPECT_EQ(ContextMenuCommand(102).kind, 1);
    EXPECT_EQ(ContextMenuCommand(104).kind, 10);
    EXPECT_EQ(ContextMenuCommand(5).action, MenuAction::TradeOption);
    EXPECT_EQ(ContextMenuCommand(106).action, MenuAction::Chart);
    // An unknown command maps to no action.
    EXPECT_EQ(ContextMenuCommand(7).action, MenuAction::None);
}
