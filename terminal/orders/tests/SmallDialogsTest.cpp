// The trade options, the cancel confirmation and the account search box, offscreen.
#include "CFinanceEdit.h"
#include "CSearchBox.h"
#include "CSpinButton.h"
#include "CTradeOption.h"
#include "CWarnMessage.h"
#include "testsupport/Shots.h"

#include "GlentaCtrl/GlentaListCtrl.h"

#include <QCloseEvent>
#include <QComboBox>
#include "frame/CommandButton.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Works three small dialogs with simulated clicks and keys and reads the result back from their
// widgets, which needs a running QApplication. Widgets are found by the object name "ctl_" plus
// their id; an unknown id or a wrong widget type gives a null pointer, which the tests use
// unchecked. openOption fills the settings before it prepares and shows the trade options.
// SearchBoxTest gives each of its tests a fresh search box with the same three accounts, so
// choices do not carry over between tests.
template <class T>
T* control(QWidget* dialog, int id)
{
    return dialog->findChild<T*>(QStringLiteral("ctl_%1").arg(id));
}

// The settings go in before prepare(), so that the controls come up showing them. The caller owns
// the dialog and keeps it in a unique_ptr.
CTradeOption* openOption(int mode, double maxPips)
{
    auto* d = new CTradeOption;
    d->m_tradeMode = mode;
    d->m_maxPips = maxPips;
    d->prepare();
    d->show();
    return d;
}

TEST(TradeOptionTest, OpensWithOneClickAndARange)
{
    std::unique_ptr<CTradeOption> d(openOption(1, 5.0));
    EXPECT_TRUE(control<QRadioButton>(d.get(), 1004)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(d.get(), 1002)->isChecked());
    EXPECT_EQ(control<QLabel>(d.get(), 1064)->text(), CTradeOption::DescriptionOf(1));
    EXPECT_EQ(control<QComboBox>(d.get(), 1008)->currentText(), QStringLiteral("Market Range"));
    auto* pips = control<CFinanceEdit>(d.get(), 1010);
    EXPECT_DOUBLE_EQ(pips->value(), 5.0);
    EXPECT_TRUE(pips->isEnabled());
    // The spin button holds a whole position, which must start at the value of the box or the
    // first step would jump.
    EXPECT_EQ(control<CSpinButton>(d.get(), 1012)->GetPos(), 5);
    vuka::test::saveShot(d.get(), QStringLiteral("trade_option_one_click"));
    // Id 1 is the OK button and id 2 Cancel, here and in the table test below.
    control<QPushButton>(d.get(), 1)->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->m_tradeMode, 1);
    EXPECT_DOUBLE_EQ(d->m_maxPips, 5.0);
}

TEST(TradeOptionTest, DoubleClickAtBestKeepsTheBoxDisabled)
{
    // A maximum of -1.0 means At Best, that is, no range.
    std::unique_ptr<CTradeOption> d(openOption(2, -1.0));
    EXPECT_TRUE(control<QRadioButton>(d.get(), 1005)->isChecked());
    EXPECT_EQ(control<QComboBox>(d.get(), 1008)->currentText(), QStringLiteral("At Best"));
    EXPECT_FALSE(control<CFinanceEdit>(d.get(), 1010)->isEnabled());
    // The selector must stay usable, as it is the way back to a market range.
    EXPECT_TRUE(control<QComboBox>(d.get(), 1008)->isEnabled());
}

struct OptionSteps
{
    int startMode;
    double startPips;
    int radio;              // 0 none, else the id clicked
    QString selector;       // empty: untouched
    QString pipsText;       // empty: untouched
    bool ok;
    int mode;
    double pips;
};

