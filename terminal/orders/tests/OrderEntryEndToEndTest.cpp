// Orders entered in the real dialog, offscreen, through the hub and the real core, reach
// the broker simulator over TLS exactly as entered; an unchanged modification is sent as
// the broker holds the order.
#include "testsupport/Shots.h"
#include "OrderDialogSupport.h"

#include "orders/OrderSubmission.h"

#include "core/CoreSettings.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"

#include "platform/base/Numbers.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// The user and password set here must stay equal to the pair SetUp passes to coreSettingsFor,
// because the core connects to this simulator with them.
brokersim::SimulatorOptions options()
{
    brokersim::SimulatorOptions o;
    o.streamUser = "feeduser";
    o.streamPassword = "feed-pw";
    o.extraListeners = false;
    return o;
}

// Runs the event loop until the condition holds (or the time is up).
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s)
{
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // that turns true in the last pass still counts even if the limit has just gone by. A
    // condition that blocks is not cut short.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        // Events have to be pumped here rather than slept through: the dialog, the timers and
        // whatever is posted to this thread move on only while the loop runs. The short qWait
        // keeps the polling from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

// One simulator serves the whole suite, while each test gets its own core and hub. The simulator's
// request log therefore carries over between tests, so a test notes the log's size before it acts
// and looks only at what comes after.
class OrderEntryEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sim = new brokersim::Simulator(options());
        sim->start();
        for (const char* code : {"X1234", "B1234"})
            sim->state().addAccount(brokersim::Account{code, "Test account", "AE01", "HKD", false, {}});
        // newOrderAt finds orders by this user name, and SetUp logs in with the same name and
        // password, so the three places change together. The user may trade on A1001, X1234 and
        // B1234, the accounts the tests enter.
        sim->state().addUser(brokersim::User{"trader9", "trader9pw", brokersim::kClient, "", {"A1001", "X1234", "B1234"},
                                             false, {}});
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }

    void SetUp() override
    {
        // The order of steps matters: the hub is built on the core, the core is then initialized
        // with that hub, and only then does the login follow. A failed assertion ends SetUp early,
        // but gtest still runs TearDown.
        CoreSettings s = brokersim::coreSettingsFor(*sim, "feeduser", "feed-pw");
        core = CreateTradeCore(s);
        ASSERT_NE(core, nullptr);
        env = std::make_unique<HubWithOrders>(*core);
        ASSERT_TRUE(core->Initialize(env->hub.get()));
        ASSERT_EQ(core->Login(L"trader9", L"trader9pw", nullptr), 0);
        // Dialogs are opened only once each contract has a positive quote, since some expected
        // prices, such as 1.08532 for the market order, are never typed in. The failure text
        // copies seven characters, so a contract added here needs a seven-character ASCII name.
        for (const wchar_t* c : {L"EUR/USD", L"XAU/USD", L"XAG/USD"})
            ASSERT_TRUE(waitFor([&] { return finance_edit::ValueOf(core->GetFidValue(c, 6)) > 0.0; }))
                << "no quote for " << std::string(c, c + 7);
    }
    void TearDown() override
    {
        // The core is null if SetUp failed to create it, hence the checks. The hub was built on a
        // reference to the core, so it is destroyed before the core is released.
        if (core)
            core->Logout(nullptr);
        env.reset();
        if (core)
            core->Release();
    }

    // The order the simulator received next after `before` orders.
    std::optional<brokersim::Order> newOrderAt(std::size_t before)
    {
        // The caller must take `before` ahead of the click; taken later it could already include
        // the new request, and this wait would run out.
        if (!waitFor([&] { return sim->requests("InputOrder").size() > before; }))
            return std::nullopt;
        // The log is only appended to, so index `before` is the first request after the count was
        // taken.
        const auto input = sim->requests("InputOrder")[before];
        std::optional<brokersim::Order> found;
        // The request can be logged before the order appears in the simulator's state, so this is
        // a second wait. An order matches on creator, price text, account and a number above
        // lastSeen, which keeps an earlier order with the same price and account from being
        // returned again. The result is carried by `found`, so the return value is not needed.
        waitFor([&] {
            for (const auto& o : sim->state().orders())
                if (o.f[brokersim::created_by] == "trader9" && o.f[brokersim::price] == priceAt(input) &&
                    o.f[brokersim::accode] == input.param("accode") && o.number() > lastSeen)
                    found = o;
            return found.has_value();
        });
        if (found)
            lastSeen = found->number();
        return found;
    }
    std::string priceAt(const brokersim::RecordedRequest& r)
    {
        // The simulator keeps prices in the contract's precision, as the dialog sends them.
        return r.param("price");
    }

    // ASSERT_NE cannot be used in a function that returns a value, so this only records the
    // failure. Callers assert again before they use the pointer.
    CCreateOrder* open(const std::wstring& contract, int kind, int side)
    {
        CCreateOrder* d = env->open(contract, kind, side);
        EXPECT_NE(d, nullptr);
        return d;
    }

    static brokersim::Simulator* sim;
    ITradeCore* core = nullptr;
    std::unique_ptr<HubWithOrders> env;
    int lastSeen = 0;
};

