// The order entry dialog offscreen, opened through the hub over a recording core: its
// five layouts, the side, the quotes, the checks and exactly what it sends, and the
// change of a working order.
#include "FakeTradeCore.h"
#include "testsupport/Shots.h"
#include "OrderDialogSupport.h"

#include "orders/COrderDialogs.h"
#include "orders/CSpinButton.h"
#include "orders/OrderSubmission.h"

#include "app/StringTable.h"

#include <QGroupBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

class OrderDialogTest : public ::testing::Test {
protected:
    // The core is declared before env, which holds on to its address. Members are destroyed in
    // reverse order, so the hub and its dialogs go while the core still exists.
    FakeTradeCore core;
    HubWithOrders env{core};

    // Kinds 0, 1, 2, 3 and 10 open the market, limit, stop, trailing and OCO layouts; side 1 buys
    // and 0 sells. A dialog that does not open is recorded as a failure here but still returned as
    // null, so tests that expect a refusal call env.open() instead.
    CCreateOrder* open(const std::wstring& contract, int kind, int side, int amount = 1, int mode = 0)
    {
        CCreateOrder* d = env.open(contract, kind, side, amount, mode);
        EXPECT_NE(d, nullptr);
        return d;
    }
    // isVisibleTo() asks whether the control would show along with the dialog, so the answer does
    // not depend on the dialog itself being on screen.
    static bool visible(CCreateOrder* d, int id) { return d->control(id)->isVisibleTo(d); }
};

struct LayoutRow
{
    // The id of the radio button that selects the layout. The shown and hidden lists name the
    // controls worth checking, not every control of the dialog.
    int radio;
    QString title;
    int groupHeight;
    int dialogHeight;
    QPoint button;
    std::vector<int> shown, hidden;
};

