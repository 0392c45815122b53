/*
 * Checks the column text helpers, the item tree and the table of cell states without a widget.
 * Insert returns a handle that later calls use as parent, while the cell table takes plain numbers
 * as items and needs no tree. Its updateFocus gets one mouse message at a time and remembers the
 * item between calls, so the order of those calls matters.
 */
#include "GlentaCtrl/ColumnTreeModel.h"

#include <gtest/gtest.h>

using namespace glenta;

TEST(ColumnTreeModel, ColumnTexts)
{
    const QString text = QStringLiteral("a\tb\t");
    EXPECT_EQ(ColumnText(text, 0), "a");
    EXPECT_EQ(ColumnText(text, 1), "b");
    EXPECT_EQ(ColumnText(text, 2), "");
    EXPECT_EQ(ColumnText(text, -1), "");
    EXPECT_EQ(ReplaceColumnText(text, 2, QStringLiteral("x"), 3), "a\tb\tx\t");
    // A tab ends each column, and missing columns are filled up to the given count: one column
    // with a count of 3 becomes "z" and three tabs.
    EXPECT_EQ(ReplaceColumnText(QStringLiteral("a\t"), 0, QStringLiteral("z"), 3), "z\t\t\t");
    EXPECT_EQ(ReplaceColumnText(QString(), 1, QStringLiteral("y"), 2), "\ty\t");
}

TEST(ColumnTreeModel, RemoveReturnsTheSubtree)
{
    ColumnTreeModel model;
    const auto group = model.insert(QStringLiteral("g"));
    const auto a = model.insert(QStringLiteral("a"), group);
    const auto a1 = model.insert(QStringLiteral("a1"), a);
    const auto other = model.insert(QStringLiteral("o"));
    auto removed = model.remove(group);
    // Sorting makes the check independent of the order in which remove reports the items. The
    // expected list is in order of insertion, so it relies on handles that grow with each insert.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<HTREEITEM>{group, a, a1}));
    EXPECT_FALSE(model.contains(a1));
    EXPECT_EQ(model.children(TVI_ROOT), std::vector<HTREEITEM>{other});
}

TEST(ColumnTreeModel, InsertOrderAndVisibleRows)
{
    ColumnTreeModel model;
    const auto g1 = model.insert(QStringLiteral("g1"));
    const auto g0 = model.insert(QStringLiteral("g0"), TVI_ROOT, TVI_FIRST);
    const auto c = model.insert(QStringLiteral("c"), g1);
    EXPECT_EQ(model.children(TVI_ROOT), (std::vector<HTREEITEM>{g0, g1}));
    // The child c does not count while g1 is collapsed. Once g1 is open the rows are g0, g1, c.
    EXPECT_EQ(model.visibleRows().size(), 2u);
    model.setExpanded(g1, true);
    const auto rows = model.visibleRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].item, c);
    EXPECT_EQ(rows[2].depth, 1);
    EXPECT_EQ(model.insert(QStringLiteral("x"), 9999), 0u); // unknown parent
}

TEST(FunsionCellTable, FixedStatesNeverChange)
{
    FunsionCellTable cells;
    cells.createRow(1, FunsionBlue, 3);
    cells.createItem(1, 1, FunsionButton);
    EXPECT_FALSE(cells.setState(1, 0, FunsionHover));
    EXPECT_TRUE(cells.setState(1, 1, FunsionPressed));
    EXPECT_FALSE(cells.setState(1, 5, FunsionHover)); // missing cell not added
    EXPECT_FALSE(cells.isFunsion(1, 5));
    for (auto message : {MouseMessage::Move, MouseMessage::Press, MouseMessage::Release})
        cells.updateFocus(1, 0, message);
    EXPECT_EQ(cells.state(1, 0), FunsionBlue);
}

TEST(FunsionCellTable, ButtonHoverPressLeave)
{
    FunsionCellTable cells;
    cells.createItem(1, 2, FunsionButton);
    cells.createItem(1, 3, FunsionButton);
    EXPECT_EQ(cells.updateFocus(1, 2, MouseMessage::Move).redraw.size(), 1u);
    EXPECT_EQ(cells.state(1, 2), FunsionHover);
    cells.updateFocus(1, 2, MouseMessage::Press);
    EXPECT_EQ(cells.state(1, 2), FunsionPressed);
    cells.updateFocus(1, 2, MouseMessage::Release);
    EXPECT_EQ(cells.state(1, 2), FunsionHover);
    cells.updateFocus(1, 3, MouseMessage::Move); // leaves for the next cell
    EXPECT_EQ(cells.state(1, 2), FunsionButton);
    EXPECT_EQ(cells.state(1, 3), FunsionHover);
    // Item 0 with column -1 stands for no cell, and the button left behind loses its hover look.
    cells.updateFocus(0, -1, MouseMessage::Move);
    EXPECT_EQ(cells.state(1, 3), FunsionButton);
}

TEST(FunsionCellTable, PressOnNothingClearsSelection)
{
    FunsionCellTable cells;
    cells.updateFocus(5, 0, MouseMessage::Press);
    // Item 5 is remembered although it has no cells. This press hands it back for redrawing and
    // forgets it, so the next press has nothing to clear.
    const auto result = cells.updateFocus(0, -1, MouseMessage::Press);
    EXPECT_TRUE(result.clearSelection);
    EXPECT_EQ(result.redraw, std::vector<HTREEITEM>{5});
    EXPECT_FALSE(cells.updateFocus(0, -1, MouseMessage::Press).clearSelection);
}
