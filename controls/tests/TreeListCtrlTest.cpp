/*
 * Exercises the tree list through simulated mouse input and grabbed pixels as well as direct
 * calls. A fixture builds the same small tree for each test: one expanded group with three child
 * rows under columns ending at x 100, 180 and 260, the numbers that the click, hit-test and pixel
 * positions rely on. Tests then drive the inner tree's viewport and read the result back through
 * the outer control. Two coordinate systems are in play, the viewport's and the outer control's,
 * which also counts the header height. A QApplication must exist before a test runs, because the
 * fixture creates widgets.
 */
#include "GlentaCtrl/GlentaTreeListCtrl.h"

#include "ColourAssert.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace glenta;

namespace {

// Passed to colourNear when a cell's fill is sampled from a grabbed image; the search for text
// pixels uses a looser 8.
constexpr int kBlendTolerance = 3;

class TreeListTest : public ::testing::Test {
protected:
    // The group is expanded and the widget shown before events are processed, so the rows are laid
    // out and GetItemRect gives usable positions when a test body starts. Changing a column width
    // here shifts the boundaries that the tests hard-code.
    void SetUp() override
    {
        tree = std::make_unique<CGlentaTreeListCtrl>();
        tree->resize(600, 300);
        tree->InsertColumn(0, QStringLiteral("Order"), 0, 100);
        tree->InsertColumn(1, QStringLiteral("Account"), 0, 80);
        tree->InsertColumn(2, QStringLiteral("Amount"), 0, 80);
        group = tree->InsertItem(QStringLiteral(" "));
        const char* amounts[] = {"950", "1,200", "80"};
        for (int i = 0; i < 3; ++i) {
            const HTREEITEM child = tree->InsertItem(QString::number(i + 1), group);
            tree->SetItemText(child, 1, QStringLiteral("AC") + QString::number(i));
            tree->SetItemText(child, 2, QString::fromLatin1(amounts[i]));
            children.push_back(child);
        }
        tree->Expand(group, TVE_EXPAND);
        tree->show();
        QApplication::processEvents();
    }

    // A point in the tree list's client coordinates on a visible row.
    QPoint rowPoint(HTREEITEM item, int x) const
    {
        // The row rectangle is relative to the inner tree, while HitTest on the outer control
        // counts from above the header, so the header height is added to y only.
        const QRect row = tree->GetTreeCtrl().GetItemRect(item);
        return QPoint(x, tree->headerHeight() + row.center().y());
    }
    // Reads column 2 in the order the tree holds the children now, so a sort shows up here.
    QStringList amounts()
    {
        QStringList out;
        for (HTREEITEM child : tree->GetTreeCtrl().GetChildren(group))
            out << tree->GetItemText(child, 2);
        return out;
    }
    // Clicks in the inner viewport's coordinates, so unlike rowPoint it adds no header height.
    void pressOn(HTREEITEM item, int x)
    {
        QWidget* vp = tree->GetTreeCtrl().viewport();
        const QRect row = tree->GetTreeCtrl().GetItemRect(item);
        QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(x, row.center().y()));
    }

    std::unique_ptr<CGlentaTreeListCtrl> tree;
    HTREEITEM group = 0;
    // Handles in insertion order; sorting the tree does not reorder this list, so children[0]
    // stays the row with 950.
    std::vector<HTREEITEM> children;
};

} // namespace

TEST_F(TreeListTest, ItemTextsAndItemData)
{
    // The tree's own item text is the text of every column, each ended by a tab. An empty cell
    // still adds its tab, which is why the group below reads as a space, two tabs, x and a tab.
    EXPECT_EQ(tree->GetTreeCtrl().GetItemText(children[0]), "1\tAC0\t950\t");
    tree->SetItemText(group, 2, QStringLiteral("x"));
    EXPECT_EQ(tree->GetTreeCtrl().GetItemText(group), " \t\tx\t");
    // A column past the last one reads as empty text.
    EXPECT_EQ(tree->GetItemText(children[1], 5), "");
    // Item data that was never set is the item's own handle.
    EXPECT_EQ(tree->GetTreeCtrl().GetItemData(children[1]), static_cast<qint64>(children[1]));
}