TEST_F(OrderDialogTest, FiveLayouts)
{
    // One dialog goes through all rows, so each row also proves that the layout before it was
    // undone: 1007 is hidden for the market order and has to return for the stop order.
    CCreateOrder* d = open(L"EUR/USD", 0, 1);
    const std::vector<LayoutRow> rows = {
        {1029, "Market Order", 180, 350, {80, 235}, {720, 1059, 1058, 1037, 1010}, {1007, 1009, 1045, 1013, 1046, 1021}},
        {1030, "Stop Order", 210, 520, {80, 400}, {720, 1007, 1009, 1037, 1045, 1013, 1014}, {1058, 1046}},
        {1031, "Limit Order", 200, 520, {80, 400}, {720, 1007, 1045, 1013, 1014}, {1009, 1037, 1058, 1046}},
        {1032, "Trailing Stop", 220, 520, {80, 400}, {720, 1007, 1009, 1037, 1046, 1021, 1022, 1023}, {1045, 1058}},
        {1033, "OCO Order", 200, 520, {80, 400}, {1007, 1045, 1013, 1014}, {720, 1041, 1009, 1037, 1058, 1046}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.title.toStdString());
        ctl<QRadioButton>(d, r.radio)->click();
        EXPECT_EQ(d->windowTitle(), r.title);
        EXPECT_TRUE(ctl<QRadioButton>(d, r.radio)->isChecked());
        EXPECT_EQ(d->control(1044)->height(), r.groupHeight);
        EXPECT_EQ(d->height(), r.dialogHeight);
        EXPECT_EQ(d->control(1)->pos(), r.button);
        // The other two buttons are placed from the submit button. With that one at (80, 235),
        // 1028 stands 10 pixels to the right of its edge at y 240, and button 2 shares the x of
        // 1028 at y 270.
        EXPECT_EQ(d->control(1028)->pos(), QPoint(r.button.x() + d->control(1)->width() + 10, r.button.y() + 5));
        EXPECT_EQ(d->control(2)->pos(), QPoint(d->control(1028)->x(), r.button.y() + 35));
        for (int id : r.shown)
            EXPECT_TRUE(visible(d, id)) << id;
        for (int id : r.hidden)
            EXPECT_FALSE(visible(d, id)) << id;
        vuka::test::saveShot(d, QStringLiteral("order_%1").arg(r.title.toLower().replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
    // The market face has the rate box but it cannot be typed into.
    ctl<QRadioButton>(d, 1029)->click();
    EXPECT_FALSE(d->control(720)->isEnabled());
    ctl<QRadioButton>(d, 1031)->click();
    EXPECT_TRUE(d->control(720)->isEnabled());
    // The loop ended on the OCO layout, whose legs cannot be cleared in a new order; coming from
    // there through the market layout must still leave both legs off for a limit order.
    EXPECT_FALSE(ctl<QCheckBox>(d, 1013)->isChecked());
    EXPECT_FALSE(ctl<QCheckBox>(d, 1014)->isChecked());
}

TEST_F(OrderDialogTest, LotSizeTextsAndAmounts)
{
    // A lot of 999 covers the label of a size that is no round thousand, next to 100000, which is
    // shown as 100K.
    core.addContract(L"TST/ONE", 0.01, 999, L"1.5", L"1.6");
    struct L
    {
        std::wstring contract;
        int amount;
        QString lotText, amountText;
        int amountIndex;
    };
    // An index of -1 means that the index is not checked; otherwise the amount has to be an entry
    // of the list, as 3 is at index 2.
    const std::vector<L> cases = {{L"EUR/USD", 1, "(100K):", "1", 0},
                                  {L"XAU/USD", 25, "(100):", "25", -1},
                                  {L"TST/ONE", 3, "(999):", "3", 2}};
    for (const auto& c : cases) {
        CCreateOrder* d = open(c.contract, 0, 1, c.amount);
        EXPECT_EQ(ctl<QLabel>(d, 1068)->text(), c.lotText);
        EXPECT_EQ(ctl<QComboBox>(d, 721)->currentText(), c.amountText);
        if (c.amountIndex >= 0) {
            EXPECT_EQ(ctl<QComboBox>(d, 721)->currentIndex(), c.amountIndex); // selected, not typed
        }
        d->close();
    }
}

TEST_F(OrderDialogTest, NoQuoteNoDialog)
{
    // Only the bid is spoilt while the offer stays usable, so one missing side is enough to refuse
    // the dialog. A "0" and an empty text count alike.
    core.fids[{L"EUR/USD", 5}] = L"0";
    EXPECT_EQ(env.open(L"EUR/USD", 0, 1), nullptr);
    core.fids[{L"EUR/USD", 5}] = L"";
    EXPECT_EQ(env.open(L"EUR/USD", 0, 1), nullptr);
    // A refused dialog must not stay registered, or the core would keep a pointer to a window that
    // is gone.
    EXPECT_TRUE(core.listeners.empty());
}

TEST_F(OrderDialogTest, SwitchingTheSide)
{
    CCreateOrder* d = open(L"EUR/USD", 1, 1);
    EXPECT_EQ(ctl<QPushButton>(d, 1)->text(), QStringLiteral("Buy"));
    EXPECT_EQ(ctl<QPushButton>(d, 1028)->text(), QStringLiteral("Change To Sell"));
    EXPECT_EQ(d->palette().color(QPalette::Window), QColor(169, 219, 246));
    // A buyer's rate starts at the offer, 1.08532. Switching to sell below reloads it from the
    // bid, 1.08512.
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("1.08532"));
    // The sign tells on which side of the rate the stop leg belongs: below it for a limit buy,
    // above it for a limit sell. Control 1056 shows the opposite sign for the limit leg.
    EXPECT_EQ(ctl<QLabel>(d, 1055)->text(), QStringLiteral("<"));
    ctl<QPushButton>(d, 1028)->click();
    EXPECT_EQ(ctl<QPushButton>(d, 1)->text(), QStringLiteral("Sell"));
    EXPECT_EQ(ctl<QPushButton>(d, 1028)->text(), QStringLiteral("Change To Buy"));
    EXPECT_EQ(d->palette().color(QPalette::Window), QColor(253, 221, 238));
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("1.08512"));
    EXPECT_EQ(ctl<QLabel>(d, 1055)->text(), QStringLiteral(">"));
    EXPECT_EQ(ctl<QLabel>(d, 1056)->text(), QStringLiteral("<"));
    vuka::test::saveShot(d, QStringLiteral("order_limit_sell"));
}

TEST_F(OrderDialogTest, LegLimitsFollowTheRate)
{
    CCreateOrder* d = open(L"EUR/USD", 1, 1);
    typeInto(d, 720, QStringLiteral("1.2"));
    EXPECT_EQ(ctl<QLabel>(d, 1047)->text(), QStringLiteral("1.2"));
    ctl<CSpinButton>(d, 1006)->click(-1); // one pip down, and the limits follow
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("1.1999"));
    // On a limit buy the rate is the border between the legs: the stop leg may rise up to 1.1999
    // and the limit leg starts there.
    EXPECT_DOUBLE_EQ(ctl<CFinanceEdit>(d, 1015)->maximum(), 1.1999);
    EXPECT_DOUBLE_EQ(ctl<CFinanceEdit>(d, 1016)->minimum(), 1.1999);
    // The legs step within their sides but keep what they hold: a leg is judged when the
    // order is submitted.
    EXPECT_EQ(ctl<CFinanceEdit>(d, 1015)->text(), QStringLiteral("1.08532"));
    ctl<QCheckBox>(d, 1014)->click();
    // One pip alone would not carry the leg this far: the result of the step is clamped to the
    // range, whose minimum is 1.1999.
    ctl<CSpinButton>(d, 1063)->click(1);
    EXPECT_DOUBLE_EQ(ctl<CFinanceEdit>(d, 1016)->value(), 1.1999); // stepped up onto its side

    // Selling an OCO order: the stop leg is bounded above by the bid.
    ctl<QRadioButton>(d, 1033)->click();
    ctl<QPushButton>(d, 1028)->click();
    EXPECT_EQ(ctl<QLabel>(d, 1055)->text(), QStringLiteral("<"));
    EXPECT_EQ(ctl<QLabel>(d, 1056)->text(), QStringLiteral(">"));
    // The typed rate of 1.1999 no longer counts for an OCO order; both legs now take the bid as
    // their border.
    EXPECT_DOUBLE_EQ(ctl<CFinanceEdit>(d, 1015)->maximum(), 1.08512);
    EXPECT_DOUBLE_EQ(ctl<CFinanceEdit>(d, 1016)->minimum(), 1.08512);
}

