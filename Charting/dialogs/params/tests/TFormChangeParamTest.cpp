/*
 * Drives the dialog through its public rows and button, with real indicators and the process-wide
 * parameter store. The cases change an edit's text or click a button, then compare the shown text,
 * the value in the indicator's record, the stored entry and the number of notifications. Because
 * the store outlives a case, SetUp gives it a new folder and erases the types used here. The last
 * case adds price bars to show that a changed parameter reaches the calculated line.
 */
#include "TFormChangeParam.h"

#include "PUpDown.h"

#include "PIndex.h"
#include "PIndexDataManager.h"
#include "PIndexParameterManager.h"
#include "PModulePath.h"
#include "PTimeFunc.h"
#include "PUtilData.h"

#include <wkl/common/PSingletonHolder.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {

// Indicator type ids. The notes give a parameter's name, its minimum..maximum and, in brackets,
// its default.
constexpr int kMacd = 17; // LONG 20..100 (26), SHORT 5..40 (12), M 2..60 (9)
constexpr int kPri = 21;   // LONG, SHORT
constexpr int kRsi = 31;  // N1 2..100 (6), N2 (12), N3 (24)
constexpr int kPbx = 5;   // no parameters

class ParamDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel runs apart, the counter the cases within one process.
        static int counter = 0;
        m_dir = fs::temp_directory_path() /
                ("zendra-params-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_dir);
        wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(m_dir.string());
        PIndexParameterManager::Instance().SetIniPath((m_dir / "Chart.ini").string());
        // New indicators start with the values stored for their type, so an entry left by an
        // earlier case would replace the defaults expected below.
        for (int type : {kMacd, kPri, kRsi}) PIndexParameterManager::Instance().Erase(type);
        PUtilData::Instance()->RestoreDefaults();
        m_dialog.SetChangeNotify([this] { ++m_notified; });
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Reads the indicator's own record rather than the field, so a test can tell the two apart.
    // The position is not checked.
    int value(PIndex& idx, int param) { return idx.GetParameters().GetParams()[static_cast<size_t>(param)].second.m_value; }
    // Null means that the type has no entry, which is the state Erase must leave behind.
    const PIndexParameterManager::NameValues* stored(int type)
    {
        const auto& v = PIndexParameterManager::Instance().GetValues();
        const auto it = v.find(type);
        return it == v.end() ? nullptr : &it->second;
    }

    fs::path m_dir;
    // A member, so it outlives the indicators local to a case: its destruction must not touch the
    // indicator it was last given.
    TFormChangeParam m_dialog;
    int m_notified = 0;
};

// Checks the layout against literal numbers, so a changed geometry constant in the dialog shows up
// here.
TEST_F(ParamDialog, ThreeParametersGiveRowsAt24_49_74AndTheButtonAt124)
{
    PIndex macd(kMacd, 9, 1);
    ASSERT_TRUE(TFormChangeParam::HasParams(&macd));
    m_dialog.SetIndex(&macd);
    ASSERT_EQ(m_dialog.RowCount(), 3);
    const char* names[] = {"LONG", "SHORT", "M"};
    const char* texts[] = {"26", "12", "9"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_dialog.RowLabel(i)->geometry().top(), 24 + 25 * i);
        EXPECT_EQ(m_dialog.RowEdit(i)->geometry().top(), 24 + 25 * i);
        EXPECT_EQ(m_dialog.RowLabel(i)->text().toStdString(), names[i]);
        EXPECT_EQ(m_dialog.RowEdit(i)->text().toStdString(), texts[i]);
        EXPECT_EQ(m_dialog.RowLabel(i)->geometry().left(), 32);
        EXPECT_EQ(m_dialog.RowEdit(i)->geometry().left(), 160);
        // The up-down begins where the edit ends, at 281, although SetIndex gives it no geometry
        // of its own.
        EXPECT_EQ(m_dialog.RowUpDown(i)->geometry().left(), 160 + 121);
    }
    EXPECT_EQ(m_dialog.RowUpDown(0)->Min(), 20);
    EXPECT_EQ(m_dialog.RowUpDown(0)->Max(), 100);
    EXPECT_EQ(m_dialog.ButtonReset()->geometry().top(), 124);
    EXPECT_EQ(m_dialog.height(), 25 + 124 + 24);
    EXPECT_EQ(m_dialog.width(), 347);
    EXPECT_EQ(m_notified, 0); // building the rows changes nothing
    // Opening the dialog must not create an entry, or untouched values would be kept for the type
    // as if they had been chosen.
    EXPECT_EQ(stored(kMacd), nullptr);
    m_dialog.show();
    vuka::test::saveShot(&m_dialog, "params-macd");
}

