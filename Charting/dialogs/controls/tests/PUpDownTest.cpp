/*
 * Drives the arrow control through clicks and setters and checks the number left in the edit, the
 * stored position and the geometry. click() reaches Step directly through the signal, so stepping
 * needs no event loop. The geometry tests show their windows first, because the arrows are placed
 * in resizeEvent and Qt holds that event back while a widget is hidden.
 */
#include "PUpDown.h"

#include <TFormChangeParam.h>
#include <TFormTPO.h>

#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(PUpDown, ArrowsStepTheEditsNumberWithinTheLimits)
{
    struct Case {
        int minimum, maximum;
        const char* start;
        int steps;
        const char* end;
    };
    // Clicks past a limit stay on it: 25 stepped up three times within 1 to 26 gives 26. The empty
    // text counts as 1, steps to 0 and is clamped to 1; 12abc is no number, so it starts at 5 and
    // ends at 6.
    for (const Case& c : {Case{1, 26, "25", 3, "26"}, Case{1, 26, "2", -5, "1"}, Case{2, 60, "9", 1, "10"},
                          // A number outside the limits is brought within them first.
                          Case{1, 60, "99", -1, "59"}, Case{2, 60, "-7", 1, "3"},
                          // An edit without a number counts as the minimum.
                          Case{1, 60, "x", 1, "2"}, Case{1, 60, "", -1, "1"}, Case{5, 9, "12abc", 1, "6"}}) {
        QWidget parent;
        auto* edit = new QLineEdit(&parent);
        // Declared after parent, so it is destroyed first and leaves the parent's child list;
        // otherwise the parent would delete an object on the stack.
        PUpDown updown(&parent);
        updown.SetAssociate(edit);
        updown.SetRange(c.minimum, c.maximum);
        edit->setText(QString::fromUtf8(c.start));
        for (int i = 0; i < std::abs(c.steps); ++i)
            (c.steps > 0 ? updown.UpButton() : updown.DownButton())->click();
        EXPECT_EQ(edit->text().toStdString(), c.end) << c.start << " " << c.steps;
        EXPECT_EQ(updown.Position(), edit->text().toInt()) << c.start;
    }
}

TEST(PUpDown, LimitsAndPositionStayWithinSixteenBits)
{
    QLineEdit edit;
    PUpDown updown;
    updown.SetAssociate(&edit);
    updown.SetRange(-100000, 100000);
    EXPECT_EQ(updown.Min(), -32768);
    EXPECT_EQ(updown.Max(), 32767);
    updown.SetPosition(50000);
    EXPECT_EQ(updown.Position(), 32767);
    EXPECT_EQ(edit.text().toStdString(), "32767");
    // Narrowing the limits pulls the position along, from 32767 to 20, without a SetPosition.
    updown.SetRange(10, 20);
    EXPECT_EQ(updown.Position(), 20);
}

TEST(PUpDown, SitsAtTheEditsRightWithArrowsSharingItsHeight)
{
    QWidget parent;
    auto* edit = new QLineEdit(&parent);
    edit->setGeometry(40, 30, 60, 21);
    PUpDown updown(&parent);
    updown.SetAssociate(edit);
    parent.show();
    EXPECT_EQ(updown.geometry(), QRect(100, 30, PUpDown::kWidth, 21));
    // The odd height of 21 splits into 21 / 2 = 10 for the upper arrow and 11 for the lower.
    EXPECT_EQ(updown.UpButton()->geometry(), QRect(0, 0, PUpDown::kWidth, 10));
    EXPECT_EQ(updown.DownButton()->geometry(), QRect(0, 10, PUpDown::kWidth, 11));
}

TEST(PUpDown, InALayoutItTakesTwoArrowsOfTheArrowSize)
{
    QWidget window;
    auto* grid = new QGridLayout(&window);
    auto* edit = new QLineEdit(&window);
    edit->setFixedSize(60, 22);
    auto* updown = new PUpDown(&window);
    updown->SetAssociate(edit);
    grid->addWidget(edit, 0, 0);
    // AlignLeft holds the width to the size hint's 15, replacing the 17 from SetAssociate; the
    // height follows the row, which the edit fixes at 22.
    grid->addWidget(updown, 0, 1, Qt::AlignLeft);
    window.show();
    grid->activate();
    EXPECT_EQ(updown->size(), QSize(PUpDown::kArrowSize.width(), 2 * PUpDown::kArrowSize.height()));
    EXPECT_EQ(updown->UpButton()->size(), PUpDown::kArrowSize);
    EXPECT_EQ(updown->DownButton()->geometry().top(), PUpDown::kArrowSize.height());
}

// The parameter dialog and the market-profile window are linked into one chart control:
// the window's arrows are the same control as the dialog's, and resizing the window
// lays them out inside it.
TEST(PUpDown, MarketProfileArrowsWorkBesideTheParameterDialog)
{
    TFormChangeParam params;
    TFormTPO form;
    form.show();
    form.resize(form.width() + 40, form.height() + 30);
    for (PUpDown* updown : {form.UpDown1, form.UpDown2}) {
        const QRect inside(QPoint(0, 0), updown->size());
        EXPECT_TRUE(inside.contains(updown->UpButton()->geometry()));
        EXPECT_TRUE(inside.contains(updown->DownButton()->geometry()));
    }
    form.Edit1->setText(QStringLiteral("4"));
    form.UpDown1->UpButton()->click();
    // Passes only if the form has tied UpDown1 to Edit1 and its limits admit 5.
    EXPECT_EQ(form.Edit1->text().toStdString(), "5");
}

} // namespace
