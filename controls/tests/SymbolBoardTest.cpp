/*
 * Checks the quote and ordering logic behind the board without creating a widget. SetFieldValue
 * stores a field and arms the flash counter on a price change, and FlashTick then moves the
 * counter through shown to idle. The block look and the arrow are both read from the change and
 * last-direction values of one side. LayoutTiles turns tile sizes, width and scroll offset into
 * positions, and the key functions reorder a plain vector. SymbolBoardData puts the same quote
 * steps behind a key.
 */
#include "GlentaCtrl/SymbolBoard.h"

#include <gtest/gtest.h>

using namespace glenta;

TEST(SymbolBoard, BidRiseFlashesThenLeavesArrow)
{
    SymbolQuote q;
    q.key = QStringLiteral("EUR/USD");
    SetFieldValue(q, FID_BID, QStringLiteral("1.23450"));
    // The first price arms a flash too, so two ticks run it out and the rise below starts from an
    // idle counter.
    FlashTick(q);
    FlashTick(q);
    EXPECT_EQ(SetFieldValue(q, FID_BID, QStringLiteral("1.23456")), 0);
    EXPECT_EQ(q.flashCounter, FlashPending);
    EXPECT_EQ(BlockLookOf(q.bidChange), BlockLook::Rise); // blue block at the next tick
    EXPECT_TRUE(FlashTick(q));
    EXPECT_EQ(q.flashCounter, FlashShown);
    EXPECT_EQ(BlockLookOf(q.bidChange), BlockLook::Rise);
    EXPECT_TRUE(FlashTick(q));
    EXPECT_EQ(q.flashCounter, FlashIdle);
    EXPECT_EQ(BlockLookOf(q.bidChange), BlockLook::Neutral);
    EXPECT_EQ(ArrowOf(q.bidChange, q.bidLast), 1); // blue up arrow
    EXPECT_FALSE(FlashTick(q));
    // The return codes are 0 for a stored change, 1 for identical text and -1 for an unhandled
    // field. Identical text must not arm a new flash.
    EXPECT_EQ(SetFieldValue(q, FID_BID, QStringLiteral("1.23456")), 1); // identical text
    EXPECT_EQ(q.flashCounter, FlashIdle);
}

TEST(SymbolBoard, OtherSideKeepsItsArrow)
{
    SymbolQuote q;
    SetFieldValue(q, FID_BID, QStringLiteral("1.2"));
    SetFieldValue(q, FID_OFFER, QStringLiteral("1.3"));
    FlashTick(q);
    FlashTick(q);
    // Only the offer moves here, falling from 1.3 to 1.25. The bid was set once, and its first
    // price counts as a rise, so its up arrow must survive the offer's flash.
    SetFieldValue(q, FID_OFFER, QStringLiteral("1.25"));
    FlashTick(q);
    FlashTick(q);
    EXPECT_EQ(ArrowOf(q.bidChange, q.bidLast), 1);
    EXPECT_EQ(ArrowOf(q.offerChange, q.offerLast), -1);
    SymbolQuote fresh;
    EXPECT_EQ(ArrowOf(fresh.bidChange, fresh.bidLast), 0); // no direction yet: no arrow
}

TEST(SymbolBoard, FieldsTable)
{
    SymbolQuote q;
    // Unhandled field ids return -1 and leave the flash counter idle.
    EXPECT_EQ(SetFieldValue(q, 4, QStringLiteral("x")), -1);
    EXPECT_EQ(SetFieldValue(q, 48, QStringLiteral("x")), -1);
    EXPECT_EQ(SetFieldValue(q, 13, QStringLiteral("x")), -1);
    EXPECT_EQ(q.flashCounter, FlashIdle);
    SetFieldValue(q, FID_HIGH, QStringLiteral("1.3"));
    SetFieldValue(q, FID_LOW, QStringLiteral("1.1"));
    EXPECT_EQ(q.high, "1.3");
    EXPECT_EQ(q.low, "1.1");
    SetFieldValue(q, FID_OFFER, QStringLiteral("1.23476"));
    SetFieldValue(q, FID_BID, QStringLiteral("1.23456"));
    EXPECT_EQ(q.spread, "0.0000"); // the spread waits for the time field
    // The time field makes the spread recompute from the stored offer and bid. The time shown is
    // the last five characters, so "10:15:42" becomes "15:42", and a shorter text such as "9:1"
    // stays whole.
    SetFieldValue(q, FID_TIME, QStringLiteral("2026-12-17 10:15:42"));
    EXPECT_EQ(q.spread, "2.0");
    EXPECT_EQ(q.time, "15:42");
    SetFieldValue(q, FID_TIME, QStringLiteral("9:1"));
    EXPECT_EQ(q.time, "9:1");
    SetFieldValue(q, FID_TIME, QString());
    EXPECT_EQ(q.time, "");
}

TEST(SymbolBoard, SpreadTable)
{
    // The rows fit the absolute difference times ten to the power of (decimals - 1): 0.0002 with
    // five decimals gives 2.0, 0.50 with two gives 5.0, and 1 with none gives 0.1. Swapping the
    // two prices changes nothing.
    EXPECT_EQ(SpreadText(QStringLiteral("1.23476"), QStringLiteral("1.23456")), "2.0");
    EXPECT_EQ(SpreadText(QStringLiteral("1.23456"), QStringLiteral("1.23476")), "2.0");
    EXPECT_EQ(SpreadText(QStringLiteral("1234.56"), QStringLiteral("1234.06")), "5.0");
    EXPECT_EQ(SpreadText(QStringLiteral("110"), QStringLiteral("109")), "0.1");
    EXPECT_EQ(SpreadText(QString(), QString()), "0.0");
}