brokersim::Simulator* OrderEntryEndToEndTest::sim = nullptr;

// Compares by value where the number of decimals in the text should not matter.
double num(const std::string& text) { return platform::parseLeadingDouble(text); }

TEST_F(OrderEntryEndToEndTest, EachOrderTypeArrivesAsEntered)
{
    using namespace brokersim;
    // The cases below fill this by position, so members must keep their order.
    struct Case
    {
        const char* name;
        std::wstring contract;
        int kind, side;
        QString account, amount;
        // May be null, as in the market case, when account and amount are all that is entered.
        std::function<void(CCreateOrder*)> fill;
        std::map<int, std::string> fields; // exact texts at the simulator
        // For values whose text form is not under test. The cases expect -1 for pips and moves
        // that were not entered.
        std::map<int, double> numbers;     // numeric fields at the simulator
    };
    const auto click = [](int id) { return [id](CCreateOrder* d) { ctl<QCheckBox>(d, id)->click(); }; };
    const auto type = [](int id, const char* t) { return [id, t](CCreateOrder* d) { typeInto(d, id, QString::fromUtf8(t)); }; };
    const auto choose = [](int id, const char* t) { return [id, t](CCreateOrder* d) { setCombo(d, id, QString::fromUtf8(t)); }; };
    // Steps run in the listed order. A checkbox such as 1013 is clicked before the price belonging
    // to it, 1015, is typed.
    const auto all = [](std::vector<std::function<void(CCreateOrder*)>> steps) {
        return [steps](CCreateOrder* d) {
            for (const auto& s : steps)
                s(d);
        };
    };
    // Amounts are typed in lots and arrive in units: 2 lots of EUR/USD become 200000, 1.25 of
    // silver 6250 and 0.5 of gold 50. Prices arrive padded to the contract's decimals: 5 for
    // EUR/USD, 4 for silver, 2 for gold, so "24" arrives as "24.0000". In the trailing case, 1.09
    // with 3 pips gives 1.09 + 3 x 0.0001 = 1.09030.
    const std::vector<Case> cases = {
        {"market buy", L"EUR/USD", 0, 1, "A1001", "2", nullptr,
         {{order_type, "0"}, {buy, "1"}, {qty, "200000"}, {OrderField::price, "1.08532"}, {order_trigger_side, ""},
          {isGTC, "0"}, {AE, "AE01"}},
         {{order_pips, -1.0}, {trailing_market_move, -1.0}, {stop_pips, -1.0}}},
        {"limit buy with stop loss, GTC", L"EUR/USD", 1, 1, "A1001", "1",
         all({type(720, "1.08"), click(1013), type(1015, "1.07"), choose(1007, "GTC")}),
         {{order_type, "4"}, {OrderField::price, "1.08000"}, {stop_loss_price, "1.07000"}, {stop_trigger_side, "B"},
          {stop_earn_price, "0.00000"}, {isGTC, "1"}, {qty, "100000"}},
         {{stop_pips, -1.0}}},
        {"silver stop sell with both legs", L"XAG/USD", 2, 0, "B1234", "1.25",
         all({type(720, "24"), click(1013), click(1014), type(1015, "24.5"), type(1016, "23.8"),
              choose(1017, "OFFER"), choose(1009, "OFFER")}),
         {{order_type, "9"}, {buy, "0"}, {qty, "6250"}, {OrderField::price, "24.0000"}, {order_trigger_side, "O"},
          {stop_loss_price, "24.5000"}, {stop_trigger_side, "O"}, {stop_earn_price, "23.8000"}},
         {}},
        {"trailing stop with max pips and moves", L"EUR/USD", 3, 1, "A1001", "1",
         all({type(720, "1.09"), choose(1009, "OFFER"), click(1037), type(1010, "3"), choose(1021, "Dynamic"),
              type(1022, "10"), type(1023, "2")}),
         {{order_type, "3"}, {OrderField::price, "1.08532"}, {trailing_order_price, "1.09030"},
          {order_trigger_side, "O"}},
         {{order_pips, 3.0}, {trailing_market_move, 10.0}, {trailing_order_move, 2.0}}},
        {"gold OCO sell, half a lot", L"XAU/USD", 10, 0, "A1001", "0.5",
         all({click(1013), click(1014), type(1015, "2030"), type(1016, "2040")}),
         {{order_type, "10"}, {qty, "50"}, {OrderField::price, "2035.50"}, {stop_loss_price, "2030.00"},
          {stop_earn_price, "2040.00"}, {stop_trigger_side, "B"}, {order_trigger_side, ""}},
         {}},
    };
    for (const auto& c : cases) {
        // Names the case in any failure. An ASSERT that fails inside the loop ends the whole test,
        // so later cases do not run, while a failed EXPECT lets them go on.
        SCOPED_TRACE(c.name);
        const auto before = sim->requests("InputOrder").size();
        CCreateOrder* d = open(c.contract, c.kind, c.side);
        ASSERT_NE(d, nullptr);
        ctl<QComboBox>(d, 718)->setEditText(c.account);
        ctl<QComboBox>(d, 721)->setEditText(c.amount);
        // Calling an empty std::function would throw, so the null case is skipped.
        if (c.fill)
            c.fill(d);
        vuka::test::saveShot(d, QStringLiteral("e2e_%1").arg(QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))));
        ctl<QPushButton>(d, 1)->click();
        // A message means the dialog refused the entry. Checking here shows its text at once
        // instead of a 15-second wait for an order that will not come.
        ASSERT_TRUE(env->messages.texts.isEmpty()) << env->messages.texts.join(QLatin1Char('|')).toStdString();
        const auto order = newOrderAt(before);
        ASSERT_TRUE(order.has_value());
        EXPECT_EQ(order->f[accode], c.account.toStdString());
        EXPECT_EQ(order->f[OrderField::contract], std::string(c.contract.begin(), c.contract.end()));
        for (const auto& [field, text] : c.fields)
            EXPECT_EQ(order->f[field], text) << "field " << field;
        for (const auto& [field, value] : c.numbers)
            EXPECT_DOUBLE_EQ(num(order->f[field]), value) << "field " << field;
    }
}

