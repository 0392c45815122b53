// The numeric edit as a widget: typed keys, paste, the context menu, input-method text
// and drops all go through the rule; the range and the steps.
#include "CFinanceEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drops reach the edit only from a drag in progress; the test hands one over directly.
class DropTarget : public CFinanceEdit
{
public:
    using CFinanceEdit::dropEvent;
};

TEST(FinanceEditWidgetTest, TypedKeysGroupDigits)
{
    CFinanceEdit edit;
    QTest::keyClicks(&edit, "1234");
    EXPECT_EQ(edit.text(), QStringLiteral("1,234"));
    EXPECT_EQ(edit.cursorPosition(), 5);
    // Letters, spaces and even a typed comma are dropped; the commas come from the grouping alone.
    QTest::keyClicks(&edit, "a b,/");
    EXPECT_EQ(edit.text(), QStringLiteral("1,234"));
    // Home and two steps right put the caret behind "1,", so the 9 overwrites the 2 and the length
    // stays the same.
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Right);
    QTest::keyClick(&edit, Qt::Key_Right);
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(edit.text(), QStringLiteral("1,934"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Without the 4 three digits remain, so the group comma goes as well.
    EXPECT_EQ(edit.text(), QStringLiteral("193"));
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Deleting everything leaves "0", not an empty field.
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
}

TEST(FinanceEditWidgetTest, PasteByKeyAndByMenuGoesThroughTheRule)
{
    CFinanceEdit edit;
    QApplication::clipboard()->setText(QStringLiteral("12a3.5x"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("123.5"));

    edit.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("-9,876"));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&edit, &menuEvent);
    // The menu is a window of its own, so it is looked for among the visible top-level widgets
    // once the event has opened it.
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
            menu = m;
    }
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions()) {
        // The action is found by its object name, which does not depend on the label's wording.
        if (a->objectName() == QLatin1String("edit-paste"))
            paste = a;
    }
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    // A sign counts only at the start of the text; the paste replaces the whole selection, so the
    // minus is accepted.
    EXPECT_EQ(edit.text(), QStringLiteral("-9,876"));
}

TEST(FinanceEditWidgetTest, InputMethodAndDropTextGoThroughTheRule)
{
    DropTarget edit;
    // Input methods are switched off for the edit, yet a commit that arrives all the same must
    // pass the rule.
    EXPECT_FALSE(edit.testAttribute(Qt::WA_InputMethodEnabled));
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("7,8x9"));
    QApplication::sendEvent(&edit, &ime);
    EXPECT_EQ(edit.text(), QStringLiteral("789"));

    QMimeData mime;
    mime.setText(QStringLiteral("1 2"));
    edit.setCursorPosition(3);
    // The drop point is at the right edge, behind "789"; the space in "1 2" is dropped and the
    // five digits are grouped as 78,912.
    QDropEvent drop(QPointF(edit.width() - 1, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    edit.dropEvent(&drop);
    EXPECT_EQ(edit.text(), QStringLiteral("78,912"));
}

TEST(FinanceEditWidgetTest, RangeAndSteps)
{
    CFinanceEdit edit;
    edit.setText(QStringLiteral("12,345.5"));
    // A minimum above the maximum is refused and leaves the text alone, whereas the valid range
    // below clamps 12,345.5 to 10,000 at once.
    EXPECT_FALSE(edit.SetRange(10.0, 1.0));
    EXPECT_EQ(edit.text(), QStringLiteral("12,345.5"));
    EXPECT_TRUE(edit.SetRange(0.0, 10000.0));
    EXPECT_EQ(edit.text(), QStringLiteral("10,000"));
    EXPECT_EQ(edit.StepValue(1, 1.0), QStringLiteral("10,000"));
    EXPECT_EQ(edit.StepValue(-1, 0.5), QStringLiteral("9,999.5"));
    EXPECT_DOUBLE_EQ(edit.value(), 9999.5);
    EXPECT_EQ(edit.plainText(), QStringLiteral("9999.5"));
    edit.setStep(0.25);
    // spinDelta() moves by the stored step: 9,999.5 + 0.25 = 9,999.75, with the caret left at the
    // end.
    edit.spinDelta(1);
    EXPECT_EQ(edit.text(), QStringLiteral("9,999.75"));
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
    EXPECT_EQ(CFinanceEdit::FormatValue(100000), QStringLiteral("100,000"));
}

} // namespace
