/*
 * Drives a real CTaskManager against fake panes, frame, core and order dialogs, and checks what
 * the hub does with each of them. A test builds a Rig, sets the fakes' state, makes a hub call and
 * then reads what the fakes recorded. The fake panes share one log of short lines, such as "W+ 5"
 * for order 5 inserted in the working pane and "W- 5" for a removal tried there, so comparing the
 * whole list checks both the calls and their order. Calls that arrive on other threads reach the
 * panes only once the test runs the Qt event loop.
 */
#include "app/Profile.h"
#include "app/StringTable.h"
#include "hub/CTaskManager.h"
#include "testsupport/FakeCore.h"
#include "testsupport/FakePanes.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The two time texts differ on purpose: the message test tells from them whether the hub took the
// time of the order or that of its leg.
COrder order(int number, const std::wstring& account = L"A1001")
{
    COrder o;
    o.order_no = number;
    o.order_code = std::to_wstring(number);
    o.accode = account;
    o.done_time = L"done-time";
    o.leg_done_time = L"leg-time";
    return o;
}

// A hub with fake panes, frame, core and order dialogs.
struct Rig
{
    // The order of the members matters. The profile needs the directory's path, so the directory
    // is built first. Members are destroyed in reverse, so the hub goes before the core, frame and
    // log it was given references or pointers to.
    TempDir dir;
    Profile profile{dir.path() / "profile"};
    ScopedTestServices services;
    PaneLog log;
    FakeCore core;
    FakeFrame frame;
    // A borrowed pointer: the dialogs belong to the unique_ptr handed to the hub, so it must not
    // be deleted here.
    FakeOrderDialogs* dialogs = nullptr;
    std::unique_ptr<CTaskManager> hub;
    // Filled in by the pane factories while CreatePanes runs. They let a test put orders straight
    // into a pane; the panes themselves are deleted by the destructor.
    FakeWorkingPane* working = nullptr;
    FakePendingPane* pending = nullptr;
    FakeHistoryPane* history = nullptr;

    // Registers a factory for five of the pane kinds, so the hub runs here without quote tiles,
    // price board and chart. The frame and the core are set before the panes are created, and the
    // factories write through the captured this, so a Rig must stay where it was built.
    Rig()
    {
        TerminalParts parts;
        parts.panes[PaneKind::WorkingOrders] = [this](ITraderManager& h, QMainWindow*, int) {
            // The assignment keeps the pointer for the tests and yields it as the factory's result
            // in one step.
            return working = new FakeWorkingPane(h, log);
        };
        parts.panes[PaneKind::PendingOrders] = [this](ITraderManager& h, QMainWindow*, int) {
            return pending = new FakePendingPane(h, log);
        };
        parts.panes[PaneKind::TradeHistory] = [this](ITraderManager& h, QMainWindow*, int) {
            return history = new FakeHistoryPane(h, log);
        };
        parts.panes[PaneKind::OpenPositions] = [this](ITraderManager& h, QMainWindow*, int) -> CPaneDialogEx* {
            return new FakePositionPane(h, log);
        };
        parts.panes[PaneKind::Summary] = [this](ITraderManager& h, QMainWindow*, int) -> CPaneDialogEx* {
            return new FakeSummaryPane(h, log);
        };
        parts.orderDialogs = [this](ITraderManager&, QMainWindow*) {
            auto d = std::make_unique<FakeOrderDialogs>();
            // The raw pointer has to be taken before the move, which leaves d empty.
            dialogs = d.get();
            return std::unique_ptr<IOrderDialogs>(std::move(d));
        };
        hub = std::make_unique<CTaskManager>(profile, std::move(parts));
        hub->setFrame(&frame);
        hub->setCore(&core);
        EXPECT_EQ(hub->CreatePanes(), 1);
        // Drops whatever the panes logged while being created, so a test's expected lines start
        // with its own first call.
        log.lines.clear();
    }
    // Deletes the panes by hand, since their factories return bare pointers. The body runs before
    // the members are destroyed, so the hub and the log still exist while the panes go.
    ~Rig()
    {
        for (auto* p : hub->allPanes())
            delete p;
    }
};

using Lines = std::vector<std::string>;

