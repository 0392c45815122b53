/*
 * Drives a real list widget through its own calls and simulated mouse and key input, then reads
 * back texts, cell states, timers, editors and painted pixels. The fixture builds a fresh list of
 * three rows and three columns for each test. Only column 1 gets state entries, so a test that
 * needs a state elsewhere creates the entry first. The states follow the rules checked in
 * CellStateTableTest.cpp, but the timers here are real, so tests that wait for one to end keep the
 * event loop running meanwhile.
 */
#include "GlentaCtrl/GlentaFonts.h"
#include "GlentaCtrl/GlentaListCtrl.h"
#include "GlentaCtrl/GlentaMessages.h"
#include "GlentaCtrl/GlentaPictures.h"

#include "ColourAssert.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace glenta;

namespace {

// Gradients are compared with a small tolerance for their rounding.
constexpr int kGradientTolerance = 6;

class ListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list = std::make_unique<CGlentaListCtrl>();
        list->resize(500, 300);
        list->InsertColumn(0, QStringLiteral("Contract"), LVCFMT_LEFT, 100);
        list->InsertColumn(1, QStringLiteral("Bid Price"), LVCFMT_RIGHT, 100);
        list->InsertColumn(2, QStringLiteral("Offer Price"), LVCFMT_RIGHT, 100);
        const char* keys[] = {"EUR/USD", "GBP/USD", "XAU/USD"};
        const char* bids[] = {"1.23456", "999", "1,000"};
        for (int i = 0; i < 3; ++i) {
            list->InsertItem(i, QString::fromLatin1(keys[i]));
            list->SetItemText(i, 1, QString::fromLatin1(bids[i]));
            list->CreateButtonItem(i, 1, 3);
        }
        // Showing the list and handling the pending events settles the layout before a test asks
        // for cell rectangles or sends mouse input.
        list->show();
        QApplication::processEvents();
    }
    void TearDown() override { list.reset(); }

    // Cell rectangles are in viewport coordinates. Mouse events go to the viewport and images are
    // grabbed from it, so neither needs an offset for the header.
    QPoint cellCentre(int row, int column) const { return list->GetSubItemRect(row, column).center(); }
    QImage grab() const { return list->viewport()->grab().toImage(); }

    std::unique_ptr<CGlentaListCtrl> list;
};

} // namespace

TEST_F(ListCtrlTest, SetGlentaItemStartsAndKeepsTimers)
{
    EXPECT_EQ(list->SetGlentaItem(0, 1, 1, IDB_FALL_ARROW, 3000, true, false), 0);
    EXPECT_EQ(list->CellTimerInterval(0, 1), 3000);
    EXPECT_EQ(list->SetGlentaItem(0, 1, 1, IDB_FALL_ARROW, 500, true, false), -1);
    EXPECT_EQ(list->CellTimerInterval(0, 1), 3000);
    EXPECT_EQ(list->SetGlentaItem(0, 0, 1, 0, 3000, true, false), 0); // no entry: ignored
    EXPECT_FALSE(list->GetGlentaItem(0, 0).has_value());
    EXPECT_FALSE(list->IsCellTimerRunning(0, 0));
}

TEST_F(ListCtrlTest, FlashEndsAsButtonWithoutPicture)
{
    list->SetGlentaItem(1, 1, 1, IDB_FALL_ARROW, 20, true, false);
    list->CreateButtonItem(2, 2, 0);
    list->SetGlentaItem(2, 2, 7, 0, 20, true, false);
    // The timers fire only while events are handled, so the condition is tried again and again
    // with the event loop running. Cell (1, 1) goes from 1 to 3 and cell (2, 2) from 7 to 0.
    QTRY_VERIFY_WITH_TIMEOUT(!list->IsCellTimerRunning(1, 1) && !list->IsCellTimerRunning(2, 2), 2000);
    EXPECT_EQ(list->GetGlentaItem(1, 1)->state, 3);
    EXPECT_EQ(list->GetGlentaItem(1, 1)->bitmap, -1);
    EXPECT_EQ(list->GetGlentaItem(2, 2)->state, 0);
}