TEST_F(TreeListTest, HitTestOnColumnBoundaryReportsLeftColumn)
{
    struct Case {
        int x;
        // -1 stands for a point right of the last column. The row's item is still returned there,
        // so a caller must check the column before using it as an index.
        int column;
    } cases[] = {{180, 1}, {181, 2}, {100, 0}, {150, 1}, {260, 2}, {261, -1}, {400, -1}};
    for (const Case& c : cases) {
        _CTVHITTESTINFO info;
        info.pt = rowPoint(children[0], c.x);
        EXPECT_EQ(tree->HitTest(&info), children[0]) << c.x;
        EXPECT_EQ(info.iSubItem, c.column) << c.x;
        if (c.column >= 0) {
            EXPECT_EQ(info.flags, TVHT_ONITEMLABEL) << c.x;
        }
    }
    _CTVHITTESTINFO indent;
    // x 2 lies in the child's indentation: it counts as column 0, but the flag tells it apart from
    // the label.
    indent.pt = rowPoint(children[0], 2);
    EXPECT_EQ(tree->HitTest(&indent), children[0]);
    EXPECT_EQ(indent.iSubItem, 0);
    EXPECT_EQ(indent.flags, TVHT_ONITEMINDENT);
    _CTVHITTESTINFO below;
    below.pt = QPoint(150, tree->headerHeight() + 250);
    EXPECT_EQ(tree->HitTest(&below), 0u);
}

TEST_F(TreeListTest, GroupClickSortsChildrenDescendingThenAscending)
{
    pressOn(group, 220); // column 2
    // The order is numeric with the comma ignored: 1200, 950, 80. Compared as text, descending
    // order would be 950, 80, 1,200.
    EXPECT_EQ(amounts(), (QStringList{"1,200", "950", "80"}));
    pressOn(group, 220);
    EXPECT_EQ(amounts(), (QStringList{"80", "950", "1,200"}));
    // Fetched again after the sort: the first child is now the row with 80, which was inserted
    // last.
    const HTREEITEM first = tree->GetTreeCtrl().GetChildren(group)[0];
    pressOn(first, 220); // a child row sorts nothing
    EXPECT_EQ(tree->GetTreeCtrl().GetSelectedItem(), first);
    EXPECT_EQ(amounts(), (QStringList{"80", "950", "1,200"}));
}

TEST_F(TreeListTest, ButtonCellHoverPressAndLeave)
{
    tree->CreateFunsionItem(children[0], 2, FunsionButton);
    tree->CreateFunsionRow(children[1], FunsionBlue);
    QWidget* vp = tree->GetTreeCtrl().viewport();
    const QRect row0 = tree->GetTreeCtrl().GetItemRect(children[0]);
    QTest::mouseMove(vp, QPoint(220, row0.center().y()));
    EXPECT_EQ(tree->GetFunsionItemState(children[0], 2), FunsionHover);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(220, row0.center().y()));
    EXPECT_EQ(tree->GetFunsionItemState(children[0], 2), FunsionPressed);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(220, row0.center().y()));
    // The pointer is still over the button after the release, so the cell returns to hover and not
    // to its resting state.
    EXPECT_EQ(tree->GetFunsionItemState(children[0], 2), FunsionHover);
    const QRect row1 = tree->GetTreeCtrl().GetItemRect(children[1]);
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(220, row1.center().y()));
    // The click on another row ends the hover of the button cell, while the blue cell that was
    // clicked keeps its mark.
    EXPECT_EQ(tree->GetFunsionItemState(children[0], 2), FunsionButton);
    EXPECT_EQ(tree->GetFunsionItemState(children[1], 2), FunsionBlue);
    // Setting hover on a fixed mark leaves it unchanged.
    tree->SetFunsionItemState(children[1], 2, FunsionHover);
    EXPECT_EQ(tree->GetFunsionItemState(children[1], 2), FunsionBlue);

    QTest::mouseMove(vp, QPoint(224, row0.center().y()));
    EXPECT_EQ(tree->GetFunsionItemState(children[0], 2), FunsionHover);
    QEvent leave(QEvent::Leave);
    // sendEvent delivers synchronously, so the state can be checked on the next line.
    QApplication::sendEvent(&tree->GetTreeCtrl(), &leave);
    EXPECT_EQ(tree->GetFunsionItemState(children[0], 2), FunsionButton);
}