TEST(TradeOptionTest, ChoicesAndTheirResult)
{
    // Mode 0 is Click and Confirm, 1 One Click and 2 Double Click. A range of 0 is a real range,
    // so typing -3 ends at 0.0 and not at the -1.0 of At Best. Fractions inside the bounds are
    // kept, as 99.5 shows.
    const std::vector<OptionSteps> cases = {
        // One Click, then At Best, then OK.
        {0, -1.0, 1004, QStringLiteral("At Best"), QString(), true, 1, -1.0},
        // Click and Confirm with Market Range still selected: no range.
        {1, 5.0, 1002, QString(), QString(), true, 0, -1.0},
        // Double Click with a range of 12.
        {0, -1.0, 1005, QStringLiteral("Market Range"), QStringLiteral("12"), true, 2, 12.0},
        // Cancel after changes: nothing changes.
        {1, 5.0, 1005, QStringLiteral("At Best"), QString(), false, 1, 5.0},
        // Typed pips are held within 0 to 100, like stepped ones.
        {1, 5.0, 0, QString(), QStringLiteral("5000"), true, 1, 100.0},
        {1, 5.0, 0, QString(), QStringLiteral("-3"), true, 1, 0.0},
        {1, 5.0, 0, QString(), QStringLiteral("99.5"), true, 1, 99.5},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CTradeOption> d(openOption(c.startMode, c.startPips));
        // The steps run in the order radio, selector, text. The third row depends on it: starting
        // from At Best, the pips box takes input only after Market Range has been selected.
        if (c.radio)
            control<QRadioButton>(d.get(), c.radio)->click();
        if (!c.selector.isEmpty())
            control<QComboBox>(d.get(), 1008)->setCurrentText(c.selector);
        if (!c.pipsText.isEmpty()) {
            auto* pips = control<CFinanceEdit>(d.get(), 1010);
            EXPECT_TRUE(pips->isEnabled());
            // Without the selection the typed digits would join the old value instead of replacing
            // it.
            pips->selectAll();
            QTest::keyClicks(pips, c.pipsText);
        }
        const int mode = d->m_tradeMode;
        const double pips = d->m_maxPips;
        control<QPushButton>(d.get(), c.ok ? 1 : 2)->click();
        // The opener keeps the old settings on Cancel.
        const int storedMode = d->result() == QDialog::Accepted ? d->m_tradeMode : c.startMode;
        const double storedPips = d->result() == QDialog::Accepted ? d->m_maxPips : c.startPips;
        (void)mode;
        (void)pips;
        EXPECT_EQ(storedMode, c.mode);
        EXPECT_DOUBLE_EQ(storedPips, c.pips);
    }
}

TEST(TradeOptionTest, TypedPipsShowTheHeldValueWhenTheTypingEnds)
{
    std::unique_ptr<CTradeOption> d(openOption(1, 5.0));
    auto* pips = control<CFinanceEdit>(d.get(), 1010);
    pips->selectAll();
    QTest::keyClicks(pips, QStringLiteral("250"));
    // The signal is emitted by hand, so the test does not depend on window focus.
    emit pips->editingFinished(); // focus moves on, or Enter
    EXPECT_EQ(pips->text(), QStringLiteral("100"));
}

TEST(WarnMessageTest, TwoHalvesAndOnlyOkConfirms)
{
    CWarnMessage d;
    d.resize(300, 201);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Cancel Order"));
    EXPECT_EQ(d.okButton()->text(), QStringLiteral("Yes.Cancel This Order!"));
    EXPECT_EQ(d.cancelButton()->text(), QStringLiteral("No.Don't Cancel This Order!"));
    // The height of 201 leaves two halves of 100 pixels and a gap of one: the upper covers rows 0
    // to 99, the lower 101 to 200.
    EXPECT_EQ(d.okButton()->geometry(), QRect(0, 0, 300, 100));
    EXPECT_EQ(d.cancelButton()->geometry(), QRect(0, 101, 300, 100));
    vuka::test::saveShot(&d, QStringLiteral("cancel_confirmation"));

    d.cancelButton()->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.show();
    // Closing the window without a button must count as No, so that an order is not cancelled by
    // accident.
    d.close();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    d.show();
    d.okButton()->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// The accounts are handed over unsorted and listed in order, so B100, X200 and X210 are rows 0, 1
// and 2; the tests rely on these numbers. A selected row of -1 means none.
class SearchBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.setItems({QStringLiteral("X210"), QStringLiteral("B100"), QStringLiteral("X200")});
        box.open();
        box.show();
    }
    int selectedRow() const { return box.list()->GetSelectedItem(); }
    CSearchBox box;
};