TEST_F(ListCtrlTest, HoverOverFlashingCellAndLeave)
{
    list->SetGlentaItem(0, 1, 1, IDB_FALL_ARROW, 3000, true, false);
    QTest::mouseMove(list->viewport(), cellCentre(0, 1));
    EXPECT_EQ(list->GetGlentaItem(0, 1)->state, 4);
    EXPECT_EQ(list->GetGlentaItem(0, 1)->previous, 1);
    EXPECT_EQ(list->CellTimerInterval(0, 1), 150);
    QTest::mouseMove(list->viewport(), cellCentre(2, 0)); // away from the cell
    // The hover timer of 150 ms has taken the place of the 3000 ms flash timer. When it ends with
    // the mouse elsewhere, the cell gets its previous state 1 back and no timer is left.
    QTRY_VERIFY_WITH_TIMEOUT(!list->IsCellTimerRunning(0, 1), 2000);
    EXPECT_EQ(list->GetGlentaItem(0, 1)->state, 1);
}

TEST_F(ListCtrlTest, ClickOnTextStateCellTurnsButtonAndNotifiesOwner)
{
    list->CreateButtonItem(1, 2, 0);
    list->SetGlentaItem(1, 2, 6, 0, 0, false, false);
    QSignalSpy clicks(list.get(), &CGlentaListCtrl::itemClicked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(1, 2));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 2);
    // click: 3 with a 3000 ms timer; the release then shows the hover look
    EXPECT_EQ(list->CellTimerInterval(1, 2), 3000);
    EXPECT_EQ(list->GetGlentaItem(1, 2)->state, 4);
    EXPECT_TRUE(list->IsSelected(1));
}

TEST_F(ListCtrlTest, PressShowsPressedLook)
{
    // Press and release are sent apart because a whole click would show only the final 4. This
    // cell is in state 3 and turns 5 when pressed, whereas the cell in state 6 of the test above
    // takes the click with its 3000 ms timer.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
    EXPECT_EQ(list->GetGlentaItem(0, 1)->state, 5);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
    EXPECT_EQ(list->GetGlentaItem(0, 1)->state, 4);
}

TEST_F(ListCtrlTest, StatesAndTimersMoveWithTheirRows)
{
    list->SetGlentaItem(2, 1, 2, IDB_RISE_ARROW, 3000, true, false); // XAU/USD "1,000"
    list->SortItems(1, true); // 1.23456, 999, 1,000
    EXPECT_EQ(list->GetItemText(2, 0), "XAU/USD");
    // The ascending sort leaves XAU/USD in row 2, where it began. Only this descending one moves
    // it, to row 0, and shows whether state and timer go along.
    list->SortItems(1, false);
    ASSERT_EQ(list->GetItemText(0, 0), "XAU/USD");
    EXPECT_EQ(list->GetGlentaItem(0, 1)->state, 2);
    EXPECT_TRUE(list->IsCellTimerRunning(0, 1));
    EXPECT_EQ(list->GetGlentaItem(2, 1)->state, 3);

    list->InsertItem(0, QStringLiteral("NEW"));
    EXPECT_FALSE(list->GetGlentaItem(0, 1).has_value());
    EXPECT_EQ(list->GetGlentaItem(1, 1)->state, 2);

    // The rows are now NEW, XAU/USD, GBP/USD, EUR/USD. After the delete GBP/USD moves up to row 1
    // with its own state 3, and a timer still found on a row would belong to the deleted one.
    list->DeleteItem(1); // the flashing row goes, with its timer
    EXPECT_EQ(list->GetItemText(1, 0), "GBP/USD");
    EXPECT_EQ(list->GetGlentaItem(1, 1)->state, 3);
    EXPECT_FALSE(list->IsCellTimerRunning(1, 1));
    for (int row = 0; row < list->GetItemCount(); ++row)
        EXPECT_FALSE(list->IsCellTimerRunning(row, 1));
}

