#include "TFormCountInput.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "testsupport/Shots.h"

namespace {
// Runs the dialog, types the text and presses the button; the dialog's result and count.
std::pair<int, int> run(TFormCountInput& dlg, const QString& text, const char* button, const char* picture = nullptr)
{
    QTimer::singleShot(0, &dlg, [&dlg, text, button, picture] {
        EXPECT_EQ(dlg.EditText()->text(), ""); // empty each time it is shown
        EXPECT_EQ(dlg.focusWidget(), dlg.EditText()); // the active control
        QTest::keyClicks(dlg.EditText(), text);
        if (picture) vuka::test::saveShot(&dlg, picture);
        QTest::mouseClick(dlg.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    });
    const int result = dlg.exec();
    return {result, dlg.Count()};
}
} // namespace

TEST(CountInput, TextBecomesACountAboveZeroOrNothing)
{
    struct Case {
        const char* text;
        int count;
    };
    const Case cases[] = {{"45", 45}, {" 7 ", 7}, {"1000000", 1000000}, {"0", 0},    {"-3", 0},
                          {"abc", 0}, {"4.5", 0}, {"", 0},              {"12a", 0}, {"99999999999", 0}};
    for (const Case& c : cases) EXPECT_EQ(TFormCountInput::CountOf(QString::fromLatin1(c.text)), c.count) << c.text;
}

TEST(CountInput, MinutesInputGivesTheCountOnOk)
{
    TFormMinInput dlg;
    EXPECT_EQ(dlg.windowTitle(), "Min Input");
    EXPECT_EQ(run(dlg, "45", "ButtonOk", "minutes-input"), std::make_pair(int(QDialog::Accepted), 45));
    // The old text is gone when it shows again; Cancel is no choice.
    EXPECT_EQ(run(dlg, "30", "ButtonCancel").first, int(QDialog::Rejected));
    EXPECT_EQ(run(dlg, "-5", "ButtonOk"), std::make_pair(int(QDialog::Accepted), 0));
}

TEST(CountInput, DaysInputGivesTheCountOnOk)
{
    TFormDaysInput dlg;
    EXPECT_EQ(dlg.windowTitle(), "Days Input");
    EXPECT_EQ(run(dlg, "3", "ButtonOk", "days-input"), std::make_pair(int(QDialog::Accepted), 3));
    EXPECT_EQ(run(dlg, "x", "ButtonOk"), std::make_pair(int(QDialog::Accepted), 0));
    // Enter presses the default button.
    QTimer::singleShot(0, &dlg, [&dlg] {
        QTest::keyClicks(dlg.EditText(), QStringLiteral("20"));
        QTest::keyClick(dlg.EditText(), Qt::Key_Return);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.Count(), 20);
}