TEST_F(SearchBoxTest, CompletesTheTypedText)
{
    EXPECT_EQ(box.list()->GetItemCount(), 3);
    EXPECT_EQ(box.list()->GetItemText(0, 0), QStringLiteral("B100"));
    QTest::keyClicks(box.edit(), "x2");
    // Two accounts start with X2 and the first in list order wins. The typed letter also takes the
    // account's upper case.
    EXPECT_EQ(box.edit()->text(), QStringLiteral("X200"));
    // The completed part is left selected, so the next key replaces it: typing 1 turns X2 plus
    // "00" into X21, which completes to X210.
    EXPECT_EQ(box.edit()->selectedText(), QStringLiteral("00"));
    EXPECT_EQ(selectedRow(), 1);
    vuka::test::saveShot(&box, QStringLiteral("account_search"));
    QTest::keyClicks(box.edit(), "1");
    EXPECT_EQ(box.edit()->text(), QStringLiteral("X210"));
    EXPECT_EQ(box.chosen(), QStringLiteral("X210"));
    EXPECT_EQ(selectedRow(), 2);
    // Backspace removes the completed part and does not complete again.
    QTest::keyClick(box.edit(), Qt::Key_Backspace);
    // Completing again here would bring the 0 straight back, and the user could never delete it.
    EXPECT_EQ(box.edit()->text(), QStringLiteral("X21"));
}

TEST_F(SearchBoxTest, UnknownTextStaysAsTyped)
{
    QTest::keyClicks(box.edit(), "q7");
    // Without a match the text keeps its lower case too.
    EXPECT_EQ(box.edit()->text(), QStringLiteral("q7"));
    EXPECT_EQ(selectedRow(), -1);
}

TEST_F(SearchBoxTest, DownAndUpWrap)
{
    QTest::keyClicks(box.edit(), "x21");
    QTest::keyClick(box.edit(), Qt::Key_Down);
    // x21 has selected the last row, so Down goes on to the first and Up returns to the last.
    EXPECT_EQ(box.edit()->text(), QStringLiteral("B100"));
    EXPECT_EQ(box.edit()->selectedText(), QStringLiteral("B100"));
    QTest::keyClick(box.edit(), Qt::Key_Up);
    EXPECT_EQ(box.edit()->text(), QStringLiteral("X210"));
    EXPECT_EQ(selectedRow(), 2);
}

TEST_F(SearchBoxTest, EnterNeedsAChoiceAndOkKeepsThePreviousChoice)
{
    QTest::keyClick(box.edit(), Qt::Key_Return);
    EXPECT_TRUE(box.isVisible());
    // Result 0 equals QDialog::Rejected, so the visibility check above is what shows that the
    // dialog is still open.
    EXPECT_EQ(box.result(), 0);
    QTest::keyClicks(box.edit(), "b");
    QTest::keyClick(box.edit(), Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.chosen(), QStringLiteral("B100"));
    // The next run: OK without choosing gives the previous choice.
    QTimer::singleShot(0, &box, [this] { box.findChild<QPushButton*>(QStringLiteral("ctl_1"))->click(); });
    // search() returns after the dialog has ended, so the click is queued with a timer beforehand;
    // called after search(), it would come too late.
    EXPECT_EQ(box.search(), QStringLiteral("B100"));
    // Escape gives no account.
    QTimer::singleShot(0, &box, [this] { QTest::keyClick(box.edit(), Qt::Key_Escape); });
    // An empty text is the sign of a cancelled search, and the earlier choice of B100 must not
    // come back.
    EXPECT_EQ(box.search(), QString());
}

TEST_F(SearchBoxTest, DoubleClickChoosesAndEnds)
{
    const QRect r = box.list()->GetItemRect(2);
    // The events go to the viewport, because a scrolling Qt view receives its mouse input there.
    // Row 2 is X210.
    QTest::mouseDClick(box.list()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(box.chosen(), QStringLiteral("X210"));
    EXPECT_EQ(box.edit()->text(), QStringLiteral("X210"));
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

} // namespace