TEST_F(ParamDialog, AnotherIndicatorReplacesTheRowsAndMovesTheButton)
{
    PIndex macd(kMacd, 9, 1), pri(kPri, 9, 1), pbx(kPbx, 9, 1);
    m_dialog.SetIndex(&macd);
    // A QPointer turns null when its object is destroyed, so this tells deleted rows from merely
    // hidden ones.
    QPointer<QLineEdit> old = m_dialog.RowEdit(0);
    m_dialog.SetIndex(&pri);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(m_dialog.RowCount(), 2);
    // Two rows: 24 + 2 * 25, plus the empty step of 25.
    EXPECT_EQ(m_dialog.ButtonReset()->geometry().top(), 99);
    // Counts the edits still owned by the dialog; three left over from the first indicator would
    // make it 5.
    EXPECT_EQ(m_dialog.findChildren<QLineEdit*>().size(), 2);
    EXPECT_FALSE(TFormChangeParam::HasParams(&pbx));
    EXPECT_FALSE(TFormChangeParam::HasParams(nullptr));
    m_dialog.SetIndex(&pbx);
    EXPECT_EQ(m_dialog.RowCount(), 0);
    EXPECT_EQ(m_dialog.ButtonReset()->geometry().top(), 49);
}

TEST_F(ParamDialog, TypedTextsAreTakenAtOnceWithinTheLimits)
{
    PIndex macd(kMacd, 9, 1);
    m_dialog.SetIndex(&macd);
    // The steps share this field and run in order, each starting from what the one before left. A
    // typed text must differ from the one shown, since setText with an equal text emits no signal.
    QLineEdit* shortEdit = m_dialog.RowEdit(1); // SHORT 5..40
    struct Step {
        const char* typed;
        const char* shown;
        int value;
        int notifiedMore;
    } steps[] = {
        {"", "", 12, 0},      // no number: nothing changes
        {"-", "-", 12, 0},    // a sign alone
        {"1x", "1x", 12, 0},  // letters
        {"2", "5", 5, 2},     // below the minimum: the minimum, then accepted as typed
        {"25", "25", 25, 1},  // within
        {"40", "40", 40, 1},  // the limit itself
        {"400", "40", 40, 1}, // above the maximum, already at it: only the field is set back
        {"-7", "5", 5, 2},
    };
    // The counts follow from the nested change event. "2" at value 25 or 12 notifies for the new
    // limit and again for the text "5", so 2; "400" at value 40 finds the limit already set, and
    // just the rewritten "40" notifies, so 1.
    for (const auto& s : steps) {
        const int before = m_notified;
        shortEdit->setText(QString::fromUtf8(s.typed));
        EXPECT_EQ(shortEdit->text().toStdString(), s.shown) << s.typed;
        EXPECT_EQ(value(macd, 1), s.value) << s.typed;
        EXPECT_EQ(m_notified - before, s.notifiedMore) << s.typed;
    }
    // Pasting 200 into LONG (maximum 100) shows 100 and repaints.
    m_dialog.RowEdit(0)->setText("200");
    // The field is corrected within the setText call itself, so no event loop has to run before
    // this check.
    EXPECT_EQ(m_dialog.RowEdit(0)->text().toStdString(), "100");
    EXPECT_EQ(value(macd, 0), 100);
}

TEST_F(ParamDialog, AnAcceptedValueStoresAllValuesForTheTypeAndNewIndicatorsStartWithThem)
{
    PIndex macd(kMacd, 9, 1);
    m_dialog.SetIndex(&macd);
    m_dialog.RowEdit(2)->setText("15");
    const auto* s = stored(kMacd);
    ASSERT_NE(s, nullptr);
    // LONG and SHORT were never edited; they are here because the whole list is stored, not the
    // changed value alone.
    EXPECT_EQ(s->at("LONG"), 26);
    EXPECT_EQ(s->at("SHORT"), 12);
    EXPECT_EQ(s->at("M"), 15);
    // Has to be created after the edit: it is the construction that picks up the stored 15 in
    // place of the default 9.
    PIndex again(kMacd, 9, 1);
    EXPECT_EQ(value(again, 2), 15);
    // The dialog for the new indicator shows the stored value.
    m_dialog.SetIndex(&again);
    EXPECT_EQ(m_dialog.RowEdit(2)->text().toStdString(), "15");
}