TEST_F(OrderDialogTest, TypedLegsAreJudgedAtSubmissionAndNeverRewrittenByQuotes)
{
    // A buy limit at 1.2 with the legs the wrong way round.
    CCreateOrder* d = open(L"EUR/USD", 1, 1);
    typeInto(d, 720, QStringLiteral("1.2"));
    ctl<QCheckBox>(d, 1013)->click();
    ctl<QCheckBox>(d, 1014)->click();
    typeInto(d, 1015, QStringLiteral("1.3"));
    typeInto(d, 1016, QStringLiteral("1.1"));
    core.pushQuote(L"EUR/USD", 6, L"1.08540"); // the side's own price: the limits are recomputed
    // The push does no more than post an event to the dialog. Delivering it here, without running
    // an event loop, makes its effect visible to the next lines.
    QCoreApplication::sendPostedEvents(d, QuoteUpdateEvent::eventType());
    EXPECT_EQ(ctl<CFinanceEdit>(d, 1015)->text(), QStringLiteral("1.3"));
    EXPECT_EQ(ctl<CFinanceEdit>(d, 1016)->text(), QStringLiteral("1.1"));

    // Each entry cures the refusal of the same index. The stop leg is judged first, so 1.3 is
    // reported and replaced by 1.19 before the limit leg's 1.1 comes up.
    const std::pair<int, const char*> fixes[] = {{1015, "1.19"}, {1016, "1.21"}};
    const QString refusals[] = {QStringLiteral("The stop price must not be above 1.20000. The order was not sent."),
                                QStringLiteral("The limit price must not be below 1.20000. The order was not sent.")};
    for (int i = 0; i < 2; ++i) {
        ctl<QPushButton>(d, 1)->click();
        // Each click adds one message: submission stops at the first leg that fails and does not
        // list both.
        ASSERT_EQ(env.messages.texts.size(), i + 1);
        EXPECT_EQ(env.messages.texts.back(), refusals[i]);
        EXPECT_TRUE(core.inputs.empty());
        EXPECT_TRUE(d->isVisible());
        typeInto(d, fixes[i].first, QString::fromUtf8(fixes[i].second));
    }
    ctl<QPushButton>(d, 1)->click();
    ASSERT_EQ(core.inputs.size(), 1u);
    // A limit order with both legs goes out as type 6; SendTest has the same order with the stop
    // leg alone as type 4 and with the limit leg alone as type 5.
    EXPECT_EQ(core.inputs[0].order_type, 6);
    // Prices are sent with the contract's digits, so the typed 1.2 leaves as 1.20000.
    EXPECT_EQ(core.inputs[0].price, L"1.20000");
    EXPECT_EQ(core.inputs[0].stop_loss_price, L"1.19000");
    EXPECT_EQ(core.inputs[0].stop_earn_price, L"1.21000");

    // An OCO order's reference is the market: a quote that moves it past a typed leg
    // leaves the leg as typed, and the submission refuses it.
    d = open(L"EUR/USD", 10, 1);
    ctl<QCheckBox>(d, 1013)->click();
    ctl<QCheckBox>(d, 1014)->click();
    typeInto(d, 1015, QStringLiteral("1.0855"));
    typeInto(d, 1016, QStringLiteral("1.08"));
    // The bid is the border even for this buy. The stop leg at 1.0855 was above the old bid of
    // 1.08512 and ends up below the new one.
    core.pushQuote(L"EUR/USD", 5, L"1.08600");
    QCoreApplication::sendPostedEvents(d, QuoteUpdateEvent::eventType());
    EXPECT_EQ(ctl<CFinanceEdit>(d, 1015)->text(), QStringLiteral("1.0855"));
    ctl<QPushButton>(d, 1)->click();
    EXPECT_EQ(env.messages.texts.back(),
              QStringLiteral("The stop price must not be below 1.08600. The order was not sent."));
    // The one recorded order is the limit order from above; the refused OCO order has added none.
    EXPECT_EQ(core.inputs.size(), 1u);
}

TEST_F(OrderDialogTest, OpenedAtAPriceItSendsThatPrice)
{
    // As the chart's price panel asks for it: a limit order at the clicked price.
    env.hub->ShowOrderDialog(L"EUR/USD", OrderType::Limit, 0, std::wstring(L"1.09000"), kQuoteOrderLots,
                             OrderDialogMode::New);
    // back() on an empty list is undefined, so the test has to stop here when no dialog opened.
    ASSERT_FALSE(CCreateOrder::OpenOrderDialogs().empty());
    CCreateOrder* d = CCreateOrder::OpenOrderDialogs().back();
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("1.09000"));
    EXPECT_EQ(ctl<QLabel>(d, 1047)->text(), QStringLiteral("1.09000"));
    EXPECT_EQ(ctl<QComboBox>(d, 721)->currentText(), QStringLiteral("1"));
    core.pushQuote(L"EUR/USD", 5, L"1.08600"); // the side's own price
    QCoreApplication::sendPostedEvents(d, QuoteUpdateEvent::eventType());
    // The bid would be the starting rate of a sell order opened without a price. A price handed in
    // has to survive the quote, or the order would go out at a level nobody clicked.
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("1.09000"));
    ctl<QPushButton>(d, 1)->click();
    ASSERT_TRUE(env.messages.texts.isEmpty()) << env.messages.texts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(core.inputs.size(), 1u);
    EXPECT_EQ(core.inputs[0].order_type, 1);
    EXPECT_EQ(core.inputs[0].buy, 0);
    EXPECT_EQ(core.inputs[0].price, L"1.09000");
    // One lot of 100000 units; the amount in the dialog counts lots, while the order carries
    // units.
    EXPECT_EQ(core.inputs[0].qty, 100000);
}

TEST_F(OrderDialogTest, QuotesArriveFromAnotherThread)
{
    CCreateOrder* d = open(L"EUR/USD", 0, 0);
    ASSERT_TRUE(core.isListening(d));
    // The pushes run on a thread of their own, so the dialog's callback is entered outside the GUI
    // thread, where widgets must not be touched.
    std::thread dispatch([&] {
        core.pushQuote(L"GBP/USD", 5, L"9.99999");  // another contract: dropped
        core.pushQuote(L"EUR/USD", 6, L"1.08540");  // offer while selling: only the price line
        core.pushQuote(L"EUR/USD", 5, L"1.08520");  // bid while selling a market order: the rate too
        core.pushQuote(L"EUR/USD", 13, L"1.00000"); // other fields change nothing
    });
    // All four fields have to be handed over before the posted events are delivered, or the checks
    // could run on a half-updated dialog.
    dispatch.join();
    QCoreApplication::sendPostedEvents(d, QuoteUpdateEvent::eventType());
    // Both sides of the line come from the pushes. The rate below follows the bid alone, as a
    // market sell does.
    EXPECT_EQ(ctl<QLabel>(d, 1061)->text(), QStringLiteral("1.08520/1.08540"));
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("1.08520"));

    // A stop order keeps its typed rate; the bid moves the limits only.
    ctl<QRadioButton>(d, 1030)->click();
    typeInto(d, 720, QStringLiteral("1.07"));
    core.pushQuote(L"EUR/USD", 5, L"1.08600");
    QCoreApplication::sendPostedEvents(d, QuoteUpdateEvent::eventType());
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("1.07"));
    // For a stop sell the stop leg has to lie above the order's rate, so its minimum is the typed
    // 1.07 and not the new bid.
    EXPECT_DOUBLE_EQ(ctl<CFinanceEdit>(d, 1015)->minimum(), 1.07);

    // Closing leaves the listeners before the window goes.
    d->close();
    // Once out of the listeners, a later push no longer reaches the closing dialog.
    EXPECT_FALSE(core.isListening(d));
}