TEST_F(TreeListTest, ClickAndDoubleClickNotifyOwner)
{
    QSignalSpy clicks(tree.get(), &CGlentaTreeListCtrl::clicked);
    QSignalSpy doubles(tree.get(), &CGlentaTreeListCtrl::doubleClicked);
    pressOn(children[2], 150);
    // Stops the test here when no signal came, because reading the first entry of an empty spy
    // would be out of range.
    ASSERT_EQ(clicks.count(), 1);
    _CTVHITTESTINFO info;
    // The signal's point goes into HitTest unconverted, so it must be in the outer control's
    // coordinates, header included.
    info.pt = clicks.at(0).at(0).toPoint();
    EXPECT_EQ(tree->HitTest(&info), children[2]);
    EXPECT_EQ(info.iSubItem, 1);
    const QRect row = tree->GetTreeCtrl().GetItemRect(children[2]);
    QTest::mouseDClick(tree->GetTreeCtrl().viewport(), Qt::LeftButton, {}, QPoint(150, row.center().y()));
    EXPECT_EQ(doubles.count(), 1);
}

TEST_F(TreeListTest, DeletingAParentForgetsDescendantStates)
{
    // Empty refers to cell states, not rows: the tree already holds four items here.
    EXPECT_TRUE(tree->IsListEmpty());
    tree->CreateFunsionRow(group, FunsionPlain);
    for (HTREEITEM child : children)
        tree->CreateFunsionRow(child, FunsionRed);
    EXPECT_FALSE(tree->IsListEmpty());
    EXPECT_EQ(tree->IsFunsionItem(children[1], 2), 1);
    tree->DeleteItem(group);
    EXPECT_TRUE(tree->IsListEmpty());
    // The deleted child's handle is used only as a lookup key; its state must go with the parent
    // although only the group was deleted.
    EXPECT_EQ(tree->IsFunsionItem(children[1], 2), 0);
    EXPECT_FALSE(tree->GetTreeCtrl().model().contains(children[1]));
}

// The fixed blue and red marks (the order panes' BUY and SELL) keep their colours in a
// selected row, button cells keep their look, and cells without a state show the selection.
TEST_F(TreeListTest, SelectedRowColours)
{
    struct Case {
        int state;
        QColor top;
    };
    const Case cases[] = {{FunsionBlue, QColor(214, 238, 251)}, {FunsionRed, QColor(253, 221, 238)}};
    for (const Case& c : cases) {
        // Each case has its own row. The blue row stays selected after its pass, so sharing it
        // would make the red case's unselected sample a selected one.
        const HTREEITEM item = children[static_cast<std::size_t>(c.state == FunsionBlue ? 0 : 1)];
        tree->CreateFunsionItem(item, 2, c.state);
        tree->CreateFunsionItem(item, 1, FunsionButton);
        // Colours are sampled on the row's first pixel line, at x 190 for column 2 and x 110 for
        // column 1.
        const int top = tree->GetTreeCtrl().GetItemRect(item).top();
        for (bool selected : {false, true}) {
            if (selected)
                tree->GetTreeCtrl().SelectItem(item);
            const QImage image = tree->GetTreeCtrl().viewport()->grab().toImage();
            EXPECT_TRUE(colourNear(image.pixelColor(190, top), c.top, kBlendTolerance)) << c.state << " selected " << selected;
            EXPECT_TRUE(colourNear(image.pixelColor(110, top), QColor(254, 254, 254), kBlendTolerance)) << c.state << " selected " << selected;
        }
        EXPECT_EQ(tree->GetFunsionItemState(item, 2), c.state);
    }
    // A row with states whose cell has none: the selection gradient.
    tree->CreateFunsionItem(children[2], 1, FunsionButton);
    tree->GetTreeCtrl().SelectItem(children[2]);
    const QImage image = tree->GetTreeCtrl().viewport()->grab().toImage();
    EXPECT_TRUE(colourNear(image.pixelColor(190, tree->GetTreeCtrl().GetItemRect(children[2]).top()), QColor(255, 238, 221), kBlendTolerance));
}