TEST_F(ParamDialog, ResetShowsTheDefaultsAndForgetsTheStoredValues)
{
    PIndex macd(kMacd, 9, 1);
    m_dialog.SetIndex(&macd);
    m_dialog.RowEdit(0)->setText("50");
    m_dialog.RowEdit(1)->setText("30");
    // Makes sure there is an entry to forget; otherwise the null check after the reset would prove
    // nothing.
    ASSERT_NE(stored(kMacd), nullptr);
    const int before = m_notified;
    // Goes through the button's clicked signal, so the connection made in the constructor is
    // tested too.
    m_dialog.ButtonReset()->click();
    // Putting the two changed texts back stores values again on the way, so this holds just when
    // the erase comes last.
    EXPECT_EQ(stored(kMacd), nullptr);
    // No exact count is demanded. LONG and SHORT notify as their texts change, M already shows "9"
    // and stays silent, and the reset adds a final call.
    EXPECT_GT(m_notified, before);
    const char* defaults[] = {"26", "12", "9"};
    const int values[] = {26, 12, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_dialog.RowEdit(i)->text().toStdString(), defaults[i]);
        EXPECT_EQ(value(macd, i), values[i]);
    }
    // An indicator created after the reset must get 26, not the 50 typed before it.
    PIndex fresh(kMacd, 9, 1);
    EXPECT_EQ(value(fresh, 0), 26);
}

TEST_F(ParamDialog, UpDownStepsWithinTheLimits)
{
    PIndex macd(kMacd, 9, 1);
    m_dialog.SetIndex(&macd);
    PUpDown* up = m_dialog.RowUpDown(2); // M 2..60, at 9
    // The click changes the edit's text, and the change event carries the 10 into the indicator.
    up->UpButton()->click();
    EXPECT_EQ(m_dialog.RowEdit(2)->text().toStdString(), "10");
    EXPECT_EQ(value(macd, 2), 10);
    // Typing has to move the up-down's position as well: a step down from a stale 10 would show 9,
    // while from 2 it stays at the minimum.
    m_dialog.RowEdit(2)->setText("2");
    up->DownButton()->click();
    EXPECT_EQ(m_dialog.RowEdit(2)->text().toStdString(), "2");
    EXPECT_EQ(value(macd, 2), 2);
}

TEST_F(ParamDialog, ChangesApplyToTheLiveIndicator)
{
    std::vector<PTTeckData> bars;
    PTDateTime t = PTDateTime::Make(2011, 1, 3);
    double c = 100;
    // Closes rise by 1.3 on four days and fall by 1.1 on three, so gains and losses mix and the
    // result depends on the period length. The 80 bars leave room for the period of 30 set below.
    for (int i = 0; i < 80; ++i) {
        PTTeckData b;
        b.time = t;
        b.open = c;
        c += (i % 7 < 4) ? 1.3 : -1.1;
        b.close = c;
        b.high = std::max(b.open, c) + 0.5;
        b.low = std::min(b.open, c) - 0.5;
        b.volume = 100;
        bars.push_back(b);
        PTimeFunc::AddUnit(t, PTimeFunc::Day);
    }
    PTStockInfo stock;
    stock.Code = stock.Market = stock.Symbol = stock.Name = "PARAMX";
    stock.Source = "Tarvell";
    PIndex rsi(kRsi, 9, 1);
    rsi.SetStocks({stock});
    // The bars go in under the same texts as the stock above, and before Recalculate needs them.
    PIndexDataManager::Instance()->AddTeckData("PARAMX", "Tarvell", "PARAMX", bars);
    rsi.SetRect(TRect{0, 0, 400, 200});
    rsi.Recalculate();
    // Fetches the line anew at each call, so no pointer is held across a recalculation. The -1 for
    // a missing or empty line fails the check that follows.
    auto lastRsi1 = [&rsi] {
        PIdxShape* s = rsi.GetLineShape(4); // RSI1
        return s && s->GetPointCount() > 0 ? s->GetPoint(s->GetPointCount() - 1).Data().value : -1.0f;
    };
    const float before = lastRsi1();
    ASSERT_GT(before, 0.0f);
    // Replaces the counting handler from SetUp. Recalculating is the handler's work; the dialog
    // itself just changes the value and calls it.
    m_dialog.SetChangeNotify([&] {
        ++m_notified;
        rsi.Calculate();
    });
    m_dialog.SetIndex(&rsi);
    // Raises N1 from 6 to 30, within its limits, so the handler runs once with the new value
    // already in the record.
    m_dialog.RowEdit(0)->setText("30");
    EXPECT_EQ(value(rsi, 0), 30);
    const float changed = lastRsi1();
    EXPECT_NE(changed, before);
    m_dialog.ButtonResetClick();
    // With N1 back at 6 and the same bars, the calculation must return to its first result, so
    // nothing of the period 30 may linger.
    EXPECT_FLOAT_EQ(lastRsi1(), before);
    m_dialog.show();
    vuka::test::saveShot(&m_dialog, "params-rsi");
}

} // namespace