TEST_F(OrderDialogTest, ContractChangeReloadsPipsAndLots)
{
    CCreateOrder* d = open(L"EUR/USD", 0, 1);
    setCombo(d, 1003, QStringLiteral("XAU/USD"));
    EXPECT_EQ(d->m_order.contract, L"XAU/USD");
    EXPECT_EQ(ctl<QLabel>(d, 1060)->text(), QStringLiteral("XAU/USD"));
    EXPECT_EQ(d->m_lotSize, 100);
    EXPECT_DOUBLE_EQ(d->m_pips, 0.01);
    EXPECT_EQ(ctl<QLabel>(d, 1068)->text(), QStringLiteral("(100):"));
    EXPECT_EQ(ctl<QLabel>(d, 1061)->text(), QStringLiteral("2035.50/2036.00"));
    // The rate is reloaded as well: a buy takes the new contract's offer. Left at the EUR/USD
    // price, it would be far from the gold market.
    EXPECT_EQ(ctl<CFinanceEdit>(d, 720)->text(), QStringLiteral("2036.00"));
}

TEST_F(OrderDialogTest, OcoLegsStayOnInNewOrders)
{
    CCreateOrder* d = open(L"EUR/USD", 10, 1);
    auto* stop = ctl<QCheckBox>(d, 1013);
    stop->click();
    EXPECT_TRUE(stop->isChecked());
    // This second click tries to clear the leg, which the dialog has to undo because a new OCO
    // order keeps its legs.
    stop->click();
    EXPECT_TRUE(stop->isChecked());
    EXPECT_TRUE(d->control(1015)->isEnabled());
    d->close();

    // Protecting a position: no type buttons, the contract fixed, the legs can be cleared.
    d = open(L"EUR/USD", 10, 1, 1, 3);
    EXPECT_FALSE(visible(d, 1029));
    EXPECT_FALSE(d->control(1003)->isEnabled());
    // The earlier pointer belongs to the dialog closed above, so the box is looked up again. Here
    // the leg is on without a click.
    stop = ctl<QCheckBox>(d, 1013);
    EXPECT_TRUE(stop->isChecked());
    stop->click();
    EXPECT_FALSE(stop->isChecked());
    EXPECT_FALSE(d->control(1015)->isEnabled());
}

TEST_F(OrderDialogTest, AccountExecutiveTradesOnlyHisOwnId)
{
    // User type and id are set before the dialog opens, because the preselected account comes from
    // them. AE7 is not in the account table, so the dialog has to take it from the user id.
    core.userType = UserType::AccountExecutive;
    core.userId = L"AE7";
    CCreateOrder* d = open(L"EUR/USD", 0, 1);
    EXPECT_EQ(ctl<QComboBox>(d, 718)->currentText(), QStringLiteral("AE7"));
    EXPECT_TRUE(d->control(1)->isEnabled());
    EXPECT_TRUE(visible(d, 1026));
    setCombo(d, 718, QStringLiteral("A1001"));
    EXPECT_FALSE(d->control(1)->isEnabled());
    // Typing the account is held to the same rule.
    ctl<QComboBox>(d, 718)->setEditText(QStringLiteral("AE7"));
    EXPECT_TRUE(d->control(1)->isEnabled());
    ctl<QComboBox>(d, 718)->setEditText(QStringLiteral("a1001"));
    // The typed code first becomes the listed spelling and is then judged: A1001 is a known
    // account but not the user's own.
    EXPECT_EQ(ctl<QComboBox>(d, 718)->currentText(), QStringLiteral("A1001"));
    EXPECT_FALSE(d->control(1)->isEnabled());
    // click() on a disabled button does nothing, so no order may be recorded.
    ctl<QPushButton>(d, 1)->click();
    EXPECT_TRUE(core.inputs.empty());
}

TEST_F(OrderDialogTest, ClientHasNoSearchButton)
{
    CCreateOrder* d = open(L"EUR/USD", 0, 1);
    EXPECT_FALSE(visible(d, 1026));
    EXPECT_EQ(ctl<QComboBox>(d, 718)->currentText(), QStringLiteral("A1001"));
}

TEST_F(OrderDialogTest, LanguageSwitchRelabelsAtOnce)
{
    // The language texts are read from the source folder, so the test does not depend on an
    // installed copy.
    LanguageModule::setFolder(VUKA_TERMINAL_LANG_SOURCE_DIR);
    CCreateOrder* d = open(L"EUR/USD", 1, 1);
    env.hub->SwitchLanguageAll(1);
    const QString chinese = LoadResString(155);
    // Guards the checks below: if the table failed to load and the English text came back,
    // comparing labels with LoadResString would prove nothing.
    EXPECT_NE(chinese, QStringLiteral("Order"));
    EXPECT_EQ(ctl<QGroupBox>(d, 1044)->title(), chinese);
    EXPECT_EQ(ctl<QPushButton>(d, 1)->text(), LoadResString(182));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Limit Order")); // the title follows the next layout
    vuka::test::saveShot(d, QStringLiteral("order_limit_chinese"));
    // LoadResString serves the whole program, so the language is set back; other tests compare
    // English labels.
    env.hub->SwitchLanguageAll(0);
    EXPECT_EQ(ctl<QGroupBox>(d, 1044)->title(), QStringLiteral("Order"));
}

// What leaves the dialog, case by case.
struct SendCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::wstring contract;
    int kind;
    int side;
    QString account;       // empty: the preselected one
    QString amount;
    int userType;
    // Runs on the open dialog after the account and amount are entered. Null leaves all other
    // controls as they opened.
    std::function<void(CCreateOrder*)> fill;
    // expected (when message is empty)
    QString message;
    int type = 0;
    std::wstring accode = {};
    int qty = 0;
    // What the trailing price holds depends on the order: the maximum pips as a price distance,
    // the trailing order's own price, or "0.0" when neither applies.
    std::wstring price = {}, trailingPrice = {};
    // An order without maximum pips carries -1.0 here, so the default is the unset value and not
    // zero. The two moves at the end work the same way.
    double orderPips = -1.0;
    std::wstring trigger = {};
    std::wstring stopPrice = {}, stopTrigger = {}, earnPrice = {};
    int gtc = 0;
    double marketMove = -1.0, orderMove = -1.0;
};