TEST(SymbolBoard, SplitPriceTable)
{
    // The split counts characters from the right: one for last, up to two for big, the rest for
    // head. The point counts as a character, so "1234.56" gives "1234", ".5" and "6".
    struct Case {
        const char* price;
        const char* head;
        const char* big;
        const char* last;
    } cases[] = {
        {"1.23456", "1.23", "45", "6"}, {"123", "", "12", "3"}, {"45", "", "4", "5"},
        {"5", "", "", "5"},             {"", "", "", ""},       {"1234.56", "1234", ".5", "6"},
    };
    for (const Case& c : cases) {
        const PriceParts parts = SplitPrice(QString::fromLatin1(c.price));
        EXPECT_EQ(parts.head, QString::fromLatin1(c.head)) << c.price;
        EXPECT_EQ(parts.big, QString::fromLatin1(c.big)) << c.price;
        EXPECT_EQ(parts.last, QString::fromLatin1(c.last)) << c.price;
    }
}

TEST(SymbolBoard, LayoutAtWidths)
{
    const std::vector<QSize> three(3, QSize(240, 128));
    // Tiles start 5 pixels in and repeat every 250 across and 138 down, a 10 pixel gap on both
    // axes. A third tile would end at 505 + 240 = 745, past 500, so it wraps to y = 5 + 138 = 143.
    auto layout = LayoutTiles(three, 500, 0);
    EXPECT_EQ(layout.positions, (std::vector<QPoint>{{5, 5}, {255, 5}, {5, 143}}));

    layout = LayoutTiles(three, 800, 0);
    EXPECT_EQ(layout.positions, (std::vector<QPoint>{{5, 5}, {255, 5}, {505, 5}}));

    // The scroll offset is subtracted from each y, so the first tile lands at 5 - 30 = -25. The
    // content height does not depend on it.
    layout = LayoutTiles(three, 200, 30); // narrower than a tile: one per row, scrolled
    EXPECT_EQ(layout.positions, (std::vector<QPoint>{{5, -25}, {5, 113}, {5, 251}}));
    EXPECT_EQ(layout.contentHeight, 138 * layout.rows);

    // An empty board still reports 10 pixels of height, not 0.
    EXPECT_EQ(LayoutTiles({}, 500, 0).contentHeight, 10);
}

// A new row begins only when another tile follows that does not fit.
TEST(SymbolBoard, LayoutRowCount)
{
    struct Case {
        int tiles;
        int width;
        int rows;
    };
    // A tile fits when its right edge is within the width, with no margin needed after it: three
    // tiles end at exactly 745, so 745 gives one row and 744 gives two.
    const Case cases[] = {
        {1, 500, 1}, {2, 500, 1}, {3, 500, 2}, {4, 500, 2}, {5, 500, 3},
        {3, 745, 1}, {3, 744, 2}, {3, 800, 1}, {6, 800, 2}, {2, 200, 2},
    };
    for (const Case& c : cases) {
        const auto layout = LayoutTiles(std::vector<QSize>(static_cast<std::size_t>(c.tiles), QSize(240, 128)), c.width, 0);
        EXPECT_EQ(layout.rows, c.rows) << c.tiles << " tiles in " << c.width;
        EXPECT_EQ(layout.contentHeight, 138 * c.rows) << c.tiles << " tiles in " << c.width;
    }
}

TEST(SymbolBoard, Reordering)
{
    // One vector runs through all the steps, so each expected order is the starting point of the
    // next call. The two refused swaps must leave it untouched.
    std::vector<QString> order{"A", "B", "C", "D"};
    EXPECT_TRUE(SwapKeys(order, "A", "C"));
    EXPECT_EQ(order, (std::vector<QString>{"C", "B", "A", "D"}));
    EXPECT_FALSE(SwapKeys(order, "A", "A"));
    EXPECT_FALSE(SwapKeys(order, "A", "Z"));
    EXPECT_TRUE(MoveKeyBefore(order, "D", "B"));
    EXPECT_EQ(order, (std::vector<QString>{"C", "D", "B", "A"}));
    // takes the target's place: after it when it stood before it
    EXPECT_TRUE(PlaceKeyAt(order, "C", "B", false));
    EXPECT_EQ(order, (std::vector<QString>{"D", "B", "C", "A"}));
    // ... before it otherwise
    EXPECT_TRUE(PlaceKeyAt(order, "A", "B", false));
    EXPECT_EQ(order, (std::vector<QString>{"D", "A", "B", "C"}));
    // a floating tile dragged onto a target goes just before it
    EXPECT_TRUE(PlaceKeyAt(order, "D", "C", true));
    EXPECT_EQ(order, (std::vector<QString>{"A", "B", "D", "C"}));
}

TEST(SymbolBoard, DataIgnoresUnknownKeys)
{
    SymbolBoardData data;
    EXPECT_TRUE(data.add("EUR/USD"));
    EXPECT_FALSE(data.add("EUR/USD"));
    // An unknown key is refused with -1 and creates no entry. The same holds after remove(), so a
    // late quote cannot bring a deleted contract back.
    EXPECT_EQ(data.receive("GBP/USD", FID_BID, "1.5"), -1);
    EXPECT_EQ(data.receive("EUR/USD", FID_BID, "1.5"), 0);
    EXPECT_EQ(data.tick(), std::vector<QString>{"EUR/USD"});
    EXPECT_TRUE(data.remove("EUR/USD"));
    EXPECT_EQ(data.receive("EUR/USD", FID_BID, "1.6"), -1);
    EXPECT_FALSE(data.snapshot("EUR/USD").has_value());
}