// A dark visual style gives near-white text; on the tree's light background, the light
// selection and the pink and blue marks the text must still read, and the style's own
// text colour is kept where it does.
TEST_F(TreeListTest, TextReadsOnEveryFillInLightAndDarkStyles)
{
    tree->CreateFunsionItem(children[0], 2, FunsionRed);
    tree->CreateFunsionItem(children[1], 2, FunsionBlue);
    // The button is in column 1, so this row's amount cell has no state and shows the plain
    // background when unselected.
    tree->CreateFunsionItem(children[2], 1, FunsionButton);
    struct Style {
        const char* name;
        QColor text, background;
    };
    const Style styles[] = {{"dark text on light", QColor(21, 38, 66), QColor(201, 210, 226)},
                            {"near-white text on light", QColor(235, 235, 235), QColor(201, 210, 226)},
                            {"near-white text on dark", QColor(235, 235, 235), QColor(44, 45, 48)}};
    for (const Style& style : styles) {
        QPalette palette = tree->GetTreeCtrl().palette();
        palette.setColor(QPalette::Text, style.text);
        tree->GetTreeCtrl().setPalette(palette);
        tree->SetBkColor(style.background);
        for (bool selected : {false, true}) {
            // Handle 0 clears the selection left by the previous style's selected pass.
            tree->GetTreeCtrl().SelectItem(selected ? children[0] : 0);
            const QImage image = tree->GetTreeCtrl().viewport()->grab().toImage();
            for (HTREEITEM child : children) {
                const QRect row = tree->GetTreeCtrl().GetItemRect(child);
                // Column 1 (100..180) and column 2 (180..260), inside their edges.
                for (const QRect cell : {QRect(101, row.top() + 1, 77, row.height() - 3),
                                         QRect(181, row.top() + 1, 77, row.height() - 3)}) {
                    // The fill is read from the image, at x 102 or 182, because it differs with
                    // the mark, the selection and the style.
                    const QColor fill = image.pixelColor(cell.left() + 1, cell.center().y());
                    EXPECT_GE(strongestContrast(image, cell, fill), 3.0)
                        << style.name << " selected " << selected << " row " << row.top() << " x " << cell.left();
                }
            }
        }
        // Where the style's colour reads, it is the one drawn.
        if (glenta::ContrastRatio(style.text, style.background) >= 3.0) {
            // Near-white on the light background is too close in brightness to reach 3, so that
            // style skips this part. With no selection, the stateless amount cell puts the text
            // directly on the style's background, the pair just compared.
            tree->GetTreeCtrl().SelectItem(0);
            const QImage image = tree->GetTreeCtrl().viewport()->grab().toImage();
            const QRect row = tree->GetTreeCtrl().GetItemRect(children[2]);
            const QRect amount(181, row.top() + 1, 77, row.height() - 3);
            bool found = false;
            for (int y = amount.top(); y <= amount.bottom() && !found; ++y)
                for (int x = amount.left(); x <= amount.right() && !found; ++x)
                    found = colourNear(image.pixelColor(x, y), style.text, 8);
            EXPECT_TRUE(found) << style.name;
        }
    }
}

TEST_F(TreeListTest, SidewaysScrollMovesHeaderAndTreeTogether)
{
    tree->resize(200, 300);
    QApplication::processEvents();
    // 100 + 80 + 80 = 260, which is 60 more than the new width and leaves room to scroll by 40.
    EXPECT_EQ(tree->contentWidth(), 260);
    tree->horizontalScrollBar()->setValue(40);
    QApplication::processEvents();
    EXPECT_EQ(tree->GetHeaderCtrl()->x(), -tree->scrollPosition());
    EXPECT_EQ(tree->GetTreeCtrl().x(), -tree->scrollPosition());
    // Without this, the two position checks would also pass if nothing had scrolled, with every
    // value 0.
    EXPECT_GT(tree->scrollPosition(), 0);
}