// Each case gets a fresh fixture, so the recorded orders and messages start empty.
class SendTest : public OrderDialogTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, SendsExactlyThis)
{
    const SendCase& c = GetParam();
    core.userType = c.userType;
    CCreateOrder* d = open(c.contract, c.kind, c.side);
    if (!c.account.isEmpty())
        ctl<QComboBox>(d, 718)->setEditText(c.account);
    if (!c.amount.isEmpty())
        ctl<QComboBox>(d, 721)->setEditText(c.amount);
    if (c.fill)
        c.fill(d);
    ctl<QPushButton>(d, 1)->click();
    if (!c.message.isEmpty()) {
        EXPECT_TRUE(core.inputs.empty());
        ASSERT_EQ(env.messages.texts.size(), 1);
        EXPECT_EQ(env.messages.texts.front(), c.message);
        // A refusal must cost the user nothing: the window stays open, and it goes on receiving
        // quotes.
        EXPECT_TRUE(d->isVisible()); // the dialog stays with every entry
        EXPECT_TRUE(core.isListening(d));
        return;
    }
    ASSERT_TRUE(env.messages.texts.isEmpty()) << env.messages.texts.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(core.inputs.size(), 1u);
    // The size was asserted above; front() on an empty vector would be undefined.
    const COrder& o = core.inputs.front();
    EXPECT_EQ(o.order_type, c.type);
    EXPECT_EQ(o.contract, c.contract);
    EXPECT_EQ(o.buy, c.side);
    EXPECT_EQ(o.accode, c.accode);
    EXPECT_EQ(o.AE, L"AE01");
    EXPECT_EQ(o.qty, c.qty);
    EXPECT_EQ(o.price, c.price);
    EXPECT_EQ(o.trailing_order_price, c.trailingPrice);
    EXPECT_EQ(o.order_pips, c.orderPips);
    EXPECT_EQ(o.order_trigger_side, c.trigger);
    EXPECT_EQ(o.stop_loss_price, c.stopPrice);
    EXPECT_EQ(o.stop_trigger_side, c.stopTrigger);
    EXPECT_EQ(o.stop_earn_price, c.earnPrice);
    EXPECT_EQ(o.isGTC, c.gtc);
    EXPECT_EQ(o.trailing_market_move, c.marketMove);
    EXPECT_EQ(o.trailing_order_move, c.orderMove);
    // The time itself changes from run to run, so just its length is checked: 10 characters of
    // date, a space and 8 of time.
    EXPECT_EQ(o.info4.size(), 19u); // "%d/%m/%Y %H:%M:%S"
    // A dialog that has sent its order has left the listeners, unlike a refused one.
    EXPECT_FALSE(core.isListening(d));
}

// An empty text serves two columns: keep the preselected account, and expect no message.
const QString kNone;
// The helpers return actions instead of performing them, because the cases are built before any
// dialog exists.
auto check = [](int id) { return [id](CCreateOrder* d) { ctl<QCheckBox>(d, id)->click(); }; };
std::function<void(CCreateOrder*)> steps(std::vector<std::function<void(CCreateOrder*)>> all)
{
    // The list is captured by value, since the argument is gone when the action runs. The order
    // counts: a leg's box is checked before its price is typed.
    return [all](CCreateOrder* d) {
        for (const auto& s : all)
            s(d);
    };
}
auto type = [](int id, const char* text) { return [id, text](CCreateOrder* d) { typeInto(d, id, QString::fromUtf8(text)); }; };
// In a list that cannot be edited, the text has to match an entry exactly, because setCombo looks
// it up there.
auto choose = [](int id, const char* text) { return [id, text](CCreateOrder* d) { setCombo(d, id, QString::fromUtf8(text)); }; };