// History orders are only added to the pane their status belongs to: nothing is removed first and
// no message is logged. Status 8 gives just "W+ 5" here, while the same status as a live change
// also tries a removal. Statuses 0, 4 and 14 touch no pane.
TEST(TaskManagerRouting, OrderHistoryByStatus)
{
    const std::pair<int, Lines> cases[] = {
        {1, {"W+ 5"}}, {2, {"W+ 5"}}, {8, {"W+ 5"}}, {3, {"P+ 5"}}, {9, {"P+ 5"}},
        {5, {"H withdrawn 5"}}, {10, {"H withdrawn 5"}}, {11, {"H withdrawn 5"}},
        {6, {"H rejected 5"}}, {12, {"H rejected 5"}}, {7, {"H done 5"}}, {13, {"H done 5"}},
        {4, {}}, {0, {}}, {14, {}},
    };
    for (const auto& [status, expected] : cases) {
        Rig rig;
        rig.hub->routeOrderHistory(status, order(5));
        EXPECT_EQ(rig.log.lines, expected) << status;
        EXPECT_TRUE(rig.frame.logLines.empty());
    }
}

// One status change: who is logged in, which panes already hold order 5, and the exact pane calls
// and number of beeps expected.
struct StatusCase
{
    const char* name;
    // 0 supervisor, 1 client, 2 account executive, as the case names use them.
    int userType;
    // The account being looked at; "ALL" lets orders of any account through to the panes, and the
    // client cases leave it empty.
    const wchar_t* currentAccount;
    const wchar_t* orderAccount;
    int status;
    // Where order 5 sits beforehand. This decides which removal succeeds, and so whether the hub
    // goes on looking in the next pane.
    bool inWorking, inPending, inDone;
    // Includes removals that found nothing: "withdrawn from pending" expects "W- 5" although the
    // working pane never held the order.
    Lines panes;
    int beeps;
};