TEST_F(ListCtrlTest, HeaderClickSortsNumbersByValue)
{
    // The columns are 100 pixels wide, so x = 150 falls on the header of column 1. Compared as
    // text, "1,000" would come before "1.23456" and "999"; by value it comes last.
    QTest::mouseClick(list->GetHeaderCtrl()->viewport(), Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_EQ(list->GetItemText(0, 1), "1.23456");
    EXPECT_EQ(list->GetItemText(1, 1), "999");
    EXPECT_EQ(list->GetItemText(2, 1), "1,000");
    QTest::mouseClick(list->GetHeaderCtrl()->viewport(), Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_EQ(list->GetItemText(0, 1), "1,000");
    list->SetCanSort(false);
    // With sorting on, this would put EUR/USD and its 1.23456 in row 0.
    list->SortItems(0, true);
    EXPECT_EQ(list->GetItemText(0, 1), "1,000"); // comparison off: order kept
}

TEST_F(ListCtrlTest, RowAndFlashColours)
{
    list->SetGlentaItem(1, 1, 1, 0, 3000, true, false);
    const QImage image = grab();
    const QRect row0 = list->GetSubItemRect(0, 0);
    const QRect row1 = list->GetSubItemRect(1, 0);
    const QRect flash = list->GetSubItemRect(1, 1);
    // Row 0 is even (style 0 colours), row 1 odd; sampled away from text and edges.
    EXPECT_TRUE(colourNear(image.pixelColor(row0.left() + 3, row0.top() + 2), QColor(245, 210, 130), 0));
    EXPECT_TRUE(colourNear(image.pixelColor(row1.left() + 3, row1.top() + 2), QColor(250, 240, 210), 0));
    // The flash is a gradient that darkens downwards: green falls from 221 to 160. Sampling near
    // both ends tells it from a flat or reversed fill.
    EXPECT_TRUE(colourNear(image.pixelColor(flash.left() + 3, flash.top()), QColor(253, 221, 238), kGradientTolerance));
    EXPECT_TRUE(colourNear(image.pixelColor(flash.left() + 3, flash.bottom() - 1), QColor(245, 160, 206), 12));
    // Empty space right of the rows is the list background.
    EXPECT_TRUE(colourNear(image.pixelColor(450, 5), QColor(210, 225, 240), 0));
}

namespace {

// The horizontal and vertical span of the dark pixels of an area.
QRect inkOf(const QImage& image, const QRect& area)
{
    // A null rectangle united with a pixel becomes that pixel, so the first dark pixel starts the
    // span, and an area without one gives an empty result. The light row colours stay out: (245,
    // 210, 130) has a grey value of 209, well above 128.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

// Prices fit a column sized for them: the text is drawn whole (not cut off with an
// ellipsis) and inside its row.
TEST_F(ListCtrlTest, PriceFitsItsColumn)
{
    const QString price = QStringLiteral("-0.00031");
    list->InsertColumn(3, QStringLiteral("Change"), LVCFMT_RIGHT, 80);
    list->SetItemText(0, 3, price);
    const QImage image = grab();
    const QRect cell = list->GetSubItemRect(0, 3);
    const QRect ink = inkOf(image, cell.adjusted(0, 0, -3, -1)); // the cell's edge lines left out
    ASSERT_FALSE(ink.isEmpty());

    // The same text drawn whole in the list's font on the cell's colour.
    QImage whole(200, 40, QImage::Format_RGB32);
    // The reference gets the cell's own background, so that the smoothed edges of the letters
    // blend to similar greys and inkOf counts them alike in both images.
    whole.fill(image.pixelColor(cell.left() + 3, cell.top() + 2));
    {
        // The painter lives in its own block so that it has finished with the image before inkOf
        // reads it.
        QPainter painter(&whole);
        painter.setFont(list->GetFont());
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, 200, 40), Qt::AlignCenter, price);
    }
    const QRect reference = inkOf(whole, whole.rect());
    EXPECT_NEAR(ink.width(), reference.width(), 1) << "drawn " << ink.width() << " of " << reference.width() << " pixels";
    EXPECT_LE(ink.right(), cell.right() - 9); // the right indent of 10 pixels
    EXPECT_GT(ink.top(), cell.top() + 1);
    EXPECT_LT(ink.bottom(), cell.bottom() - 1);
}

TEST_F(ListCtrlTest, HighlightGivesWayToSelection)
{
    list->SetHighLightColor(QColor(255, 128, 128), 2);
    QImage image = grab();
    const QRect cell = list->GetSubItemRect(2, 0);
    EXPECT_TRUE(colourNear(image.pixelColor(cell.left() + 3, cell.top() + 2), QColor(255, 128, 128), 0));
    list->SetSelected(2, true);
    // The highlight is still set at this point, so a new grab shows which of the two colours wins
    // on the same row.
    image = grab();
    EXPECT_TRUE(colourNear(image.pixelColor(cell.left() + 3, cell.top()), QColor(245, 180, 70), kGradientTolerance));
}

TEST_F(ListCtrlTest, CheckBoxTogglesOnPressNearTheLeft)
{
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    const QRect row = list->GetItemRect(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 8, row.center().y()));
    EXPECT_TRUE(list->GetCheck(1));
    // The check box reacts at 8 pixels from the left but not at 40. If this click counted too, the
    // check would be off again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 40, row.center().y()));
    EXPECT_TRUE(list->GetCheck(1));
}

TEST_F(ListCtrlTest, ComboEditorKeepsDigitsAndEnterWrites)
{
    list->InsertComboBoxItem(0, 2, {QStringLiteral("10"), QStringLiteral("20")}, IDB_COMBO_ARROW);
    list->SetItemText(0, 2, QStringLiteral("7"));
    list->ShowCtrlWnd(0, 2);
    CCellComboBox* combo = list->comboEditor();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(list->IsCtrlShowOnItem(0, 2), 1);
    EXPECT_EQ(combo->currentText(), "7"); // no choice begins with it: the text is in the field
    combo->lineEdit()->setFocus();
    // The cursor goes behind the 7 without selecting it, so typing adds to the text instead of
    // replacing it. The letters are dropped, and "a5b" leaves "75".
    combo->lineEdit()->end(false);
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("a5b"));
    EXPECT_EQ(combo->currentText(), "75");
    EXPECT_EQ(list->GetItemText(0, 2), "75"); // every change is written at once
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return); // where the typing goes
    QTRY_VERIFY_WITH_TIMEOUT(list->comboEditor() == nullptr, 2000);
    EXPECT_EQ(list->GetItemText(0, 2), "75");
    EXPECT_EQ(list->IsCtrlShowOnItem(0, 2), 0);
}