// The expected numbers follow from the core's tables. Five pips of EUR/USD are 5 x 0.0001 =
// 0.00050, and 1,000 pips of USD/JPY are 1,000 x 0.01 = 10.000. The trailing buy sends the bid as
// its price, and its typed 1.09 plus 3 pips as 1.09030. For quantities, 1.25 lots of silver are
// 1.25 x 5000 = 6250, and half a lot of gold is 50 units, while half a lot of EUR/USD is refused.
INSTANTIATE_TEST_SUITE_P(
    Orders, SendTest,
    ::testing::Values(
        SendCase{"MarketBuy", L"EUR/USD", 0, 1, kNone, "2", 1, nullptr, kNone, 0, L"A1001", 200000, L"1.08532", L"0.0",
                 -1.0, L"", L"0.0", L"", L"0.0", 0, -1.0, -1.0},
        SendCase{"MarketSellMaxPips", L"EUR/USD", 0, 0, kNone, "1", 1, steps({check(1037), type(1010, "5")}), kNone,
                 0, L"A1001", 100000, L"1.08512", L"0.00050", 5.0, L"", L"0.0", L"", L"0.0", 0, -1.0, -1.0},
        SendCase{"LimitBuyStopLeg", L"EUR/USD", 1, 1, kNone, "1", 1,
                 steps({type(720, "1.08"), check(1013), type(1015, "1.07")}), kNone, 4, L"A1001", 100000, L"1.08000",
                 L"0.0", -1.0, L"", L"1.07000", L"B", L"0.0", 0, -1.0, -1.0},
        SendCase{"LimitSellLimitLeg", L"EUR/USD", 1, 0, kNone, "1", 1,
                 steps({type(720, "1.09"), check(1014), type(1016, "1.07"), choose(1007, "GTC")}), kNone, 5, L"A1001",
                 100000, L"1.09000", L"0.0", -1.0, L"", L"0.0", L"", L"1.07000", 1, -1.0, -1.0},
        SendCase{"LimitBuyOco", L"EUR/USD", 1, 1, kNone, "3", 1,
                 steps({check(1013), check(1014), type(1015, "1.07"), type(1016, "1.1"), choose(1017, "OFFER")}), kNone,
                 6, L"A1001", 300000, L"1.08532", L"0.0", -1.0, L"", L"1.07000", L"O", L"1.10000", 0, -1.0, -1.0},
        SendCase{"StopBuyOfferStopLeg", L"EUR/USD", 2, 1, kNone, "1", 1,
                 steps({type(720, "1.1"), choose(1009, "OFFER"), check(1013), type(1015, "1.06")}), kNone, 7, L"A1001",
                 100000, L"1.10000", L"0.0", -1.0, L"O", L"1.06000", L"B", L"0.0", 0, -1.0, -1.0},
        SendCase{"StopSellLimitLegPips", L"USD/JPY", 2, 0, kNone, "1", 1,
                 steps({type(720, "150"), check(1014), type(1016, "149.5"), check(1037), type(1010, "1,000")}), kNone,
                 8, L"A1001", 100000, L"150.000", L"10.000", 1000.0, L"B", L"0.0", L"", L"149.500", 0, -1.0, -1.0},
        SendCase{"StopBuyBothGtc", L"EUR/USD", 2, 1, kNone, "1", 1,
                 steps({check(1013), check(1014), choose(1007, "GTC"), check(1018), type(1019, "12")}), kNone, 9,
                 L"A1001", 100000, L"1.08532", L"0.0", -1.0, L"B", L"1.08532", L"B", L"1.08532", 1, -1.0, -1.0},
        SendCase{"TrailingBuyBidDynamic", L"EUR/USD", 3, 1, kNone, "1", 1,
                 steps({type(720, "1.09"), choose(1021, "Dynamic"), type(1022, "10"), type(1023, "2"), check(1037),
                        type(1010, "3")}),
                 kNone, 3, L"A1001", 100000, L"1.08512", L"1.09030", 3.0, L"B", L"0.0", L"", L"0.0", 0, 10.0, 2.0},
        SendCase{"OcoSell", L"EUR/USD", 10, 0, kNone, "1", 1,
                 steps({check(1013), check(1014), type(1015, "1.07"), type(1016, "1.1")}), kNone, 10, L"A1001",
                 100000, L"1.08512", L"0.0", -1.0, L"", L"1.07000", L"B", L"1.10000", 0, -1.0, -1.0},
        SendCase{"GoldHalfLot", L"XAU/USD", 0, 1, kNone, "0.5", 1, nullptr, kNone, 0, L"A1001", 50, L"2036.00",
                 L"0.0", -1.0, L"", L"0.0", L"", L"0.0", 0, -1.0, -1.0},
        SendCase{"SilverLimitOnBullionAccount", L"XAG/USD", 1, 0, "B1234", "1.25", 1, type(720, "24.2"), kNone, 1,
                 L"B1234", 6250, L"24.2000", L"0.0", -1.0, L"", L"0.0", L"", L"0.0", 0, -1.0, -1.0},
        SendCase{"LowerCaseAccount", L"EUR/USD", 0, 1, "x1234", "1", 1, nullptr, kNone, 0, L"X1234", 100000,
                 L"1.08532", L"0.0", -1.0, L"", L"0.0", L"", L"0.0", 0, -1.0, -1.0},
        SendCase{"GoldOnCurrencyAccount", L"XAU/USD", 0, 1, "X1234", "1", 1, nullptr,
                 QString::fromStdWString(order_entry::kAccountContractMismatch)},
        SendCase{"CurrencyOnBullionAccount", L"EUR/USD", 0, 1, "B1234", "1", 1, nullptr,
                 QString::fromStdWString(order_entry::kAccountContractMismatch)},
        SendCase{"UnknownAccount", L"EUR/USD", 0, 1, "Z9", "1", 1, nullptr,
                 QString::fromStdWString(order_entry::kWrongAccount)},
        SendCase{"SupervisorOnAll", L"EUR/USD", 0, 1, "ALL", "1", 0, nullptr,
                 QString::fromStdWString(order_entry::kSelectAccount)},
        SendCase{"HalfLotOfACurrency", L"EUR/USD", 0, 1, kNone, "0.5", 1, nullptr,
                 QString::fromStdWString(order_entry::kNoQuantity)}),
    [](const ::testing::TestParamInfo<SendCase>& param) { return std::string(param.param.name); });

TEST_F(OrderDialogTest, UnknownLotSizeNeverSends)
{
    // The quotes are valid, so the dialog opens despite the lot size of 0. The refusal has to come
    // at submission, because lots cannot be turned into units.
    core.addContract(L"NEW/ONE", 0.0001, 0, L"1.1", L"1.2");
    CCreateOrder* d = open(L"NEW/ONE", 0, 1);
    EXPECT_EQ(ctl<QLabel>(d, 1068)->text(), QStringLiteral("(0):"));
    ctl<QPushButton>(d, 1)->click();
    EXPECT_TRUE(core.inputs.empty());
    ASSERT_EQ(env.messages.texts.size(), 1);
    EXPECT_EQ(env.messages.texts.front(), QString::fromStdWString(order_entry::kLotSizeUnknown));
}