// A withdrawal (5) searches working, pending and done in turn and stops at the first hit; found
// nowhere, it adds nothing to the history. A rejection (6) or a withdrawn leg (11) found in the
// working pane still tries the pending pane, so a leg held by both is listed as withdrawn twice. A
// partly done order (8) leaves the working pane, enters the done list if it had been there, and is
// inserted again.
TEST(TaskManagerRouting, OrderStatusChangeByUserTypeAndAccount)
{
    // For a supervisor the pending pane is handled in a first stage that ignores the account
    // looked at, then the normal routing follows if the account matches. Status 3 under "ALL"
    // therefore gives "P+ 5" twice. With A1002 selected, an order of A1001 gets the first stage
    // alone, and an order without an account skips that stage and gives a single "P+ 5".
    const StatusCase cases[] = {
        {"client input ok", 1, L"", L"A1001", 1, false, true, false, {"P- 5", "W+ 5"}, 0},
        {"client pending", 1, L"", L"A1001", 3, false, false, false, {"P+ 5"}, 0},
        {"client pending status 4", 1, L"", L"A1001", 4, true, false, false, {}, 0},
        {"withdrawn from working", 1, L"", L"A1001", 5, true, false, false, {"W- 5", "H withdrawn 5"}, 0},
        {"withdrawn from pending", 1, L"", L"A1001", 5, false, true, false, {"W- 5", "P- 5", "H withdrawn 5"}, 0},
        {"withdrawn from done", 1, L"", L"A1001", 5, false, false, true,
         {"W- 5", "P- 5", "H -done 5", "H withdrawn 5", "S refresh", "O refresh"}, 0},
        {"withdrawn nowhere", 1, L"", L"A1001", 5, false, false, false, {"W- 5", "P- 5", "H -done 5"}, 0},
        {"rejected", 1, L"", L"A1001", 6, true, false, false, {"W- 5", "H rejected 5", "P- 5"}, 0},
        {"rejected leg", 1, L"", L"A1001", 12, false, true, false, {"W- 5", "P- 5", "H rejected 5"}, 0},
        {"done from working beeps", 1, L"", L"A1001", 7, true, false, false, {"W- 5", "H done 5"}, 1},
        {"done from pending beeps", 1, L"", L"A1001", 7, false, true, false, {"W- 5", "P- 5", "H done 5"}, 1},
        {"leg done beeps", 1, L"", L"A1001", 13, true, false, false, {"W- 5", "H done 5"}, 1},
        {"partly done is re-inserted", 1, L"", L"A1001", 8, true, false, false, {"W- 5", "H done 5", "W+ 5"}, 0},
        {"partly done not there", 1, L"", L"A1001", 8, false, false, false, {"W- 5", "W+ 5"}, 0},
        {"modified", 1, L"", L"A1001", 10, true, false, false, {"W- 5"}, 0},
        {"leg withdrawn", 1, L"", L"A1001", 11, true, true, false,
         {"W- 5", "H withdrawn 5", "P- 5", "H withdrawn 5"}, 0},
        {"failure kinds change no pane", 1, L"", L"A1001", 14, true, true, false, {}, 0},
        {"cancel failed", 1, L"", L"A1001", 15, true, false, false, {}, 0},
        {"modify failed", 1, L"", L"A1001", 16, true, false, false, {}, 0},
        // An account executive looking at one account: another account's order changes no pane.
        {"AE other account", 2, L"A1002", L"A1001", 1, false, false, false, {}, 0},
        {"AE other account done: no beep", 2, L"A1002", L"A1001", 7, true, false, false, {}, 0},
        {"AE same account", 2, L"A1001", L"A1001", 1, false, false, false, {"P- 5", "W+ 5"}, 0},
        {"AE all accounts", 2, L"ALL", L"A1001", 2, false, false, false, {"P- 5", "W+ 5"}, 0},
        // The supervisor's pending pane is updated first for every account.
        {"supervisor pending twice", 0, L"ALL", L"A1001", 3, false, false, false, {"P+ 5", "P+ 5"}, 0},
        {"supervisor other account", 0, L"A1002", L"A1001", 1, false, true, false, {"P- 5"}, 0},
        {"supervisor withdrawn pending", 0, L"A1002", L"A1001", 5, false, true, false, {"P- 5", "H withdrawn 5"}, 0},
        {"supervisor rejected pending", 0, L"A1002", L"A1001", 6, false, true, false, {"P- 5", "H rejected 5"}, 0},
        {"supervisor no account skips first stage", 0, L"ALL", L"", 3, false, false, false, {"P+ 5"}, 0},
        {"supervisor done", 0, L"ALL", L"A1001", 7, true, false, false, {"P- 5", "W- 5", "H done 5"}, 1},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.core.userType = c.userType;
        rig.hub->setCurrentAccountCode(c.currentAccount);
        // Seeds the fake's set directly rather than through InsertOrder, so the seeding leaves no
        // line in the log.
        if (c.inWorking)
            rig.working->orders.insert(5);
        if (c.inPending)
            rig.pending->orders.insert(5);
        if (c.inDone)
            rig.history->done.insert(5);
        rig.hub->routeOrderStatusChange(c.status, order(5, c.orderAccount));
        EXPECT_EQ(rig.log.lines, c.panes) << c.name;
        EXPECT_EQ(static_cast<int>(rig.services.sound.beeps.size()), c.beeps) << c.name;
        // The done beep is 1150 Hz for 550 ms.
        for (const auto& beep : rig.services.sound.beeps)
            EXPECT_EQ(beep, std::make_pair(1150, 550));
        // The message always comes last, whatever the panes did (status 4 has none).
        EXPECT_EQ(rig.frame.logLines.size(), c.status == 4 ? 0u : 1u) << c.name;
    }
}