TEST_F(ListCtrlTest, ComboEditorSelectsMatchingChoiceAndChoiceWrites)
{
    list->InsertComboBoxItem(1, 2, {QStringLiteral("100"), QStringLiteral("200")}, 0);
    list->SetItemText(1, 2, QStringLiteral("2"));
    list->ShowCtrlWnd(1, 2);
    CCellComboBox* combo = list->comboEditor();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentIndex(), 1);
    // Sending the signal by hand does not move the current index, which stays at 1 for "200". The
    // "100" written to the cell therefore comes from the index 0 that the signal carries.
    emit combo->activated(0);
    QTRY_VERIFY_WITH_TIMEOUT(list->comboEditor() == nullptr, 2000);
    EXPECT_EQ(list->GetItemText(1, 2), "100");
}

TEST_F(ListCtrlTest, ComboCancelWithEmptyFieldWritesZero)
{
    list->InsertComboBoxItem(0, 2, {QStringLiteral("10")}, 0);
    list->SetItemText(0, 2, QStringLiteral("x"));
    list->ShowCtrlWnd(0, 2);
    CCellComboBox* combo = list->comboEditor();
    ASSERT_NE(combo, nullptr);
    combo->setEditText(QString());
    // Closing without a choice still writes: the emptied field becomes "0", and the old "x" does
    // not come back.
    combo->hidePopup(); // the list closes without a choice
    QTRY_VERIFY_WITH_TIMEOUT(list->comboEditor() == nullptr, 2000);
    EXPECT_EQ(list->GetItemText(0, 2), "0");
}