TEST_F(OrderDialogTest, QuickOrdersTradeTheAccountThePanesShow)
{
    // In this mode a request at the clicked side sends the order at once, without a dialog to
    // correct the account in.
    env.hub->GetSettings().TradeMode = 1;
    // The core's current account is the first one at login; the panes show "ALL".
    core.curAccount = L"A1001";
    core.addAccount(L"AE7"); // the account executive's own account
    struct Case
    {
        int userType;
        std::wstring userId, shown;
        QString refusal; // empty: sent on the shown account
    };
    // EUR/USD is bought in each case. A1001 is fine for the supervisor but refused to the account
    // executive, who may trade just AE7.
    const Case cases[] = {
        {UserType::Supervisor, L"SUPER1", L"ALL", QString::fromStdWString(order_entry::kSelectAccount)},
        {UserType::Supervisor, L"SUPER1", L"B1234", QString::fromStdWString(order_entry::kAccountContractMismatch)},
        {UserType::Supervisor, L"SUPER1", L"A1001", {}},
        {UserType::AccountExecutive, L"AE7", L"ALL", QString::fromStdWString(order_entry::kSelectAccount)},
        {UserType::AccountExecutive, L"AE7", L"A1001", QString::fromStdWString(order_entry::kOwnAccountOnly)},
        {UserType::AccountExecutive, L"AE7", L"AE7", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdWString(c.userId + L" on " + c.shown).toStdString());
        core.userType = c.userType;
        core.userId = c.userId;
        // Core and hub are shared by all cases, so the recordings are emptied to let each count
        // start from zero.
        core.inputs.clear();
        env.messages.texts.clear();
        // This changes the hub's account while the core's stays A1001. An order that took the
        // core's account would go through for "ALL" instead of being refused.
        env.hub->setCurrentAccountCode(c.shown);
        env.hub->ShowOrderDialog(L"EUR/USD", OrderRequestKind::AtClickedSide, 1, std::nullopt, 1, 0);
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(core.inputs.empty());
            EXPECT_EQ(env.messages.texts, QStringList{c.refusal});
            continue;
        }
        ASSERT_EQ(core.inputs.size(), 1u);
        EXPECT_EQ(core.inputs.front().accode, c.shown);
        // Buying takes the offer straight from the core's table.
        EXPECT_EQ(core.inputs.front().price, L"1.08532");
    }
}

// Runs the modal change of a working order; `act` runs on the open dialog, which then
// submits. Returns the order the hub sent.
class ModifyTest : public OrderDialogTest {
protected:
    std::optional<std::pair<int, COrder>> runModify(int orderNo, std::function<void(CCreateOrder*)> act)
    {
        // ModifyOrderDialog blocks until the dialog closes, so the timer is set beforehand and
        // fires inside the dialog's own event loop.
        QTimer::singleShot(0, [act] {
            auto* d = qobject_cast<CCreateOrder*>(QApplication::activeModalWidget());
            // Without an open order dialog there is nothing to click; the caller then sees the
            // missing change as an empty result.
            if (!d)
                return;
            if (act)
                act(d);
            ctl<QPushButton>(d, 1)->click();
        });
        // 0 means that the change was accepted; CancelSendsNothing expects 1 for a dialog that was
        // cancelled.
        const int result = env.hub->ModifyOrderDialog(orderNo);
        if (result != 0 || core.modifies.empty())
            return std::nullopt;
        // Changes pile up when a test runs several orders, so the newest one is the answer.
        return core.modifies.back();
    }
};

COrder workingOrder(int no, const std::wstring& contract, int type, int buy, const std::wstring& price, int qty)
{
    COrder o;
    o.order_code = std::to_wstring(no);
    o.order_no = no;
    o.accode = L"A1001";
    o.AE = L"AE01";
    o.contract = contract;
    o.order_type = type;
    o.buy = buy;
    o.price = price;
    o.qty = qty;
    // GTC is set so that a dialog which fell back to another validity would be noticed when the
    // sent order is compared.
    o.isGTC = 1;
    o.status = L"OP";
    o.sub_status = L"XX";
    // Marks an order whose stop leg has no pips; tests with a stop leg put 0.0 or a real number
    // here.
    o.stop_pips = -1.0;
    return o;
}

void expectSameSentFields(const COrder& sent, const COrder& held)
{
    // Compared field by field, so that one run reports all differences. The order number is
    // checked separately, since it travels beside the order.
    EXPECT_EQ(sent.order_code, held.order_code);
    EXPECT_EQ(sent.accode, held.accode);
    EXPECT_EQ(sent.AE, held.AE);
    EXPECT_EQ(sent.contract, held.contract);
    EXPECT_EQ(sent.order_type, held.order_type);
    EXPECT_EQ(sent.buy, held.buy);
    EXPECT_EQ(sent.price, held.price);
    EXPECT_EQ(sent.qty, held.qty);
    EXPECT_EQ(sent.isGTC, held.isGTC);
    EXPECT_EQ(sent.order_trigger_side, held.order_trigger_side);
    EXPECT_EQ(sent.order_pips, held.order_pips);
    EXPECT_EQ(sent.trailing_order_price, held.trailing_order_price);
    EXPECT_EQ(sent.stop_loss_price, held.stop_loss_price);
    EXPECT_EQ(sent.stop_trigger_side, held.stop_trigger_side);
    EXPECT_EQ(sent.stop_pips, held.stop_pips);
    EXPECT_EQ(sent.stop_earn_price, held.stop_earn_price);
    EXPECT_EQ(sent.trailing_market_move, held.trailing_market_move);
    EXPECT_EQ(sent.trailing_order_move, held.trailing_order_move);
}