// The kind fixes the text, the source of the time and whether a popup is posted, independently of
// each other: kinds 8 and 10 carry the leg's time without a popup, while 17 has a popup but no
// time of its own.
TEST(TaskManagerMessages, TextTimeAndPopupOfEveryKind)
{
    // A null time means the order's times are not used and the line carries the current time.
    struct Case { int kind; const wchar_t* text; const wchar_t* time; bool popup; };
    const Case cases[] = {
        {1, L"Order:77 Input OK", nullptr, false},      {2, L"Order:77 Outstanding", nullptr, false},
        {3, L"Order:77 Pending Approve", L"done-time", true}, {5, L"Order:77 Cancel", L"done-time", true},
        {6, L"Order:77 Reject", L"done-time", true},    {7, L"Order:77 Done", L"done-time", true},
        {8, L"Order:77 Outstanding", L"leg-time", false}, {9, L"Order:77 Pending Approve", L"leg-time", true},
        {10, L"Order:77 Modify", L"leg-time", false},   {11, L"Order:77 Cancel", L"done-time", true},
        {12, L"Order:77 Reject", L"leg-time", true},    {13, L"Order:77 Done", L"leg-time", true},
        {14, L"Order:77 Input Failed", L"done-time", true}, {15, L"Order:77 Cancel Failed", L"done-time", true},
        {16, L"Order:77 Modify Failed", L"done-time", true},
        {17, L"Order:77 Input Outcome Unknown", nullptr, true},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.hub->ShowOrderStatusMessage(c.kind, order(77));
        // Stops the test here when no line was logged, because the next checks read element 0.
        ASSERT_EQ(rig.frame.logLines.size(), 1u) << c.kind;
        EXPECT_EQ(rig.frame.logLines[0].first, c.text);
        if (c.time) {
            EXPECT_EQ(rig.frame.logLines[0].second, c.time) << c.kind;
        } else {
            // Only the length can be checked, as the clock moves on: 10 characters of date, a
            // space and 8 of time make 19.
            EXPECT_EQ(rig.frame.logLines[0].second.size(), 19u) << c.kind; // now, "%d/%m/%Y %H:%M:%S"
        }
        EXPECT_EQ(rig.frame.popups.size(), c.popup ? 1u : 0u) << c.kind;
        if (c.popup) {
            EXPECT_EQ(rig.frame.popups[0], std::make_pair(77, c.kind));
        }
    }
    // Kinds without a message: 4 lies inside the range, 0, 18 and -1 outside it. They must be
    // ignored rather than logged with an empty text.
    for (int kind : {4, 0, 18, -1}) {
        Rig rig;
        rig.hub->ShowOrderStatusMessage(kind, order(77));
        EXPECT_TRUE(rig.frame.logLines.empty()) << kind;
        EXPECT_TRUE(rig.frame.popups.empty()) << kind;
    }
}

// Checks that orders posted by one thread keep their order. How the threads interleave with each
// other is left open.
TEST(TaskManagerThreads, CallsFromSeveralThreadsArriveInOrderOnTheUiThread)
{
    Rig rig;
    constexpr int kThreads = 4, kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&rig, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The number encodes its origin: thread 2's eighth order is 2 * 1000 + 7 = 2007.
                // This works while kPerThread stays at 1000 or less.
                COrder o = order(t * 1000 + i);
                rig.hub->OnOrderStatusChange(1, o);
            }
        });
    // Joining without running the event loop shows that the callback returns without waiting for
    // this thread; if it waited, the test would hang here. It also means that whatever was routed
    // by now was routed on a caller's thread.
    for (auto& t : threads)
        t.join();
    // Nothing is routed on the callers' threads.
    EXPECT_TRUE(rig.log.lines.empty());
    QElapsedTimer clock;
    clock.start();
    // Each order ends in one message line, so 4 * 50 = 200 lines mean that all have been routed.
    // The ten-second limit turns a lost call into a failure instead of an endless loop.
    while (rig.frame.logLines.size() < kThreads * kPerThread && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(rig.frame.logLines.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(rig.log.offThread, 0);
    // Starts at -1 so that a thread's first order, with sequence number 0, passes the greater-than
    // check.
    std::vector<int> last(kThreads, -1);
    for (const auto& line : rig.log.lines) {
        // A prefix test: status 1 also logs a removal from the pending pane, and those lines are
        // skipped.
        if (line.rfind("W+ ", 0) != 0)
            continue;
        const int n = std::stoi(line.substr(3));
        // For 2007, n / 1000 picks thread 2 and n % 1000 gives 7, which must be above the last
        // number seen from that thread.
        EXPECT_GT(n % 1000, last[n / 1000]) << "out of order: " << n;
        last[n / 1000] = n % 1000;
    }
}

TEST(TaskManagerThreads, PositionsAndSummariesArriveAsCopies)
{
    Rig rig;
    {
        CPosition position;
        position.contract = L"EUR/USD";
        CSummary summary;
        summary.currency = L"USD";
        // The hub receives pointers to locals of this block, so it has to copy the records before
        // its callbacks return. Keeping the pointers would leave the queued calls reading dead
        // objects.
        std::thread([&] {
            rig.hub->OnOpenPositionChange(&position);
            rig.hub->OnSummaryChange(&summary);
            rig.hub->OnNetStatusChange(1, 1);
        }).join();
    } // the core's records are gone before the UI thread routes them
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.log.lines, (Lines{"O position", "S summary"}));
    EXPECT_EQ(rig.frame.netStates, (std::vector<std::pair<int, int>>{{1, 1}}));
}