TEST_F(ListCtrlTest, ComboEditorMovesToTheNextClickedComboCell)
{
    list->InsertComboBoxItem(0, 2, {QStringLiteral("10")}, 0);
    list->InsertComboBoxItem(2, 2, {QStringLiteral("30")}, 0);
    list->ShowCtrlWnd(0, 2);
    // One editor serves the whole list, so opening it on row 2 takes it away from row 0.
    list->ShowCtrlWnd(2, 2);
    QApplication::processEvents();
    ASSERT_NE(list->comboEditor(), nullptr);
    EXPECT_EQ(list->comboEditor()->row(), 2);
    EXPECT_EQ(list->IsCtrlShowOnItem(2, 2), 1);
    EXPECT_EQ(list->IsCtrlShowOnItem(0, 2), 0);
    list->verticalScrollBar()->setValue(1); // scrolling closes without writing
    list->CloseCtrlWnd();
    EXPECT_EQ(list->comboEditor(), nullptr);
}

TEST_F(ListCtrlTest, LabelEditWritesOnEnterAndKeepsOnEscape)
{
    EXPECT_FALSE(list->EditLabel(0, 0)); // label editing not allowed
    list->SetEditLabels(true);
    ASSERT_TRUE(list->EditLabel(0, 2));
    CCellEdit* edit = list->labelEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(list->IsCtrlShowOnItem(0, 2), 1);
    edit->setText(QStringLiteral("1.5"));
    // The label editor is gone as soon as the key is handled, so no waiting is needed here, unlike
    // with the combo box.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(list->GetItemText(0, 2), "1.5");
    EXPECT_EQ(list->labelEditor(), nullptr);

    ASSERT_TRUE(list->EditLabel(0, 2));
    list->labelEditor()->setText(QStringLiteral("junk"));
    QTest::keyClick(list->labelEditor(), Qt::Key_Escape);
    EXPECT_EQ(list->GetItemText(0, 2), "1.5");

    // a row inserted above an open editor: the text still lands on the edited row
    ASSERT_TRUE(list->EditLabel(2, 2));
    list->labelEditor()->setText(QStringLiteral("2.5"));
    // Inserting ends the edit and writes its text, as Enter does. XAU/USD moves from row 2 to row
    // 3, so a write to row 2 after the shift would land on GBP/USD.
    list->InsertItem(0, QStringLiteral("NEW"));
    EXPECT_EQ(list->labelEditor(), nullptr);
    EXPECT_EQ(list->GetItemText(3, 0), "XAU/USD");
    EXPECT_EQ(list->GetItemText(3, 2), "2.5");
    EXPECT_EQ(list->GetItemText(0, 2), "");
}

TEST_F(ListCtrlTest, DeleteAllItemsClearsMaps)
{
    list->InsertComboBoxItem(0, 2, {QStringLiteral("10")}, 0);
    list->SetGlentaItem(0, 1, 1, 0, 3000, true, false);
    list->DeleteAllItems();
    // Entries are looked up by row and column. Only with a new row 0 would a state, combo cell or
    // timer left over from the old one show up again.
    list->InsertItem(0, QStringLiteral("A"));
    EXPECT_FALSE(list->GetGlentaItem(0, 1).has_value());
    EXPECT_EQ(list->IsCtrlItem(0, 2), 0);
    EXPECT_FALSE(list->IsCellTimerRunning(0, 1));
}

TEST_F(ListCtrlTest, CreationKinds)
{
    CGlentaListCtrl attached(nullptr, CGlentaListCtrl::Creation::Attached);
    EXPECT_EQ(attached.GetRowHeight(), 20);
    EXPECT_EQ(list->GetFont().pixelSize(), ListFont().pixelSize());
    EXPECT_TRUE(list->GetFont().bold());
    EXPECT_EQ(list->GetBkColor(), QColor(210, 225, 240));
    list->SetStyle(1);
    EXPECT_EQ(list->GetBkColor(), QColor(221, 221, 221));
    // An unknown style number changes nothing, and the background of style 1 stays.
    list->SetStyle(5);
    EXPECT_EQ(list->GetBkColor(), QColor(221, 221, 221));
    // An index past the end is cut to the row count, so 99 appends the row as 3. Its item data
    // starts out equal to that index.
    EXPECT_EQ(list->InsertItem(99, QStringLiteral("Z")), 3);
    EXPECT_EQ(list->GetItemData(3), 3);
}