TEST_F(ModifyTest, UnchangedOrdersAreSentAsTheBrokerHoldsThem)
{
    std::vector<COrder> orders;
    // 50 units are half a lot of gold. The dialog edits lots, so the quantity has to survive the
    // way to 0.5 and back.
    COrder combo = workingOrder(10003, L"XAU/USD", OrderType::LimitOco, 1, L"2031.00", 50);
    combo.stop_loss_price = L"2010.00";
    combo.stop_trigger_side = L"O";
    combo.stop_pips = 0.0;
    combo.stop_earn_price = L"2050.00";
    orders.push_back(combo);
    COrder stop = workingOrder(10004, L"EUR/USD", OrderType::Stop, 0, L"1.07000", 200000);
    stop.order_trigger_side = L"O";
    // The pips and the distance below have to agree, as in a new order: 4 x 0.0001 = 0.00040.
    stop.order_pips = 4.0;
    stop.trailing_order_price = L"0.00040";
    orders.push_back(stop);
    COrder trailing = workingOrder(10005, L"USD/JPY", OrderType::TrailingStop, 1, L"151.260", 100000);
    trailing.order_trigger_side = L"O";
    // The figures are consistent: 152.000 plus 3 pips of 0.01 gives 152.030, and the price of
    // 151.260 is the offer, matching the trigger "O".
    trailing.trailing_order_price = L"152.030";
    trailing.order_pips = 3.0;
    trailing.trailing_market_move = 20.0;
    trailing.trailing_order_move = 5.0;
    orders.push_back(trailing);
    // 12500 units are 2.5 lots of 5000, again no whole number of lots, and the price equals the
    // bid in the core's table.
    COrder oco = workingOrder(10006, L"XAG/USD", OrderType::Oco, 0, L"24.1500", 12500);
    oco.stop_loss_price = L"23.5000";
    oco.stop_trigger_side = L"B";
    oco.stop_pips = 0.0;
    oco.stop_earn_price = L"25.0000";
    orders.push_back(oco);

    for (const COrder& held : orders) {
        SCOPED_TRACE(held.order_no);
        // The hub is given just the number, so the order has to be in the cache before the dialog
        // is asked for.
        core.orderCache[held.order_no] = held;
        QString title;
        const auto sent = runModify(held.order_no, [&title](CCreateOrder* d) {
            title = d->windowTitle();
            vuka::test::saveShot(d, QStringLiteral("modify_%1").arg(d->m_order.order_no));
        });
        // Stops before the empty result would be dereferenced.
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->first, held.order_no);
        expectSameSentFields(sent->second, held);
        EXPECT_TRUE(core.inputs.empty()); // a change is sent by the hub, never by the dialog
    }
}

TEST_F(ModifyTest, LoadsEveryFieldIntoTheControls)
{
    COrder held = workingOrder(10007, L"EUR/USD", OrderType::StopStopLoss, 1, L"1.09000", 300000);
    held.order_trigger_side = L"O";
    held.stop_loss_price = L"1.08000";
    held.stop_trigger_side = L"O";
    held.stop_pips = 6.0;
    core.orderCache[held.order_no] = held;
    // The controls exist only while the dialog is open, so their state is copied out here and
    // judged after runModify returns.
    std::map<int, QString> texts;
    std::map<int, bool> checks;
    const auto sent = runModify(held.order_no, [&](CCreateOrder* d) {
        for (int id : {718, 1003, 721, 1007, 1009, 1017})
            texts[id] = ctl<QComboBox>(d, id)->currentText();
        for (int id : {720, 1010, 1015, 1019})
            texts[id] = ctl<CFinanceEdit>(d, id)->text();
        for (int id : {1037, 1013, 1014, 1018})
            checks[id] = ctl<QCheckBox>(d, id)->isChecked();
        // A change may touch neither the type nor the contract: the type buttons are expected to
        // be hidden and the contract box disabled.
        checks[1029] = ctl<QRadioButton>(d, 1029)->isVisible();
        checks[1003] = d->control(1003)->isEnabled();
        // A new price is typed before OK.
        typeInto(d, 720, QStringLiteral("1.0950"));
    });
    EXPECT_EQ(texts[718], QStringLiteral("A1001"));
    EXPECT_EQ(texts[1003], QStringLiteral("EUR/USD"));
    // 300000 units divided by the lot of 100000.
    EXPECT_EQ(texts[721], QStringLiteral("3"));
    EXPECT_EQ(texts[1007], QStringLiteral("GTC"));
    EXPECT_EQ(texts[1009], QStringLiteral("OFFER"));
    EXPECT_EQ(texts[1017], QStringLiteral("OFFER"));
    EXPECT_EQ(texts[720], QStringLiteral("1.09000"));
    EXPECT_EQ(texts[1015], QStringLiteral("1.08000"));
    // The leg's 6.0 pips appear with five decimals, yet they have to go back as exactly 6.0.
    EXPECT_EQ(texts[1019], QStringLiteral("6.00000"));
    EXPECT_FALSE(checks[1037]);
    EXPECT_TRUE(checks[1013]);
    EXPECT_FALSE(checks[1014]);
    EXPECT_TRUE(checks[1018]);
    EXPECT_FALSE(checks[1029]);
    EXPECT_FALSE(checks[1003]);
    ASSERT_TRUE(sent.has_value());
    // The typed 1.0950 is sent with five decimals, and the checks after it make sure that the
    // untouched fields stay as they were held.
    EXPECT_EQ(sent->second.price, L"1.09500");
    EXPECT_EQ(sent->second.order_type, OrderType::StopStopLoss);
    EXPECT_EQ(sent->second.stop_pips, 6.0);
    EXPECT_EQ(sent->second.order_code, L"10007");
}

TEST_F(ModifyTest, CancelSendsNothing)
{
    core.orderCache[10008] = workingOrder(10008, L"EUR/USD", OrderType::Limit, 1, L"1.08000", 100000);
    // Button 2 leaves the dialog without submitting; the timer is needed because the call below
    // blocks.
    QTimer::singleShot(0, [] {
        if (auto* d = qobject_cast<CCreateOrder*>(QApplication::activeModalWidget()))
            ctl<QPushButton>(d, 2)->click();
    });
    EXPECT_EQ(env.hub->ModifyOrderDialog(10008), 1);
    EXPECT_TRUE(core.modifies.empty());
    // Cancelling must also take the dialog out of the quote listeners.
    EXPECT_TRUE(core.listeners.empty());
}

TEST_F(OrderDialogTest, CancelConfirmationSendsNothingOnDecline)
{
    // Declining comes first. The single entry found at the end therefore proves both that the
    // refusal sent nothing and that the consent sent one cancellation.
    for (const bool yes : {false, true}) {
        QTimer::singleShot(0, [yes] {
            // The confirmation is reached as whatever window is modal at the time, so the test
            // does not depend on its class.
            if (auto* w = QApplication::activeModalWidget())
                ctl<QPushButton>(w, yes ? 1 : 2)->click();
        });
        EXPECT_EQ(ConfirmCancelOrder(*env.hub, 10001, nullptr), yes);
    }
    EXPECT_EQ(core.cancels, std::vector<int>{10001});
}

} // namespace