// The timer starts with a 2000 ms interval and changes to 500 ms at its first tick. It keeps
// running while the pending pane is empty; the ticks are just silent.
TEST(TaskManagerAlert, WaitsTwoSecondsThenSoundsEveryHalfSecondWhileOrdersWait)
{
    Rig rig;
    EXPECT_FALSE(rig.hub->alertRunning());
    rig.hub->StartPendingOrderAlert();
    EXPECT_TRUE(rig.hub->alertRunning());
    EXPECT_EQ(rig.hub->alertInterval(), 2000);
    // 150 ms past the first tick, enough for the interval to have changed.
    QTest::qWait(2150);
    EXPECT_EQ(rig.hub->alertInterval(), 500);
    EXPECT_TRUE(rig.services.sound.files.empty()); // the pending pane is empty
    rig.pending->orders.insert(9);
    // Room for two ticks of 500 ms, though one sound is enough to pass, so a slow machine does not
    // fail the test.
    QTest::qWait(1100);
    EXPECT_GE(rig.services.sound.files.size(), 1u);
    EXPECT_TRUE(rig.services.sound.files.back().endsWith("AmendRequest.wav"));
    rig.hub->StopPendingOrderAlert();
    const auto played = rig.services.sound.files.size();
    // Longer than one interval, with order 9 still pending: a timer still running would have
    // played again.
    QTest::qWait(600);
    EXPECT_EQ(rig.services.sound.files.size(), played);
    EXPECT_FALSE(rig.hub->alertRunning());
}

TEST(TaskManagerAlert, LogoutStopsTheAlert)
{
    Rig rig;
    rig.hub->StartPendingOrderAlert();
    // Logout accepts a null progress receiver.
    rig.hub->Logout(nullptr);
    EXPECT_FALSE(rig.hub->alertRunning());
}

// Kind 11 becomes a quick order unless the trade mode is 0, kind 12 is one in any mode, and an
// order type such as 2 opens the dialog even in mode 1. No price is passed, so a quick order takes
// it from the core: a sell uses field 5 (1.08512), a buy field 6 (1.08532).
TEST(TaskManagerOrders, QuickOrdersAndTheDialog)
{
    struct Case { int kind; int tradeMode; int side; bool quick; const wchar_t* price; };
    const Case cases[] = {
        {11, 0, 1, false, nullptr}, {11, 1, 1, true, L"1.08532"}, {11, 2, 0, true, L"1.08512"},
        {12, 0, 1, true, L"1.08532"}, {12, 0, 0, true, L"1.08512"}, {2, 1, 1, false, nullptr},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.core.fids[{L"EUR/USD", 5}] = L"1.08512";
        rig.core.fids[{L"EUR/USD", 6}] = L"1.08532";
        rig.hub->GetSettings().TradeMode = c.tradeMode;
        rig.hub->GetSettings().MaxPips = 3.0;
        const int r = rig.hub->ShowOrderDialog(L"EUR/USD", c.kind, c.side, std::nullopt, 20000, 0);
        // Names the failing row: 111 is kind 11 in trade mode 1. The two rows of kind 12 share 120
        // and differ only in side.
        SCOPED_TRACE(c.kind * 10 + c.tradeMode);
        if (c.quick) {
            // 1 means that no dialog was shown, not that something failed.
            EXPECT_EQ(r, 1);
            ASSERT_EQ(rig.core.inputOrders.size(), 1u);
            const COrder& sent = rig.core.inputOrders[0];
            // The quick order goes out with 10000 although 20000 was passed in; the dialog branch
            // below hands the 20000 on unchanged.
            EXPECT_EQ(sent.qty, 10000);
            EXPECT_EQ(sent.price, c.price);
            EXPECT_EQ(sent.buy, c.side);
            EXPECT_EQ(sent.order_type, 0);
            EXPECT_EQ(sent.accode, L"A1001");
            EXPECT_EQ(sent.AE, L"AE01");
            // Taken from the MaxPips setting made above.
            EXPECT_DOUBLE_EQ(sent.order_pips, 3.0);
            EXPECT_TRUE(rig.dialogs->opened.empty());
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(rig.core.inputOrders.empty());
            ASSERT_EQ(rig.dialogs->opened.size(), 1u);
            // Kind 11 reaches the dialog as order type 0, since the dialogs know only the types 0
            // to 10.
            EXPECT_EQ(rig.dialogs->opened[0].kind, c.kind == 11 ? 0 : c.kind);
            EXPECT_EQ(rig.dialogs->opened[0].amount, 20000);
        }
    }
}