TEST_F(OrderEntryEndToEndTest, RefusedOrdersNeverReachTheBroker)
{
    const auto before = sim->requests("InputOrder").size();
    CCreateOrder* d = open(L"XAU/USD", 0, 1);
    ASSERT_NE(d, nullptr);
    ctl<QComboBox>(d, 718)->setEditText(QStringLiteral("X1234"));
    ctl<QPushButton>(d, 1)->click();
    ASSERT_EQ(env->messages.texts.size(), 1);
    EXPECT_EQ(env->messages.texts.front(), QString::fromStdWString(order_entry::kAccountContractMismatch));
    // The dialog stays open; nothing is queued.
    EXPECT_TRUE(d->isVisible());
    // That nothing arrives can only be checked over a limited time, so the event loop runs for 300
    // ms to let a wrongly sent order show up in the log.
    QTest::qWait(300);
    EXPECT_EQ(sim->requests("InputOrder").size(), before);
}

TEST_F(OrderEntryEndToEndTest, UnchangedModificationSendsWhatTheBrokerHolds)
{
    using namespace brokersim;
    const auto before = sim->requests("InputOrder").size();
    CCreateOrder* d = open(L"EUR/USD", 2, 0);
    ASSERT_NE(d, nullptr);
    ctl<QComboBox>(d, 718)->setEditText(QStringLiteral("A1001"));
    typeInto(d, 720, QStringLiteral("1.07"));
    // Clicked before the pips are typed into 1010, as in the trailing case.
    ctl<QCheckBox>(d, 1037)->click();
    typeInto(d, 1010, QStringLiteral("4"));
    setCombo(d, 1009, QStringLiteral("OFFER"));
    ctl<QPushButton>(d, 1)->click();
    const auto placed = newOrderAt(before);
    ASSERT_TRUE(placed.has_value());
    const int number = placed->number();
    // The core learns the order from the order stream.
    COrder cached;
    // The modification starts from the core's own copy of the order, so the test waits until that
    // copy exists and has status OP.
    ASSERT_TRUE(waitFor([&] { return core->GetOrderCache(number, cached) && cached.status == L"OP"; }));

    // A copy, not a reference: the modification withdraws this order, and the comparison needs its
    // fields as they were before.
    const auto held = *sim->state().order(number);
    const auto inputsBefore = sim->requests("InputOrder").size();
    // Must be queued before ModifyOrderDialog is called, because that call runs the dialog modally
    // and does not return until it closes. The timer fires inside the dialog's own event loop and
    // presses the button without changing a field.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<CCreateOrder*>(QApplication::activeModalWidget())) {
            vuka::test::saveShot(dialog, QStringLiteral("e2e_modify"));
            ctl<QPushButton>(dialog, 1)->click();
        }
    });
    ASSERT_EQ(env->hub->ModifyOrderDialog(number), 0);
    // The core withdraws the order and sends it again when the withdrawal is pushed (a
    // plain order: the simulator ends a combined order's withdrawal with both legs).
    ASSERT_TRUE(waitFor([&] { return sim->requests("InputOrder").size() > inputsBefore; }))
        << "withdrawals " << sim->requests("WithdrawOrder").size() << ", status "
        << sim->state().order(number)->f[status] << "/" << sim->state().order(number)->f[sub_status];
    // The count has grown past inputsBefore, so the last entry is the order sent again, not the
    // first placement.
    const auto resent = sim->requests("InputOrder").back();
    EXPECT_EQ(resent.param("accode"), held.f[accode]);
    EXPECT_EQ(resent.param("contract"), held.f[OrderField::contract]);
    EXPECT_EQ(resent.param("OrderType"), held.f[order_type]);
    EXPECT_EQ(resent.param("buy"), held.f[buy]);
    EXPECT_EQ(resent.param("price"), held.f[OrderField::price]);
    EXPECT_EQ(resent.param("qty"), held.f[qty]);
    EXPECT_EQ(resent.param("order_trigger_side"), held.f[order_trigger_side]);
    EXPECT_EQ(resent.param("isGTC"), held.f[isGTC]);
    EXPECT_EQ(resent.param("AE"), held.f[AE]);
    EXPECT_EQ(resent.param("stop_trigger_side"), held.f[stop_trigger_side]);
    // These are compared as numbers because the request and the held order may write the same
    // value with different decimals.
    for (const auto& [name, field] : std::vector<std::pair<std::string, int>>{
             {"order_pips", order_pips}, {"trailing_order_price", trailing_order_price},
             {"trailing_market_move", trailing_market_move}, {"trailing_order_move", trailing_order_move},
             {"stop_loss_price", stop_loss_price}, {"stop_pips", stop_pips}, {"stop_earn_price", stop_earn_price}})
        EXPECT_DOUBLE_EQ(num(resent.param(name)), num(held.f[field])) << name;
    // Pins the held values themselves, since the comparisons above would also pass if both sides
    // had lost them. The 4 pips entered are held as a distance, 4 x 0.0001 = 0.00040.
    EXPECT_EQ(held.f[trailing_order_price], "0.00040");
    EXPECT_EQ(held.f[order_trigger_side], "O");
}

} // namespace
