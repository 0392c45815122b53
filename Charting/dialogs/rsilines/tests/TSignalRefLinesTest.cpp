/*
 * Drives the reference-line dialog through its public face: thresholds put in with SetValues or
 * typed into the two edits, a press of OK, then the dialog result, the error text and the values a
 * chart would read back. Nearly all cases call the handlers directly, while one runs the real
 * modal loop with simulated clicks. Each test builds its own dialog, but the language test also
 * changes the string resource that Instance() hands out, which outlives the dialog.
 */
#include "TSignalRefLines.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "testsupport/Shots.h"

namespace {
} // namespace

TEST(SignalRefLines, ShowsStoredThresholdsOnlyWhenBothAreAboveZero)
{
    TSignalRefLines dlg;
    EXPECT_EQ(dlg.windowTitle(), "SignalRefLines");
    dlg.SetValues(70, 30);
    EXPECT_EQ(dlg.Edit1()->text(), "70");
    EXPECT_EQ(dlg.Edit2()->text(), "30");
    dlg.SetValues(80.5, 0); // a line of 0 or below leaves both edits as they were
    EXPECT_EQ(dlg.Edit1()->text(), "70");
    // The pair is taken or left as a whole: the usable 20 is not stored either, because its
    // partner is below zero.
    dlg.SetValues(-1, 20);
    EXPECT_EQ(dlg.Edit2()->text(), "30");
    dlg.SetValues(75.25, 24.75);
    EXPECT_EQ(dlg.Edit1()->text(), "75.25");
    EXPECT_EQ(dlg.Edit2()->text(), "24.75");
}

TEST(SignalRefLines, OkTakesOnlyLinesBetweenZeroAndHundredWithTheLowerBelow)
{
    struct Case {
        const char* upper;
        const char* lower;
        bool accepted;
        const char* error; // part of the message when refused
    };
    const Case cases[] = {
        {"70", "30", true, ""},
        {"70.5", "29.5", true, ""},
        {"80", "", true, ""}, // one line only
        {"", "20", true, ""},
        {"", "", true, ""},
        {" 65 ", "35", true, ""},
        {"abc", "30", false, "'abc' is not a valid floating point value"},
        {"70", "3O", false, "'3O' is not a valid floating point value"},
        {"70,5", "30", false, "'70,5' is not a valid"},
        {"100", "30", false, "between 0 and 100"},
        {"70", "0", false, "between 0 and 100"},
        {"-5", "", false, "between 0 and 100"},
        {"", "150", false, "between 0 and 100"},
        {"30", "70", false, "below Reference Line 1"},
        {"50", "50", false, "below Reference Line 1"},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each row keeps the texts, result and error of one case out of the
        // next.
        TSignalRefLines dlg;
        dlg.SetQuiet(true);
        dlg.show();
        dlg.Edit1()->setText(QString::fromLatin1(c.upper));
        dlg.Edit2()->setText(QString::fromLatin1(c.lower));
        dlg.ButtonOkClick();
        // A new QDialog already reports Rejected, so the result alone cannot tell a refusal from a
        // closed dialog; the visibility check below shows that a refused dialog stays open.
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.upper << " / " << c.lower;
        EXPECT_EQ(dlg.isVisible(), !c.accepted) << c.upper << " / " << c.lower;
        EXPECT_TRUE(dlg.LastError().contains(QString::fromLatin1(c.error))) << dlg.LastError().toStdString();
        // A refusal keeps the texts for the user to mend.
        EXPECT_EQ(dlg.Edit1()->text(), QString::fromLatin1(c.upper));
    }
}

// Entries are packed without gaps, so an index does not tell which edit a value came from: once
// Edit1 is cleared, the first entry is 28.5 from Edit2.
TEST(SignalRefLines, ChartFormReadsTheNonEmptyLinesInOrder)
{
    TSignalRefLines dlg;
    dlg.Edit1()->setText("72");
    dlg.Edit2()->setText("28.5");
    EXPECT_EQ(dlg.Texts(), (std::vector<QString>{"72", "28.5"}));
    EXPECT_EQ(dlg.Values(), (std::vector<double>{72, 28.5}));
    dlg.Edit1()->clear();
    EXPECT_EQ(dlg.Texts(), (std::vector<QString>{"28.5"}));
}

TEST(SignalRefLines, RunsModallyWithRealButtons)
{
    TSignalRefLines dlg;
    dlg.SetValues(70, 30);
    // The timer is queued before exec() blocks and fires inside its event loop; without it nothing
    // would press a button and the test would hang.
    QTimer::singleShot(0, &dlg, [&dlg] {
        vuka::test::saveShot(&dlg, "rsi-reference-lines");
        // Key clicks insert at the cursor, so the old 30 has to go first or the edit would not
        // hold just 25.
        dlg.Edit2()->clear();
        QTest::keyClicks(dlg.Edit2(), QStringLiteral("25"));
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("ButtonOk")), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.Values(), (std::vector<double>{70, 25}));

    // The same dialog runs a second time, which shows that an earlier acceptance does not leak
    // into the result of a cancelled run.
    QTimer::singleShot(0, &dlg, [&dlg] {
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("ButtonCancel")), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
}

TEST(SignalRefLines, CaptionsFollowTheLanguage)
{
    auto* res = PChartStringResource::Instance();
    res->SetFolder(ZENDRA_LANG_DIR);
    res->LoadLanguages({}, 134);
    TSignalRefLines dlg;
    res->TranslateComponent(&dlg);
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("Label1"))->text(), "参考线1");
    EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("ButtonOk"))->text(), "确定");
    dlg.SetValues(70, 30);
    dlg.show();
    vuka::test::saveShot(&dlg, "rsi-reference-lines-chs");
    dlg.SetQuiet(true);
    dlg.Edit1()->setText("x");
    // The refusal text is built from the loaded language too, not just the captions that
    // TranslateComponent replaced.
    dlg.ButtonOkClick();
    EXPECT_EQ(dlg.LastError(), "'x' 不是有效的浮点数");
    res->LoadLanguageFile("");
    res->SetFolder({});
}