// The result is 1 here just as for a quick order that was sent, so a caller cannot tell the two
// apart by it; the user learns of the refusal from the message box.
TEST(TaskManagerOrders, AQuickOrderRefusedByTheAccountChecksSendsNothing)
{
    Rig rig;
    rig.core.curAccount = L"ALL";
    // A non-empty text from CheckQuickOrder is the refusal, and the hub shows it as it stands.
    rig.dialogs->quickRefusal = QStringLiteral("Please select user account.");
    EXPECT_EQ(rig.hub->ShowOrderDialog(L"EUR/USD", 12, 1, std::wstring(L"1.1"), 0, 0), 1);
    EXPECT_TRUE(rig.core.inputOrders.empty());
    ASSERT_EQ(rig.services.box.texts.size(), 1u);
    EXPECT_EQ(rig.services.box.texts[0], "Please select user account.");
}

// An ordinary order type goes to OpenOrderDialog; when that returns false the hub reports 1, its
// result for no dialog shown.
TEST(TaskManagerOrders, ADialogThatRefusesToPrepareShowsNothing)
{
    Rig rig;
    rig.dialogs->refuseOpen = true;
    EXPECT_EQ(rig.hub->ShowOrderDialog(L"EUR/USD", 1, 1, std::nullopt, 1, 0), 1);
}

TEST(TaskManagerOrders, ModifySendsTheBuiltOrderWithTheNumber)
{
    Rig rig;
    // The core holds no order 42 yet, so there is nothing to modify.
    EXPECT_EQ(rig.hub->ModifyOrderDialog(42), 1); // not cached
    rig.core.orders[42] = order(42);
    // With the code emptied, the "42" expected below can only come from the order number, which
    // the hub fills in before sending.
    rig.core.orders[42].order_code = L"";
    EXPECT_EQ(rig.hub->ModifyOrderDialog(42), 0);
    ASSERT_EQ(rig.core.modified.size(), 1u);
    EXPECT_EQ(rig.core.modified[0].first, 42);
    EXPECT_EQ(rig.core.modified[0].second.order_code, L"42");
    // The user cancels: the result is 1 and the count of modifications stays at the one sent
    // before.
    rig.dialogs->modifyOk = false;
    EXPECT_EQ(rig.hub->ModifyOrderDialog(42), 1);
    EXPECT_EQ(rig.core.modified.size(), 1u);
}

// The test sets no values itself; 1 and 2.5 are the fake dialog's answers. The profile keeps the
// pips as text with five decimals, hence "2.50000".
TEST(TaskManagerOrders, TradeOptionsAreStoredInSettingsAndProfile)
{
    Rig rig;
    rig.hub->ShowTradeOption();
    EXPECT_EQ(rig.hub->GetSettings().TradeMode, 1);
    EXPECT_DOUBLE_EQ(rig.hub->GetSettings().MaxPips, 2.5);
    EXPECT_EQ(rig.profile.getInt("TradeMode", 0), 1);
    EXPECT_EQ(rig.profile.getString("MaxPips", ""), "2.50000");
}

