/*
 * Drives the keyboard wizard through key presses on its edit field and checks the listed rows, the
 * selected row and the choice left behind when it closes. Most tests use a fixture with the
 * built-in commands already added and the window shown. The last one goes through Open, which does
 * not return until the wizard is closed.
 */
#include "TFormSmartKB.h"
#include "tagCmdAttr.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// The wizard is a plain member, so each test starts with a fresh one and can add commands freely.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const tagCmdAttr& c : ChartCommands::builtInCommands()) kb.AddCommand(c.id, c.code, c.name, c.flags);
        kb.show();
        kb.Prime(nullptr, QChar());
    }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < kb.ListViewCmds()->topLevelItemCount(); ++i)
            out.push_back(kb.ListViewCmds()->topLevelItem(i)->text(0).toStdString());
        return out;
    }
    // Gives an empty string when no row is selected, so a test can compare without checking for
    // null.
    std::string current() const
    {
        const QTreeWidgetItem* item = kb.ListViewCmds()->currentItem();
        return item ? item->text(0).toStdString() : std::string();
    }
    void type(const char* text) { QTest::keyClicks(kb.EditCode(), QString::fromLatin1(text)); }
    void key(Qt::Key k) { QTest::keyClick(kb.EditCode(), k); }

    TFormSmartKB kb;
};
} // namespace

TEST_F(Wizard, TypingListsMatchesWithTheFirstSelected)
{
    type("ma"); // upper-cased as typed
    EXPECT_EQ(kb.EditCode()->text(), "MA");
    EXPECT_EQ(rows(), (std::vector<std::string>{"MA", "MACD", "DMA", "EXPMA", "VMACD"}));
    EXPECT_EQ(current(), "MA");
    key(Qt::Key_Backspace);
    // The list follows the shortened text, so deleting a letter widens it again.
    EXPECT_EQ(rows().front(), "MA"); // "M": every code with an M, in table order
    EXPECT_GT(rows().size(), 5u);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(rows().empty());
    type("K");
    EXPECT_EQ(rows(), (std::vector<std::string>{"K", "KD", "KDJ", "SLOWKD", "MIKE"}));
    EXPECT_EQ(kb.ListViewCmds()->topLevelItem(0)->text(1), "K-line");
}

TEST_F(Wizard, ArrowsMoveInTheListAndEnterChooses)
{
    type("K");
    // The first row, K, is selected at the start: two steps down reach KDJ and one step up returns
    // to KD, the row that Enter takes.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(current(), "KDJ");
    key(Qt::Key_Up);
    EXPECT_EQ(kb.EditCode()->text(), "K"); // the keys went to the list, not the edit
    key(Qt::Key_Return);
    EXPECT_EQ(kb.result(), QDialog::Accepted);
    EXPECT_EQ(kb.ChosenId(), 4135);
    EXPECT_EQ(kb.ChosenCode(), "KD");
    EXPECT_EQ(kb.ChosenName(), "KD");
    EXPECT_EQ(kb.ChoiceMode(), 0);
}

TEST_F(Wizard, EnterWithoutALineAndEscapeRunNothing)
{
    type("QQ");
    key(Qt::Key_Return);
    // With no row to take, Enter closes the wizard as if it had been cancelled.
    EXPECT_EQ(kb.result(), QDialog::Rejected);

    kb.show();
    kb.Prime(nullptr, QChar('M'));
    key(Qt::Key_Escape);
    EXPECT_EQ(kb.result(), QDialog::Rejected);
    EXPECT_EQ(kb.ChosenId(), 0);
    EXPECT_EQ(kb.ChosenCode(), "");
}

TEST_F(Wizard, EqualsChoosesOnlyLinesThatAllowIt)
{
    // The id is 16385 + 3 = 16388, in the range for contracts. The second flag lets "=" choose
    // this line.
    kb.AddCommand(ChartCommands::kFirstContractId + 3, "XAUUSD", "Gold", ChartCommands::kFlagEnabled | ChartCommands::kFlagEqualsChoice);
    type("MA");
    key(Qt::Key_Equal); // MA does not allow "=": typed into the edit
    EXPECT_EQ(kb.EditCode()->text(), "MA=");
    EXPECT_TRUE(kb.isVisible());
    kb.EditCode()->clear();
    type("XAU");
    key(Qt::Key_Equal);
    EXPECT_EQ(kb.result(), QDialog::Accepted);
    EXPECT_EQ(kb.ChosenId(), ChartCommands::kFirstContractId + 3);
    // The mode records which key chose the line: 2 for "=", 0 for Enter.
    EXPECT_EQ(kb.ChoiceMode(), 2);
}

TEST_F(Wizard, DoubleClickChoosesTheLine)
{
    type("BOLL");
    QTreeWidgetItem* second = kb.ListViewCmds()->topLevelItem(1);
    ASSERT_NE(second, nullptr);
    // The exact code BOLL takes the first row, which leaves this one second.
    EXPECT_EQ(second->text(0), "BBIBOLL");
    kb.ListViewCmds()->setCurrentItem(second);
    // The signal is emitted directly, so no mouse position has to be worked out; the row is made
    // current first, as a real click would do.
    emit kb.ListViewCmds()->itemDoubleClicked(second, 0);
    EXPECT_EQ(kb.result(), QDialog::Accepted);
    EXPECT_EQ(kb.ChosenId(), 4136);
}

TEST_F(Wizard, OtherViewsHideTheTechnicalCommands)
{
    kb.EnableForView(false);
    type("MA");
    EXPECT_TRUE(rows().empty());
    kb.EnableForView(true);
    // The text is cleared and typed again so that a new search runs with the technical commands
    // enabled.
    kb.EditCode()->clear();
    type("MA");
    EXPECT_EQ(rows().size(), 5u);
}

TEST(WizardOpen, SitsAtTheFrameCornerWithTheTypedCharacter)
{
    QWidget frame;
    frame.setGeometry(100, 80, 552, 412);
    frame.show();
    // Declared after its parent, so it is destroyed first and the frame does not try to delete an
    // object on the stack.
    TFormSmartKB kb(&frame);
    for (const tagCmdAttr& c : ChartCommands::builtInCommands()) kb.AddCommand(c.id, c.code, c.name, c.flags);
    // Queued before Open because Open blocks: the timer fires inside its event loop, and the
    // Return key at the end lets it finish.
    QTimer::singleShot(0, &kb, [&kb] {
        EXPECT_EQ(kb.EditCode()->text(), "V");
        QTest::keyClicks(kb.EditCode(), QStringLiteral("ol"));
        EXPECT_EQ(kb.EditCode()->text(), "VOL"); // typing goes on after the first character
        QTest::keyClick(kb.EditCode(), Qt::Key_Return);
    });
    EXPECT_EQ(kb.Open(&frame, QChar('v')), QDialog::Accepted);
    EXPECT_EQ(kb.ChosenId(), 4174);
    // Bottom-right corner of the frame.
    const QPoint corner = frame.mapToGlobal(QPoint(frame.width(), frame.height()));
    // The wizard's bottom-right corner meets the frame's: a corner at (652, 492) puts its top left
    // at 652 minus its width and 492 minus its height.
    EXPECT_EQ(kb.pos(), QPoint(corner.x() - kb.width(), corner.y() - kb.height()));
}
