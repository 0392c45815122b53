/*
 * Checks the state table of cells without a window or a real clock. The table gets its timer host
 * by reference, and the host used here only records starts and stops, so a test plays the timer's
 * part by calling expire itself. A cell has to be entered with create before set or hover can act
 * on it. After that find shows its state, previous state and picture, while the host's map shows
 * which timer would be running.
 */
#include "GlentaCtrl/CellStateTable.h"

#include <gtest/gtest.h>

#include <map>

using namespace glenta;

namespace {

// Holds one entry per cell, so a second start replaces the time of the first. An entry leaves the
// map only through stopCellTimer, which is how a test sees that the table itself stopped a timer.
class FakeTimers : public ICellTimerHost {
public:
    void startCellTimer(CellKey key, int ms) override
    {
        running[key] = ms;
        ++starts;
    }
    void stopCellTimer(CellKey key) override { running.erase(key); }
    std::map<CellKey, int> running;
    int starts = 0;
};

struct CellStateTableTest : ::testing::Test {
    FakeTimers timers;
    CellStateTable table{timers};
    const CellKey cell{7, 1};
};

} // namespace

TEST_F(CellStateTableTest, SetGlentaItemTable)
{
    // The steps share one entry, so each begins where the last one ended. Without keep, previous
    // is left alone: step two goes from 3 to 1 and previous stays 0. With keep it takes the old
    // state, 1 in step four and 2 in step five.
    struct Step {
        int state, bitmap, ms;
        bool start, keep;
        int result, expectState, expectPrevious, expectBitmap, expectTimer; // timer ms or 0
    } steps[] = {
        // first quote: button look, no timer
        {3, 0, 3000, false, false, 0, 3, 0, 0, 0},
        // fall flash with the arrow for 3000 ms
        {1, 311, 3000, true, false, 0, 1, 0, 311, 3000},
        // the same state again: -1, nothing restarted
        {1, 312, 500, true, true, -1, 1, 0, 311, 3000},
        // rise flash keeping the previous state
        {2, 312, 1000, true, true, 0, 2, 1, 312, 1000},
        // bitmap 0 keeps the picture
        {6, 0, 0, false, true, 0, 6, 2, 312, 1000},
    };
    ASSERT_TRUE(table.create(cell, 0));
    for (const Step& s : steps) {
        const int startsBefore = timers.starts;
        EXPECT_EQ(table.set(cell, s.state, s.bitmap, s.ms, s.start, s.keep), s.result);
        const CellState* c = table.find(cell);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->state, s.expectState);
        EXPECT_EQ(c->previous, s.expectPrevious);
        EXPECT_EQ(c->bitmap, s.expectBitmap);
        // The count comes first because indexing a map adds a missing key, which would leave an
        // entry of 0 ms behind.
        EXPECT_EQ(timers.running.count(cell) ? timers.running[cell] : 0, s.expectTimer);
        if (s.result == -1) {
            EXPECT_EQ(timers.starts, startsBefore);
        }
    }
}

TEST_F(CellStateTableTest, UnregisteredCellIsIgnored)
{
    // An unknown cell also gives 0, so that result alone does not prove that anything was changed.
    EXPECT_EQ(table.set(cell, 1, 311, 3000, true, false), 0);
    EXPECT_EQ(table.find(cell), nullptr);
    EXPECT_TRUE(timers.running.empty());
    EXPECT_FALSE(table.hover(cell));
}

TEST_F(CellStateTableTest, CreateKeepsAnExistingEntry)
{
    table.create(cell, 3);
    table.set(cell, 1, 311, 3000, true, false);
    EXPECT_FALSE(table.create(cell, 0));
    EXPECT_EQ(table.find(cell)->state, 1);
}

TEST_F(CellStateTableTest, TimerExpiryTable)
{
    // States 1 and 2 end as 3 and lose their picture, while 6 and 7 end as 0 and keep it. State 4
    // holds as long as the mouse is over the cell, and otherwise gives way to the previous state,
    // here 2.
    struct Case {
        int state;
        bool over;
        bool stops;
        int after;
        int bitmapAfter;
    } cases[] = {
        {1, false, true, 3, -1}, {2, false, true, 3, -1}, {6, false, true, 0, 311},
        {7, false, true, 0, 311}, {3, false, true, 3, 311}, {5, false, true, 5, 311},
        {4, true, false, 4, 311}, {4, false, true, 2, 311},
    };
    for (const Case& c : cases) {
        // Create keeps an existing entry, so without the clear a case would start from the state
        // its predecessor left.
        table.clear();
        table.create(cell, 2); // previous becomes 2 below
        table.set(cell, c.state, 311, 100, true, true);
        EXPECT_EQ(table.expire(cell, c.over), c.stops) << c.state;
        EXPECT_EQ(table.find(cell)->state, c.after) << c.state;
        EXPECT_EQ(table.find(cell)->bitmap, c.bitmapAfter) << c.state;
        EXPECT_EQ(timers.running.count(cell) == 0, c.stops) << c.state;
    }
}

TEST_F(CellStateTableTest, HoverOverAFlashReturnsToTheFlash)
{
    table.create(cell, 3);
    table.set(cell, 1, 311, 3000, true, false);
    EXPECT_TRUE(table.hover(cell));
    EXPECT_EQ(table.find(cell)->state, 4);
    EXPECT_EQ(table.find(cell)->previous, 1);
    EXPECT_EQ(timers.running[cell], 150); // the hover timer replaced the flash timer
    EXPECT_FALSE(table.hover(cell));      // moving on the same cell changes nothing
    EXPECT_FALSE(table.expire(cell, true));
    EXPECT_TRUE(table.expire(cell, false));
    EXPECT_EQ(table.find(cell)->state, 1);
    EXPECT_TRUE(timers.running.empty()); // it now keeps the flash until its next change
}

TEST_F(CellStateTableTest, HoverOnPressedCellKeepsPrevious)
{
    table.create(cell, 6);
    table.hover(cell);
    table.press(cell);
    EXPECT_EQ(table.find(cell)->state, 5);
    table.set(cell, 1, 0, 0, false, false);
    table.set(cell, 5, 0, 0, false, false);
    // Hover coming from state 5 does not record it, so previous is still the 6 taken by the first
    // hover.
    EXPECT_TRUE(table.hover(cell));
    EXPECT_EQ(table.find(cell)->previous, 6);
}

TEST_F(CellStateTableTest, ClickSetsButtonWithTimer)
{
    table.create(cell, 6);
    EXPECT_TRUE(table.click(cell));
    EXPECT_EQ(table.find(cell)->state, 3);
    EXPECT_EQ(timers.running[cell], 3000);
    EXPECT_FALSE(table.click(cell));
    EXPECT_TRUE(table.release(cell));
    EXPECT_EQ(table.find(cell)->state, 4);
}

TEST_F(CellStateTableTest, RemoveRowStopsItsTimers)
{
    table.create({1, 1}, 3);
    table.create({1, 2}, 3);
    table.create({2, 1}, 3);
    table.set({1, 1}, 1, 311, 3000, true, false);
    table.set({2, 1}, 2, 312, 3000, true, false);
    table.removeRow(1);
    EXPECT_EQ(table.find({1, 1}), nullptr);
    EXPECT_EQ(table.find({1, 2}), nullptr);
    EXPECT_NE(table.find({2, 1}), nullptr);
    EXPECT_EQ(timers.running.size(), 1u);
    EXPECT_EQ(timers.running.count(CellKey{2, 1}), 1u);
}