TEST(TaskManagerSettings, LanguageSwitchAndAccountText)
{
    Rig rig;
    rig.hub->SwitchLanguageAll(3);
    EXPECT_EQ(rig.frame.relabels, 0);
    // -1 is the default passed in, so getting it back means that nothing was stored.
    EXPECT_EQ(rig.profile.getInt("Language", -1), -1);
    rig.hub->SwitchLanguageAll(2);
    EXPECT_EQ(rig.frame.relabels, 1);
    EXPECT_EQ(rig.profile.getInt("Language", -1), 2);
    // SwitchLanguageAll changes the profile and the windows but not the settings; SetLanguage is
    // what makes GetLanguage return 2.
    EXPECT_EQ(rig.hub->GetLanguage(), 0); // the settings keep their language
    EXPECT_EQ(rig.working->windowTitle(), LoadResString(201));
    rig.hub->SetLanguage(2);
    EXPECT_EQ(rig.hub->GetLanguage(), 2);
    // Loads language 0 again, because the string table is shared by the process and later tests
    // compare English captions.
    rig.hub->SwitchLanguageAll(0);

    // Type 1 gets an empty text even while all accounts are shown; for type 2 the same flag gives
    // "ALL".
    const struct { int type; bool all; const wchar_t* current; const wchar_t* text; } cases[] = {
        {1, true, L"A1001", L""}, {2, true, L"A1001", L"ALL"}, {2, false, L"A1001", L"A1001"},
        {0, false, L"A1002", L"A1002"},
    };
    for (const auto& c : cases) {
        rig.core.userType = c.type;
        rig.frame.all = c.all;
        rig.hub->setCurrentAccountCode(c.current);
        EXPECT_EQ(rig.hub->GetCurrentAccountText(), c.text);
    }
}

// Choosing one account passes it to the core, ends the all-accounts view and puts the code in the
// captions.
TEST(TaskManagerSettings, SetCurrentAccountRelabelsTheCaptions)
{
    Rig rig;
    rig.core.userType = 2;
    rig.frame.all = true;
    rig.hub->SetCurrentAccount(L"A1002");
    EXPECT_EQ(rig.core.curAccount, L"A1002");
    EXPECT_FALSE(rig.frame.all);
    EXPECT_EQ(rig.hub->currentAccount(), L"A1002");
    EXPECT_EQ(rig.working->windowTitle(), "Working Order (A1002)");
    EXPECT_EQ(rig.pending->windowTitle(), "Pending Order (A1002)");
    rig.log.lines.clear();
    rig.hub->FilterPanesByAccount(L"A1002");
    // For a single account the lists are emptied first, then the filter is set and the row marker
    // reset; the core is then expected to have been asked once to send the positions again.
    EXPECT_EQ(rig.log.lines, (Lines{"O clear", "S -menu", "S text ", "S clear", "O filter A1002", "O row -1"}));
    EXPECT_EQ(rig.core.updateOpenPositionCalls, 1);
    rig.log.lines.clear();
    rig.hub->FilterPanesByAccount(L"ALL");
    // "ALL" becomes an empty filter, set before the clearing, and the row marker is not reset.
    EXPECT_EQ(rig.log.lines, (Lines{"O filter ", "O clear", "S -menu", "S text ", "S clear"}));
}

// The core reports success as 0 while the hub returns 1 for it. The user id is remembered even
// when the login fails.
TEST(TaskManagerLogin, ProgressResultsAndAccountCodes)
{
    struct Progress : ILoginGui
    {
        std::vector<int> steps;
        void OnLoginProgress(int s) override { steps.push_back(s); }
    };
    // A core result of -1 fails without a message box, unlike 1, 2 and 3.
    const struct { int coreResult; int hubResult; const char* message; } cases[] = {
        {0, 1, nullptr}, {1, 0, "The User Have Logined!"}, {2, 0, "Logined Failed!"},
        {3, 0, "Login is suspended!"}, {-1, 0, nullptr},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.core.loginResult = c.coreResult;
        // Added in the order B2, A1; the search box codes are expected sorted, as A1, B2.
        rig.core.accounts[L"B2"] = CAccount();
        rig.core.accounts[L"A1"] = CAccount();
        Progress progress;
        EXPECT_EQ(rig.hub->Login(L"CLIENT1", L"pw", &progress), c.hubResult);
        EXPECT_EQ(rig.frame.userId, L"CLIENT1");
        if (c.coreResult == 0) {
            EXPECT_EQ(progress.steps, (std::vector<int>{10, 20, 30, 40, 50, 70, 75, 80, 85, 90, 95, 100}));
            EXPECT_EQ(rig.dialogs->codes, (std::vector<std::wstring>{L"A1", L"B2"}));
            EXPECT_EQ(rig.log.lines, (Lines{"S menu"}));
        } else {
            // Progress stops at 80 on failure; the steps from 85 on belong to the work after a
            // successful login, which includes filling the account codes and the summary's menu.
            EXPECT_EQ(progress.steps, (std::vector<int>{10, 20, 30, 40, 50, 70, 75, 80}));
        }
        EXPECT_EQ(rig.services.box.texts.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(rig.services.box.texts[0], c.message);
        }
    }
}

TEST(TaskManagerLogin, LogoutEmptiesThePanes)
{
    Rig rig;
    struct Progress : ILoginGui
    {
        std::vector<int> steps;
        void OnLoginProgress(int s) override { steps.push_back(s); }
    } progress;
    EXPECT_EQ(rig.hub->Logout(&progress), 1);
    // Logout ends at 99, not at 100 as a login does.
    EXPECT_EQ(progress.steps, (std::vector<int>{21, 41, 61, 81, 99}));
    EXPECT_EQ(rig.log.lines, (Lines{"W clear", "P clear", "O filter ", "O clear", "H clear", "S -menu", "S text ",
                                    "S clear"}));
    // One listener is removed because, of the panes with a quote listener, the Rig has only the
    // working pane.
    ASSERT_EQ(rig.core.removedAdapters.size(), 1u);
    // The cast converts to the base the core stores, so that the same kind of pointer is compared.
    EXPECT_EQ(rig.core.removedAdapters[0], static_cast<IWHClientAdapter*>(rig.working));
}

TEST(TaskManagerLogin, LogoutClosesTheOrderDialogsBeforeTheCoreLogsOut)
{
    Rig rig;
    EXPECT_EQ(rig.hub->Logout(nullptr), 1);
    EXPECT_EQ(rig.dialogs->closeAllCalls, 1);
}

TEST(TaskManagerOrders, WithoutACoreNothingIsSentAndNothingIsRead)
{
    // The terminal is closing: a dialog still on the way may press Buy or Cancel.
    Rig rig;
    rig.hub->setCore(nullptr);
    COrder o = order(77);
    // Without a core, sending and cancelling return -1, the approval calls false and the text
    // queries an empty string.
    EXPECT_EQ(rig.hub->InputOrder(o), -1);
    EXPECT_EQ(rig.hub->CancelOrder(77), -1);
    EXPECT_FALSE(rig.hub->ApproveOrder(77, L"ok"));
    EXPECT_FALSE(rig.hub->RejectOrder(77, L"no", L"u"));
    EXPECT_FALSE(rig.hub->ManualApproveOrder(77, 1.1));
    EXPECT_FALSE(rig.hub->ManualReInputOrder(77));
    EXPECT_EQ(rig.hub->GetFidValue(L"EUR/USD", 5), L"");
    EXPECT_EQ(rig.hub->GetOpenPositions_BreakDown(L"A1", L"EUR/USD"), L"");
    EXPECT_EQ(rig.hub->GetOpenPosition_All(L"A1"), L"");
    EXPECT_EQ(rig.hub->GetMarginReq_PerContract(), L"");
    // The fake core still exists, merely detached from the hub, so it can show that no order
    // reached it.
    EXPECT_TRUE(rig.core.inputOrders.empty());
}

TEST(TaskManagerLogin, ReconnectWithoutACoreIsMinusOne)
{
    Rig rig;
    // Any value other than -1 would do; it shows that the core's own result is passed through.
    rig.core.reconnectResult = 7;
    EXPECT_EQ(rig.hub->Reconnect(1), 7);
    rig.hub->setCore(nullptr);
    EXPECT_EQ(rig.hub->Reconnect(1), -1);
    EXPECT_EQ(rig.hub->ChangePassword(L"u", L"a", L"b"), 0);
}

} // namespace
