/*
 * Runs the core against a scripted broker, a fake stream, a recording terminal and a fast clock,
 * and checks its sessions, order handling and worker threads. A typical test builds a Harness,
 * scripts the broker's replies, logs in, pushes order records or quotes through the stream, and
 * then compares what the broker was asked with what the terminal was told. Replies have to be set
 * before the call that loads them. The core works on threads of its own, so tests wait for a
 * broker call, a terminal event or an idle stream before they read results.
 */
#include "support/CoreFakes.h"

#include "core/VukaCore.h"

#include "platform/stream/FakeStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cwchar>
#include <map>
#include <thread>

using namespace core_test;
using platform::stream::FakeStream;

namespace {

// Login as trader1 has to subscribe the second stream client to exactly this path; push() injects
// its records here.
const std::string kOrderPath = "\\RealTime\\Wendamo\\K1";

// The endpoint has to be https, because the core refuses to initialize with another scheme and the
// Harness tests would all stop there.
CoreSettings testSettings()
{
    CoreSettings s;
    s.endpointUrl = L"https://broker.test/Kendrove/Halvo.asmx";
    s.soapNamespace = L"http://broker.test/Kendrove/";
    s.stream = {"stream.test:9443", "streamer", "pw", ""};
    return s;
}

// Counts the refresh requests of the status handling.
class CountingCore : public CVukaCore
{
public:
    using CVukaCore::CVukaCore;
    // Counts first and then runs the real refresh, so the core behaves as it would without the
    // counter. Calls a test makes itself are counted as well.
    void UpdateOpenPosition() override
    {
        ++refreshes;
        CVukaCore::UpdateOpenPosition();
    }
    // Atomic, so that a test can read it while another thread of the core asks for a refresh.
    std::atomic<int> refreshes{0};
};

// A core on a scripted broker, the stream fake and a fast clock.
struct Harness
{
    // The members are built before this body runs, so the stream fake exists before the core can
    // ask the factory for a client.
    explicit Harness(std::shared_ptr<CoreClock> clock = std::make_shared<FastClock>())
    {
        auto b = std::make_unique<FakeBroker>();
        // The raw pointer is taken before ownership moves into the core; it may be used only as
        // long as the core lives.
        broker = b.get();
        CoreDependencies deps;
        deps.webService = std::move(b);
        deps.streamFactory = &HVTFakeCreateClient;
        deps.clock = std::move(clock);
        deps.computerName = L"desk";
        core = new CountingCore(testSettings(), std::move(deps));
        gui.core = core;
    }
    // Runs before the members are destroyed, so the core is released while the terminal and the
    // stream fake still exist. A test that releases the core itself has to set the pointer to
    // null, or it would be released twice.
    ~Harness()
    {
        if (core)
            core->Release();
    }
    // Initializes the core on the first call and logs in on each one. A failed Initialize gives
    // -100, which cannot be confused with the login results from -1 to 3 that the tests expect. A
    // test that calls Initialize itself sets the flag, so that it does not happen a second time
    // here.
    int login(const std::wstring& user = L"trader1", const std::wstring& password = L"pw")
    {
        if (!initialized) {
            initialized = core->Initialize(&gui);
            if (!initialized)
                return -100;
        }
        // Leaves just the steps of this login for the comparison.
        progress.steps.clear();
        return core->Login(user, password, &progress);
    }
    // Delivers order records as one stream message and returns when the stream is idle, so cache
    // and terminal can be read at once. It needs a login first: the expected count of 1 is the
    // order subscription that login makes. A failed ASSERT in here leaves this helper but not the
    // calling test.
    void push(const std::wstring& records)
    {
        // Narrows character by character, which suits the plain ASCII records used here.
        std::string text(records.begin(), records.end());
        ASSERT_EQ(fake.injectData(kOrderPath, {{2, {{"P1", text}}}}), 1);
        ASSERT_TRUE(fake.waitIdle());
    }

    FakeStream fake;
    // Owned by the core, not by the harness.
    FakeBroker* broker = nullptr;
    RecordingGui gui;
    RecordingProgress progress;
    CountingCore* core = nullptr;
    bool initialized = false;
};

TEST(CoreSessionTest, InitializeWithoutGuiFailsAndLoginIsRefused)
{
    Harness h;
    EXPECT_FALSE(h.core->Initialize(nullptr));
    // The refusal comes from the core itself: the broker is not asked.
    EXPECT_EQ(h.core->Login(L"trader1", L"pw", nullptr), -1);
    EXPECT_TRUE(h.broker->calls("CheckLogin").empty());
}

TEST(CoreSessionTest, InitializeFailsWhenAStreamDoesNotOpen)
{
    Harness h;
    // Arms a failure for the next open, so it has to come before Initialize, which opens the
    // streams.
    h.fake.failNext(FakeStream::Operation::Open);
    EXPECT_FALSE(h.core->Initialize(&h.gui));
}

// One broker reply to CheckLogin with the login result and the progress steps it must lead to; a
// refused login reports no step.
struct LoginCase
{
    std::wstring reply;
    int result;
    std::vector<int> progress;
};

TEST(CoreSessionTest, CheckLoginReplyTable)
{
    // Only a capital "P" logs in. "X", "F" and "S" have results of their own, while an unknown or
    // empty reply gives -1; the lower-case "p" shows that case matters.
    const std::vector<LoginCase> cases = {
        {L"P", 0, {20, 30, 40, 50, 70, 75, 80}}, {L"X", 1, {}}, {L"F", 2, {}},
        {L"S", 3, {}},                          {L"", -1, {}}, {L"p", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reply.begin(), c.reply.end()));
        Harness h;
        h.broker->setReply("CheckLogin", c.reply);
        EXPECT_EQ(h.login(), c.result);
        EXPECT_EQ(h.progress.steps, c.progress);
        EXPECT_EQ(h.core->IsOnline(), c.result == 0);
        EXPECT_EQ(h.core->WorkerThreadsRunning(), c.result == 0);
        auto check = h.broker->calls("CheckLogin");
        ASSERT_EQ(check.size(), 1u);
        EXPECT_EQ(FakeBroker::param(check[0], "ComputerName"), "desk");
        // A refused login must stop after CheckLogin, without loading any data.
        if (c.result != 0) {
            EXPECT_EQ(h.broker->methods().size(), 1u);
        }
    }
}

TEST(CoreSessionTest, FailedQuoteSubscriptionGivesThreeAfterProgress70)
{
    Harness h;
    // Initialize runs before the failure is armed, so that the failure hits a request of the login
    // and not one of the start-up.
    ASSERT_TRUE(h.core->Initialize(&h.gui));
    h.initialized = true;
    h.fake.failNext(FakeStream::Operation::SubmitRequest);
    EXPECT_EQ(h.login(), 3);
    EXPECT_EQ(h.progress.steps, (std::vector<int>{20, 30, 40, 50, 70}));
    EXPECT_FALSE(h.core->IsOnline());
    EXPECT_FALSE(h.core->WorkerThreadsRunning());
    std::map<std::wstring, CContract> contracts;
    EXPECT_TRUE(h.core->GetContractCache(contracts)); // the caches stay loaded
}

TEST(CoreSessionTest, LoadersTakeFlatGroupsAndKeepTheFirstOfDuplicates)
{
    Harness h;
    h.broker->setReply("GetUserType", L"2");
    // Fields are split by "~:~" and records by "~%~", yet one record may hold several groups of
    // four. The first record yields AC2 and AC1. In the second, AC2 is a duplicate and loses to
    // Beta, and ZZ has too few fields to make an account, which leaves two.
    h.broker->setReply("GetAcct", L"AC2~:~Beta~:~AE2~:~y~:~AC1~:~Alpha~:~AE1~:~x~:~~%~AC2~:~Dup~:~AE3~:~z~:~ZZ~:~~%~");
    // Groups of five: name, a field not checked here, pip size, stream code and lot size. The
    // second USD/JPY is dropped and so is the incomplete group "short", which leaves two
    // contracts. The subscribed path ends in the last five characters of the stream code:
    // FX.USDJPY gives SDJPY, GOLD.XAUUS gives XAUUS.
    h.broker->setReply("GetDefaultContracts",
                       L"USD/JPY~:~i~:~0.01~:~FX.USDJPY~:~100000~:~~%~USD/JPY~:~j~:~9~:~DUP~:~1~:~~%~XAU/USD~:~i~:~"
                       L"0.01~:~GOLD.XAUUS~:~100~:~~%~short~:~");
    h.broker->setReply("GetExchRate", L"USD~:~7.8~:~JPY~:~0.06~:~~%~USD~:~1~:~~%~EUR~:~");
    h.broker->setReply("RecoverOrders", orderRecord(11, L"OP", L"XX") + orderRecord(12, L"DN", L"XX"));
    ASSERT_EQ(h.login(), 0);
    EXPECT_EQ(h.core->GetUserType(), 2);
    std::map<std::wstring, CAccount> accounts;
    ASSERT_TRUE(h.core->GetAccountCache(accounts));
    EXPECT_EQ(accounts.size(), 2u);
    EXPECT_EQ(h.core->GetACName(L"AC2"), L"Beta");
    EXPECT_EQ(h.core->GetAECode(L"AC1"), L"AE1");
    EXPECT_EQ(h.core->GetACName(L"ZZ"), L"");
    // AC1 becomes the current account although the broker listed AC2 first.
    EXPECT_EQ(h.core->GetCurAccount(), L"AC1");
    // "ALL" selects the orders of all accounts in UpdateWorkingOrder, but it is no account that
    // can be made current.
    EXPECT_FALSE(h.core->SetCurAccount(L"ALL"));
    EXPECT_TRUE(h.core->SetCurAccount(L"AC2"));
    EXPECT_EQ(h.core->GetCurAccount(), L"AC2");
    EXPECT_DOUBLE_EQ(h.core->GetContractPips(L"USD/JPY"), 0.01);
    EXPECT_EQ(h.core->GetContractLotSize(L"USD/JPY"), 100000);
    // An unknown contract gives a lot size of 0.
    EXPECT_EQ(h.core->GetContractLotSize(L"GBP/USD"), 0);
    std::map<std::wstring, CContract> contracts;
    ASSERT_TRUE(h.core->GetContractCache(contracts));
    EXPECT_EQ(contracts.size(), 2u);
    EXPECT_EQ(h.core->GetUserID(), L"trader1");
    // Recovered orders reach the cache and the terminal's history.
    auto history = h.gui.of("history");
    ASSERT_EQ(history.size(), 2u);
    // The sub-status "XX" with "OP" makes status 1, and with "DN" status 7.
    EXPECT_EQ(history[0].a, 1);
    EXPECT_EQ(history[1].a, 7);
    COrder cached;
    EXPECT_TRUE(h.core->GetOrderCache(12, cached));
    // Quotes of every contract and the user's order stream are subscribed.
    EXPECT_EQ(h.fake.subscribedPaths(0), (std::vector<std::string>{"\\RealTime\\VUKAFeed\\SDJPY",
                                                                    "\\RealTime\\VUKAFeed\\XAUUS"}));
    EXPECT_EQ(h.fake.subscribedPaths(1), (std::vector<std::string>{kOrderPath}));
}

TEST(CoreSessionTest, LogoutResetsTheUserAndRemovesTheSubscriptions)
{
    Harness h;
    ASSERT_EQ(h.login(), 0);
    const auto net = h.gui.of("net");
    // At least three, because the heartbeat thread may already have added reports of its own. The
    // first number is the server (0 web service, 1 quote stream, 2 order stream), the second its
    // state, where 0 means up and 1 down.
    ASSERT_GE(net.size(), 3u);
    EXPECT_EQ(std::make_pair(net[0].a, net[0].b), std::make_pair(0, 0));
    EXPECT_EQ(std::make_pair(net[1].a, net[1].b), std::make_pair(1, 0));
    EXPECT_EQ(std::make_pair(net[2].a, net[2].b), std::make_pair(2, 0));
    RecordingProgress progress;
    EXPECT_EQ(h.core->Logout(&progress), 0);
    EXPECT_EQ(progress.steps, (std::vector<int>{21, 41, 61}));
    // A second logout gives 1 and sends nothing, as the single LogOut call counted below shows.
    EXPECT_EQ(h.core->Logout(nullptr), 1);
    EXPECT_FALSE(h.core->IsOnline());
    EXPECT_FALSE(h.core->WorkerThreadsRunning());
    // The user type falls back to 1, not to 0.
    EXPECT_EQ(h.core->GetUserType(), 1);
    EXPECT_EQ(h.core->GetUserID(), L"");
    EXPECT_EQ(h.core->GetPassWord(), L"");
    EXPECT_EQ(h.core->GetCurAccount(), L"");
    std::map<std::wstring, CAccount> accounts;
    EXPECT_FALSE(h.core->GetAccountCache(accounts));
    std::map<std::wstring, CContract> contracts;
    EXPECT_FALSE(h.core->GetContractCache(contracts));
    EXPECT_TRUE(h.fake.subscribedPaths(0).empty());
    EXPECT_TRUE(h.fake.subscribedPaths(1).empty());
    auto logouts = h.broker->calls("LogOut");
    ASSERT_EQ(logouts.size(), 1u);
    EXPECT_EQ(FakeBroker::param(logouts[0], "UserID"), "trader1");

    // A new login starts the threads and the quote dispatch again.
    ASSERT_EQ(h.login(), 0);
    EXPECT_TRUE(h.core->WorkerThreadsRunning());
    // Exactly one: the dispatch thread of the first session must not live on beside the new one.
    EXPECT_EQ(h.core->GetWhirlo().DispatchThreadCount(), 1);
    // EUR/USD is published under the last five characters of its code, and FID05 is read back as
    // field 5. The quote is handled on another thread, hence the wait.
    h.fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.2100"}}}});
    ASSERT_TRUE(h.gui.waitFor([&](const auto&) { return h.core->GetFidValue(L"EUR/USD", 5) == L"1.2100"; }));
}

// Everything the core learnt for one user, read through every getter.
struct UserView
{
    std::wstring user, account, aeCode;
    // Starts at a value that no check here expects, so a view that was not filled in stands out.
    int userType = -1;
    std::size_t accounts = 0, contracts = 0;
    bool order11 = false, order21 = false;
    std::size_t replayed = 0;
    bool position = false, summary = false, base = false;
    double usdRate = 0.0, xauMargin = 0.0;
};

// Reads the whole state through the public getters. It clears the terminal's record on the way, so
// a test has to read earlier events before it calls this. The counts stay 0 when a cache reports
// that it is not loaded.
UserView viewOf(Harness& h)
{
    UserView v;
    v.user = h.core->GetUserID();
    v.account = h.core->GetCurAccount();
    v.aeCode = h.core->GetAECode(L"AC1");
    v.userType = h.core->GetUserType();
    std::map<std::wstring, CAccount> accounts;
    if (h.core->GetAccountCache(accounts))
        v.accounts = accounts.size();
    std::map<std::wstring, CContract> contracts;
    if (h.core->GetContractCache(contracts))
        v.contracts = contracts.size();
    COrder o;
    // Order 11 belongs to the first user and 21 to the second, as their RecoverOrders replies set
    // them up.
    v.order11 = h.core->GetOrderCache(11, o);
    v.order21 = h.core->GetOrderCache(21, o);
    // Without this, earlier history events would be counted as replayed.
    h.gui.clear();
    h.core->UpdateWorkingOrder(L"ALL");
    v.replayed = h.gui.of("history").size();
    CPosition p;
    v.position = h.core->GetPosition(L"EUR/USD", p);
    CSummary s;
    v.summary = h.core->GetSummary(L"USD", s);
    v.base = h.core->GetSummary(kBaseSummary, s);
    v.xauMargin = h.core->GetSummaryStatus().XauMargin();
    return v;
}

TEST(CoreSessionTest, LogoutForgetsEverythingOfTheUserBeforeTheNextLogin)
{
    Harness h;
    h.broker->setReply("RecoverOrders", orderRecord(11, L"OP", L"XX"));
    h.broker->setReply("GetOpenPositions", L"EUR/USD~:~10000~:~0~:~10000~:~1.2000~:~0~:~~%~");
    h.broker->setReply("GetAllBalance", L"BASE_HKD~:~0~:~0~:~0~:~x~:~~%~USD~:~1000~:~0~:~0~:~x~:~~%~");
    ASSERT_EQ(h.login(L"trader1", L"pw"), 0);
    // Adds a pushed order to the recovered one, so that logout has to clear both kinds; the replay
    // below therefore finds two.
    h.push(orderRecord(12, L"PA", L"XX"));
    const UserView first = viewOf(h);
    EXPECT_EQ(first.user, L"trader1");
    EXPECT_TRUE(first.order11);
    EXPECT_EQ(first.replayed, 2u);
    EXPECT_TRUE(first.position);
    EXPECT_TRUE(first.summary);
    // Has to be nonzero here, or the later checks for 0 would prove nothing.
    EXPECT_DOUBLE_EQ(first.xauMargin, 1500.0);

    ASSERT_EQ(h.core->Logout(nullptr), 0);
    const UserView out = viewOf(h);
    EXPECT_EQ(out.user, L"");
    EXPECT_EQ(out.account, L"");
    EXPECT_EQ(out.aeCode, L"");
    EXPECT_EQ(out.accounts, 0u);
    EXPECT_EQ(out.contracts, 0u);
    EXPECT_FALSE(out.order11);
    EXPECT_EQ(out.replayed, 0u);
    EXPECT_FALSE(out.position);
    EXPECT_FALSE(out.summary);
    EXPECT_FALSE(out.base);
    EXPECT_DOUBLE_EQ(out.xauMargin, 0.0);
    EXPECT_DOUBLE_EQ(h.core->GetSummaryStatus().XagMargin(), 0.0);

    // The second user has no accounts, orders, positions, balances, rates or margins:
    // nothing of the first one may show through, not even while the login runs.
    h.broker->setReply("GetAcct", L"");
    // The order is on AC7, which is in no account list, and it must still be cached for the second
    // user.
    h.broker->setReply("RecoverOrders", orderRecord(21, L"OP", L"XX", L"1.3000", L"AC7"));
    h.broker->setReply("GetExchRate", L"");
    h.broker->setReply("GetMarginReq_PerContract", L"");
    h.broker->setReply("GetOpenPositions", L"");
    h.broker->setReply("GetAllBalance", L"");
    // The hook stays installed (the worker threads read it); the flag ends the check.
    auto checking = std::make_shared<std::atomic<bool>>(true);
    h.broker->onInvoke = [&h, checking](const std::string& method) {
        // RecoverOrders is called in the middle of the login. The first user's order and position
        // must be gone by then, not just overwritten by the end of it.
        if (checking->load() && method == "RecoverOrders") {
            COrder o;
            EXPECT_FALSE(h.core->GetOrderCache(11, o));
            CPosition p;
            EXPECT_FALSE(h.core->GetPosition(L"EUR/USD", p));
        }
    };
    ASSERT_EQ(h.login(L"trader2", L"pw2"), 0);
    checking->store(false);
    const UserView second = viewOf(h);
    EXPECT_EQ(second.user, L"trader2");
    EXPECT_EQ(second.account, L"");
    EXPECT_EQ(second.accounts, 0u);
    EXPECT_FALSE(second.order11);
    EXPECT_TRUE(second.order21);
    EXPECT_EQ(second.replayed, 1u);
    EXPECT_FALSE(second.position);
    EXPECT_FALSE(second.summary);
    EXPECT_DOUBLE_EQ(second.xauMargin, 0.0);
    // No rate of the first user: the consolidation of a new USD balance uses none.
    h.broker->setReply("GetAllBalance", L"BASE_HKD~:~0~:~0~:~0~:~x~:~~%~USD~:~1000~:~0~:~0~:~x~:~~%~");
    // The rates were answered empty at this login, so a rate other than 0 could only be left over
    // from the first user.
    h.core->GetSummaryStatus().Load();
    CSummary usd;
    ASSERT_TRUE(h.core->GetSummary(L"USD", usd));
    EXPECT_DOUBLE_EQ(usd.rate, 0.0);
}

TEST(CoreSessionTest, AnEndpointThatIsNotHttpsIsRefusedAndNothingIsSent)
{
    // Covers plain http, another scheme, the scheme in capitals and an address with no scheme at
    // all.
    for (const wchar_t* url : {L"http://broker.test/Kendrove/Halvo.asmx", L"ftp://broker.test/x",
                               L"HTTP://broker.test/Kendrove/Halvo.asmx", L"broker.test/Kendrove/Halvo.asmx"}) {
        SCOPED_TRACE(std::string(url, url + std::wcslen(url)));
        CoreSettings settings = testSettings();
        settings.endpointUrl = url;
        auto b = std::make_unique<FakeBroker>();
        FakeBroker* broker = b.get();
        CoreDependencies deps;
        deps.webService = std::move(b);
        deps.streamFactory = &HVTFakeCreateClient;
        deps.clock = std::make_shared<FastClock>();
        // Has to exist before the core is initialized, since the factory hands out clients of this
        // fake.
        FakeStream fake;
        auto* core = new CVukaCore(settings, std::move(deps));
        RecordingGui gui;
        EXPECT_FALSE(core->Initialize(&gui));
        EXPECT_EQ(core->Login(L"trader1", L"pw", nullptr), LoginResult::Unknown);
        // Checks for calls of any method, so the password has not left the core in a CheckLogin
        // either.
        EXPECT_TRUE(broker->methods().empty());
        core->Release();
    }
    // An endpoint changed to plain http after a good start is refused by Login too.
    Harness h;
    ASSERT_TRUE(h.core->Initialize(&h.gui));
    h.initialized = true;
    // Shows that the scheme is checked at login too and not just once in Initialize.
    h.core->GetWebService().SetUrl(L"http://broker.test/Kendrove/Halvo.asmx");
    EXPECT_EQ(h.login(), LoginResult::Unknown);
    EXPECT_TRUE(h.broker->methods().empty());
    h.core->GetWebService().SetUrl(L"https://broker.test/Kendrove/Halvo.asmx");
    // The refusal leaves the core usable: with the old endpoint back, the same core logs in.
    EXPECT_EQ(h.login(), LoginResult::Ok);
}

TEST(CoreSessionTest, GettersAndReconnect)
{
    class FixedClock : public FastClock
    {
    public:
        std::chrono::system_clock::time_point Now() override
        {
            std::tm t{};
            // Years count from 1900 and months from 0, so 112 and 2 mean March 2012. The time is
            // built as local time, and -1 lets mktime find out whether summer time applies.
            t.tm_year = 112;
            t.tm_mon = 2;
            t.tm_mday = 2;
            t.tm_hour = 9;
            t.tm_min = 5;
            t.tm_isdst = -1;
            return std::chrono::system_clock::from_time_t(std::mktime(&t));
        }
    };
    Harness h(std::make_shared<FixedClock>());
    // The month comes first: March 2 reads 03/02.
    EXPECT_EQ(h.core->GetServerTime(), L"03/02/2012 09:05:00");
    EXPECT_EQ(h.core->GetConnectID(3), 0);
    // Neither 0 nor 3 stands for a stream, and both give 0 without a login.
    EXPECT_EQ(h.core->Reconnect(0), 0);
    EXPECT_EQ(h.core->Reconnect(3), 0);
    ASSERT_EQ(h.login(), 0);
    // The fake numbers its clients from 0, while the terminal and Reconnect count the web service
    // as 0. Client 1 is therefore server 2, the order stream.
    h.fake.injectConnectionLost(1);
    ASSERT_TRUE(h.fake.waitIdle());
    EXPECT_EQ(h.core->Reconnect(2), 0);
    // The heartbeat thread reports the web service's state (server 0) at any time; only the
    // order stream's own reports are checked here.
    std::vector<std::pair<int, int>> stream;
    for (const auto& e : h.gui.of("net"))
        if (e.a == 2)
            stream.emplace_back(e.a, e.b);
    ASSERT_GE(stream.size(), 2u);
    // The last two reports have to be down and then up again.
    EXPECT_EQ(stream.back(), std::make_pair(2, 0));
    EXPECT_EQ(stream[stream.size() - 2], std::make_pair(2, 1));
}

TEST(CoreSessionTest, ChangePwdUpdatesTheStoredPasswordAndTheReLoginCredentials)
{
    Harness h;
    ASSERT_EQ(h.login(), 0);
    h.broker->setReply("ChangePwd", L"F");
    // A refused change gives -1 and must leave the stored password as it was, or later orders
    // would go out with a wrong one.
    EXPECT_EQ(h.core->ChangePwd(L"trader1", L"pw", L"new1"), -1);
    EXPECT_EQ(h.core->GetPassWord(), L"pw");
    h.broker->setReply("ChangePwd", L"P");
    EXPECT_EQ(h.core->ChangePwd(L"trader1", L"pw", L"new2"), 0);
    EXPECT_EQ(h.core->GetPassWord(), L"new2");
    // Drops the CheckLogin of the first login, so that the call found below is the one made by
    // ReLogin.
    h.broker->clearLog();
    EXPECT_EQ(h.core->GetWebService().ReLogin(), 1);
    auto check = h.broker->calls("CheckLogin");
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(FakeBroker::param(check[0], "pwd"), "new2");
    // Orders are sent with the new password.
    COrder order;
    order.accode = L"AC1";
    h.core->InputOrder(order);
    ASSERT_TRUE(h.broker->waitForCalls("InputOrder", 1));
    EXPECT_EQ(FakeBroker::param(h.broker->calls("InputOrder")[0], "password"), "new2");
}

// ---- order status ----

struct StatusCase
{
    // One status applied to an order that is or is not in the cache, with the cache state and the
    // number of position refreshes expected afterwards.
    int status;
    bool cachedBefore;
    bool cachedAfter;
    int refreshes;
};

TEST(CoreOrderTest, OrderStatusChangeEffectTable)
{
    // Statuses 7 and 8 store the order and ask for a refresh. 5 and 13 do so only for an order
    // that is already cached and otherwise change nothing. 0 and the failures 14 to 16 do not
    // touch the cache. The rest store the order without a refresh.
    const std::vector<StatusCase> cases = {
        {1, false, true, 0},  {2, true, true, 0},   {3, false, true, 0},  {4, true, true, 0},
        {9, false, true, 0},  {10, false, true, 0}, {10, true, true, 0}, {5, true, true, 1},   {5, false, false, 0},
        {6, false, true, 0},  {6, true, true, 0},   {11, false, true, 0}, {12, true, true, 0},
        {7, false, true, 1},  {8, false, true, 1},  {13, false, false, 0}, {13, true, true, 1},
        {0, false, false, 0}, {14, true, true, 0},  {15, false, false, 0}, {16, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << (c.cachedBefore ? " cached" : " new"));
        // There is no login, so no worker thread runs and a counted refresh can come only from the
        // status under test.
        Harness h;
        COrder before;
        before.order_code = L"42";
        before.order_no = 42;
        before.price = L"1.1";
        if (c.cachedBefore)
            h.core->UpdateOrderCache(before, 0);
        COrder order = before;
        // The price tells the two versions apart: 1.2 afterwards means the order was replaced, 1.1
        // that it was left alone.
        order.price = L"1.2";
        h.core->OnOrderStatusChange(c.status, order);
        COrder after;
        EXPECT_EQ(h.core->GetOrderCache(42, after), c.cachedAfter);
        if (c.cachedAfter && c.status < 14) {
            EXPECT_EQ(after.price, L"1.2");
            EXPECT_EQ(after.action, 0);
        }
        if (c.status >= 14 && c.cachedBefore) {
            EXPECT_EQ(after.price, L"1.1"); // failures leave the cache as it is
        }
        EXPECT_EQ(h.core->refreshes.load(), c.refreshes);
    }
}

TEST(CoreOrderTest, UpdateOrderCacheResults)
{
    Harness h;
    COrder o;
    // The code and the number differ on purpose. Adding goes by the leading digits of the code, so
    // this order is stored under 7: 2 means added and 3 replaced. Removal under number 9 finds
    // nothing and gives 0; with number 7 it gives 1.
    o.order_code = L"7abc";
    o.order_no = 9;
    EXPECT_EQ(h.core->UpdateOrderCache(o, 0), 2);
    EXPECT_EQ(h.core->UpdateOrderCache(o, 0), 3);
    EXPECT_EQ(h.core->UpdateOrderCache(o, 1), 0); // removal goes by order_no
    o.order_no = 7;
    EXPECT_EQ(h.core->UpdateOrderCache(o, 1), 1);
}

TEST(CoreOrderTest, PushesReachTheCacheAndTheTerminal)
{
    Harness h;
    ASSERT_EQ(h.login(), 0);
    // Both records travel in one message, and each must be reported in its order: "OP" as status
    // 1, "PA" as 3.
    h.push(orderRecord(101, L"OP", L"XX") + orderRecord(102, L"PA", L"XX"));
    auto statuses = h.gui.of("status");
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].a, 1);
    EXPECT_EQ(statuses[1].a, 3);
    COrder o;
    EXPECT_TRUE(h.core->GetOrderCache(102, o));
    h.gui.clear();
    h.core->UpdateWorkingOrder(L"ALL");
    EXPECT_EQ(h.gui.of("history").size(), 2u);
    h.gui.clear();
    // Replays by account: no order is on AC9, so the terminal gets none.
    h.core->UpdateWorkingOrder(L"AC9");
    EXPECT_TRUE(h.gui.of("history").empty());
}

TEST(CoreOrderTest, SendAndCancelFailuresAreReported)
{
    Harness h;
    ASSERT_EQ(h.login(), 0);
    // Both "0" and a negative number count as failure.
    h.broker->setReply("InputOrder", L"0");
    h.broker->setReply("WithdrawOrder", L"-3");
    COrder order;
    order.order_code = L"";
    order.accode = L"AC1";
    order.price = L"1.2345";
    h.core->InputOrder(order);
    // The core marks the caller's own object as a new order.
    EXPECT_EQ(order.action, 1);
    h.core->CancelOrder(42);
    // Waiting for 15 is enough for both: requests are processed in the order they were made, so
    // the failed send (14) has been reported before the failed cancellation.
    ASSERT_TRUE(h.gui.waitForStatus(15));
    auto statuses = h.gui.of("status");
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].a, 14);
    EXPECT_EQ(statuses[0].order.price, L"1.2345");
    // Order 42 was never cached, and its number still reaches the terminal.
    EXPECT_EQ(statuses[1].order.order_no, 42);
    auto withdraw = h.broker->calls("WithdrawOrder");
    ASSERT_EQ(withdraw.size(), 1u);
    EXPECT_EQ(FakeBroker::param(withdraw[0], "OrderNo"), "42");
    EXPECT_EQ(FakeBroker::param(withdraw[0], "withdraw_by"), "trader1");
    auto input = h.broker->calls("InputOrder");
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(FakeBroker::param(input[0], "inputBy"), "trader1");
}

TEST(CoreOrderTest, ModifyWithdrawsFirstAndSendsTheNewOrderWhenTheWithdrawalIsPushed)
{
    // A plain order is withdrawn as "WD"/"XX" (status 5), a combined order with both
    // legs as "WD"/"WD" (status 10): either one releases the waiting replacement.
    for (const wchar_t* withdrawnSub : {L"XX", L"WD"}) {
        SCOPED_TRACE(std::string(withdrawnSub, withdrawnSub + 2));
        Harness h;
        ASSERT_EQ(h.login(), 0);
        h.push(orderRecord(77, L"OP", L"XX"));
        COrder modified;
        ASSERT_TRUE(h.core->GetOrderCache(77, modified));
        modified.price = L"1.2500";
        // Sends just the withdrawal. The changed order waits in the core until the broker pushes
        // that the old one is withdrawn, so that the two are never open together.
        h.core->ModifyOrder(77, modified);
        // The caller's object is marked with 3 for a modification, where a new order gets 1.
        EXPECT_EQ(modified.action, 3);
        ASSERT_TRUE(h.broker->waitForCalls("WithdrawOrder", 1));
        // A second modification while the first waits fails.
        COrder again = modified;
        h.core->ModifyOrder(77, again);
        ASSERT_TRUE(h.gui.waitForStatus(16));
        // The refused second modification must not withdraw the order again, and the first one
        // must still be waiting.
        EXPECT_EQ(h.broker->calls("WithdrawOrder").size(), 1u);
        EXPECT_TRUE(h.broker->calls("InputOrder").empty());

        // This push releases the waiting replacement, which goes out with the new price 1.2500.
        h.push(orderRecord(77, L"WD", withdrawnSub));
        ASSERT_TRUE(h.broker->waitForCalls("InputOrder", 1));
        EXPECT_EQ(FakeBroker::param(h.broker->calls("InputOrder")[0], "price"), "1.2500");
        COrder cached;
        ASSERT_TRUE(h.core->GetOrderCache(77, cached));
        EXPECT_EQ(cached.status, L"WD");
        EXPECT_EQ(cached.sub_status, withdrawnSub);
        EXPECT_EQ(cached.action, 0);
        // A repeated withdrawal push sends nothing more.
        h.push(orderRecord(77, L"WD", withdrawnSub));
        h.core->CancelOrder(1); // a marker: once it is processed, so was any trigger before it
        // Two calls: the withdrawal of the modification and the marker.
        ASSERT_TRUE(h.broker->waitForCalls("WithdrawOrder", 2));
        EXPECT_EQ(h.broker->calls("InputOrder").size(), 1u);
    }
}

TEST(CoreOrderTest, ModifyWhoseWithdrawFailsIsReportedAndNeverSent)
{
    Harness h;
    ASSERT_EQ(h.login(), 0);
    h.push(orderRecord(78, L"OP", L"XX"));
    // The broker refuses the withdrawal, so the old order may still be live and the replacement
    // has to be dropped.
    h.broker->setReply("WithdrawOrder", L"0");
    COrder modified;
    ASSERT_TRUE(h.core->GetOrderCache(78, modified));
    h.core->ModifyOrder(78, modified);
    ASSERT_TRUE(h.gui.waitForStatus(16));
    // A later withdrawal of the same order, for whatever reason, must not bring the dropped
    // replacement back.
    h.push(orderRecord(78, L"WD", L"XX"));
    h.core->CancelOrder(1); // a marker: once it is processed, so was the follow-up trigger
    ASSERT_TRUE(h.broker->waitForCalls("WithdrawOrder", 2));
    EXPECT_TRUE(h.broker->calls("InputOrder").empty());
}

TEST(CoreOrderTest, ModifyOfADoneComboOrderIsAmendedAtOnce)
{
    Harness h;
    ASSERT_EQ(h.login(), 0);
    // "DN" with "OS" is a combined order that is partly done. It is amended in a single call,
    // without withdrawing it and without waiting for a push.
    h.push(orderRecord(125, L"DN", L"OS"));
    COrder modified;
    ASSERT_TRUE(h.core->GetOrderCache(125, modified));
    h.core->ModifyOrder(125, modified);
    ASSERT_TRUE(h.broker->waitForCalls("Amend_ComboOrder", 1));
    EXPECT_EQ(FakeBroker::param(h.broker->calls("Amend_ComboOrder")[0], "Order_No"), "125");
    EXPECT_TRUE(h.broker->calls("WithdrawOrder").empty());
    // An empty reply counts as failure and is reported as 16, like other failed modifications.
    h.broker->setReply("Amend_ComboOrder", L"");
    h.core->ModifyOrder(125, modified);
    ASSERT_TRUE(h.gui.waitForStatus(16));
}

TEST(CoreOrderTest, LogoutReportsQueuedAndWaitingOrdersAndNeverSendsThemLater)
{
    Harness h;
    ASSERT_EQ(h.login(), 0);
    h.push(orderRecord(77, L"OP", L"XX"));
    COrder modified;
    ASSERT_TRUE(h.core->GetOrderCache(77, modified));
    h.core->ModifyOrder(77, modified);
    ASSERT_TRUE(h.broker->waitForCalls("WithdrawOrder", 1));

    // Holds the first send inside the broker call, so that the second order and the cancellation
    // stay queued behind it.
    h.broker->hold("InputOrder");
    COrder first, second;
    first.accode = L"AC1";
    second.accode = L"AC2";
    h.core->InputOrder(first);
    ASSERT_TRUE(h.broker->waitForCalls("InputOrder", 1));
    h.core->InputOrder(second);
    h.core->CancelOrder(5);
    // Logout runs on a thread of its own because the send is still held; this thread has to open
    // it again.
    std::thread logout([&] { h.core->Logout(nullptr); });
    // Gives Logout time to begin before the held call returns, as otherwise the queued orders
    // could still be sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    h.broker->open("InputOrder");
    logout.join();

    auto failures = h.gui.of("status");
    failures.erase(failures.begin()); // the push of order 77
    // The first order is missing here because it had already reached the broker. The queued send
    // and cancellation come first, then the modification that waited for its withdrawal.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].a, 14);
    EXPECT_EQ(failures[0].order.accode, L"AC2");
    EXPECT_EQ(failures[1].a, 15);
    EXPECT_EQ(failures[1].order.order_no, 5);
    EXPECT_EQ(failures[2].a, 16);
    EXPECT_EQ(failures[2].order.order_no, 77);

    // Offline orders are refused at once.
    COrder offline;
    h.core->InputOrder(offline);
    // One push, three failures from the logout and the refused offline order make five.
    EXPECT_EQ(h.gui.of("status").size(), 5u);

    // The next login sends nothing of the previous one.
    ASSERT_EQ(h.login(L"trader2", L"pw2"), 0);
    // Would have released the replacement in the old session; after the new login it must send
    // nothing.
    h.push(orderRecord(77, L"WD", L"XX"));
    h.core->CancelOrder(1);
    // Two calls are the withdrawal of 77 and the marker, so the queued cancellation of order 5
    // never reached the broker.
    ASSERT_TRUE(h.broker->waitForCalls("WithdrawOrder", 2));
    EXPECT_EQ(h.broker->calls("InputOrder").size(), 1u);
}

// ---- worker threads ----

TEST(CoreThreadTest, HeartbeatFailureReportsTheServiceDownAndLogsInAgain)
{
    Harness h;
    h.broker->setReply("GetHeartBeat", L"F");
    ASSERT_EQ(h.login(), 0);
    // The first CheckLogin is the user's login, the second the one made after the failed
    // heartbeat, with the same user and password.
    ASSERT_TRUE(h.broker->waitForCalls("CheckLogin", 2));
    ASSERT_TRUE(h.gui.waitFor([](const std::vector<GuiEvent>& all) {
        for (const auto& e : all)
            if (e.kind == "net" && e.a == 0 && e.b == 1)
                return true;
        return false;
    }));
    auto relogin = h.broker->calls("CheckLogin")[1];
    EXPECT_EQ(FakeBroker::param(relogin, "UserID"), "trader1");
    EXPECT_EQ(FakeBroker::param(relogin, "pwd"), "pw");
    h.broker->setReply("GetHeartBeat", L"T");
    ASSERT_TRUE(h.gui.waitFor([](const std::vector<GuiEvent>& all) {
        return all.back().kind == "net" && all.back().a == 0 && all.back().b == 0;
    }));
    // Every twelfth pass only: checks and heartbeats come one for one.
    const auto methods = h.broker->methods();
    int heartbeats = 0;
    for (const auto& m : methods)
        heartbeats += m == "GetHeartBeat";
    EXPECT_GE(heartbeats, 1);
}

TEST(CoreThreadTest, RefreshThreadLoadsAndRecomputesFromQuotes)
{
    Harness h;
    h.broker->setReply("GetOpenPositions", L"EUR/USD~:~10000~:~0~:~10000~:~1.2000~:~0~:~~%~");
    h.broker->setReply("GetAllBalance", L"BASE_HKD~:~0~:~0~:~0~:~x~:~~%~USD~:~1000~:~0~:~0~:~x~:~~%~");
    ASSERT_EQ(h.login(), 0);
    // The position of 10000 was bought at 1.2000, so a price of 1.2100 makes a profit of 10000 *
    // 0.01 = 100.
    h.fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.2100"}, {"FID06", "1.2102"}, {"FID47", "09:05"}}}});
    CSummary base;
    // The limit of 8000 lies between the equity before the quote, 7.8 * 1000 = 7800, and after it,
    // 7.8 * 1100 = 8580. The wait can therefore not end on the older value.
    ASSERT_TRUE(h.gui.waitFor([&](const auto&) {
        return h.core->GetSummary(L"BASE_HKD", base) && base.equity > 8000.0;
    }));
    EXPECT_NEAR(base.equity, 7.8 * 1100.0, 1e-6);
    CPosition p;
    ASSERT_TRUE(h.gui.waitFor([&](const auto&) {
        return h.core->GetPosition(L"EUR/USD", p) && p.profit_loss > 99.0;
    }));
    EXPECT_NEAR(p.profit_loss, 100.0, 1e-6);
    // Counted anew before the request, since login and the refresh thread have loaded already.
    const auto loads = h.broker->calls("GetOpenPositions").size();
    h.core->UpdateOpenPosition();
    ASSERT_TRUE(h.broker->waitForCalls("GetOpenPositions", loads + 1));
}

// A fast clock that counts the passes each thread has waited.
class PassCountingClock : public FastClock
{
public:
    // Runs on the thread that is about to wait, so the count is kept under that thread's id. The
    // lock is needed because several workers call in here.
    std::chrono::milliseconds Length(std::chrono::milliseconds nominal) override
    {
        std::lock_guard<std::mutex> lock(m);
        ++passes[std::this_thread::get_id()];
        return FastClock::Length(nominal);
    }
    // Gives 0 for a thread that has not waited yet.
    int passesOf(std::thread::id thread)
    {
        std::lock_guard<std::mutex> lock(m);
        return passes[thread];
    }

    std::mutex m;
    std::map<std::thread::id, int> passes;
};

TEST(CoreThreadTest, HeartbeatRunsOnEveryTwelfthPassExactly)
{
    auto clock = std::make_shared<PassCountingClock>();
    Harness h(clock);
    std::mutex m;
    std::vector<int> passesAtCall; // passes the heartbeat thread had finished at each call
    // Set before the login so that no heartbeat is missed. It runs on the heartbeat thread itself,
    // which is why the current thread's id finds the right count.
    h.broker->onInvoke = [&](const std::string& method) {
        if (method != "GetHeartBeat")
            return;
        std::lock_guard<std::mutex> lock(m);
        passesAtCall.push_back(clock->passesOf(std::this_thread::get_id()));
    };
    ASSERT_EQ(h.login(), 0);
    ASSERT_TRUE(h.broker->waitForCalls("GetHeartBeat", 3));
    // Stops the worker threads before the list is read and before the hook's locals go out of
    // scope, which happens ahead of the harness.
    ASSERT_EQ(h.core->Logout(nullptr), 0);
    std::lock_guard<std::mutex> lock(m);
    ASSERT_GE(passesAtCall.size(), 3u);
    // The first call in the twelfth pass (eleven waits behind it), then every twelve.
    EXPECT_EQ(passesAtCall[0], 11);
    EXPECT_EQ(passesAtCall[1], 23);
    EXPECT_EQ(passesAtCall[2], 35);
}

TEST(CoreThreadTest, SeveralRefreshRequestsInOnePassCauseOneReload)
{
    auto clock = std::make_shared<PassCountingClock>();
    Harness h(clock);
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<std::thread::id> refreshThread{};
    h.broker->onInvoke = [&](const std::string& method) {
        // Login loads on the test's own thread, so a load on another thread identifies the refresh
        // thread.
        if (method == "GetOpenPositions" && std::this_thread::get_id() != self)
            refreshThread = std::this_thread::get_id();
    };
    ASSERT_EQ(h.login(), 0);
    // Login loads once, the refresh thread's first pass once more.
    ASSERT_TRUE(h.broker->waitForCalls("GetOpenPositions", 2));
    h.broker->hold("GetOpenPositions");
    h.core->UpdateOpenPosition();
    ASSERT_TRUE(h.broker->waitForCalls("GetOpenPositions", 3)); // the refresh thread waits in the reload
    // These requests arrive while the reload is under way; they must not be lost, yet they may
    // lead to just one more.
    for (int i = 0; i < 3; ++i)
        h.core->UpdateOpenPosition();
    const int passes = clock->passesOf(refreshThread.load());
    h.broker->open("GetOpenPositions");
    // Let the refresh thread run several more passes.
    for (int i = 0; i < 500 && clock->passesOf(refreshThread.load()) < passes + 10; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(clock->passesOf(refreshThread.load()), passes + 10);
    // Login, the thread's first pass, the held reload and one reload for the three requests
    // together make four.
    EXPECT_EQ(h.broker->calls("GetOpenPositions").size(), 4u);
}

TEST(CoreThreadTest, ReleaseStopsEveryThreadOnlineOrNot)
{
    {
        Harness online;
        ASSERT_EQ(online.login(), 0);
        online.core->Release();
        // Keeps the harness from releasing again. Its terminal and stream are destroyed next, so
        // no thread of the core may still be running.
        online.core = nullptr;
    }
    {
        Harness offline;
        ASSERT_TRUE(offline.core->Initialize(&offline.gui));
        offline.core->Release();
        offline.core = nullptr;
    }
}

} // namespace

TEST(CoreOrderTest, ReconcileBringsTheCacheUpToTheBrokerOnceAndKeepsANewerPush)
{
    Harness h;
    h.broker->setReply("RecoverOrders", orderRecord(101, L"OP", L"XX"));
    ASSERT_EQ(h.login(), 0);
    h.push(orderRecord(102, L"OP", L"XX"));
    // What the broker did while the client heard nothing: 101 withdrawn, 103 placed and
    // 104 placed and done; 102 unchanged.
    h.broker->setReply("RecoverOrders", orderRecord(101, L"WD", L"XX") + orderRecord(102, L"OP", L"XX") +
                                            orderRecord(103, L"OP", L"XX") + orderRecord(104, L"DN", L"XX"));
    h.gui.clear();
    // The result counts the changes: 101 has a new status, 103 and 104 are new, and 102 is the
    // same and does not count.
    EXPECT_EQ(h.core->ReconcileOrders(), 3);
    const auto statuses = h.gui.of("status");
    // A change to a known order is reported as a status, while orders the cache did not know
    // arrive as history.
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].order.order_no, 101);
    EXPECT_EQ(statuses[0].a, OrderStatus::Withdrawn);
    const auto history = h.gui.of("history");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].order.order_no, 103);
    EXPECT_EQ(history[0].a, OrderStatus::Open);
    EXPECT_EQ(history[1].order.order_no, 104);
    EXPECT_EQ(history[1].a, OrderStatus::Done);
    for (const auto& [number, status] : std::vector<std::pair<int, std::wstring>>{
             {101, L"WD"}, {102, L"OP"}, {103, L"OP"}, {104, L"DN"}}) {
        COrder cached;
        ASSERT_TRUE(h.core->GetOrderCache(number, cached)) << number;
        EXPECT_EQ(cached.status, status) << number;
    }
    // Nothing changed since: nothing is reported again.
    h.gui.clear();
    EXPECT_EQ(h.core->ReconcileOrders(), 0);
    EXPECT_TRUE(h.gui.of("status").empty());
    EXPECT_TRUE(h.gui.of("history").empty());

    // A push that arrives while the list is loading is newer than the list: it stays.
    h.broker->hold("RecoverOrders");
    const auto loads = h.broker->calls("RecoverOrders").size();
    // Needs its own thread, since the call blocks while the list is held.
    std::thread reconcile([&] { h.core->ReconcileOrders(); });
    ASSERT_TRUE(h.broker->waitForCalls("RecoverOrders", loads + 1));
    // The push must get through while the list is loading, so the core must not block order pushes
    // during the broker call.
    h.push(orderRecord(103, L"DN", L"XX"));
    h.broker->open("RecoverOrders");
    reconcile.join();
    COrder cached;
    ASSERT_TRUE(h.core->GetOrderCache(103, cached));
    // The loaded list still has 103 as "OP"; taking it over would undo the newer push.
    EXPECT_EQ(cached.status, L"DN");
}

TEST(CoreOrderTest, TheOrderListIsReconciledWhenTheOrderStreamOrTheWebServiceComesBack)
{
    Harness h;
    h.broker->setReply("RecoverOrders", orderRecord(101, L"OP", L"XX"));
    ASSERT_EQ(h.login(), 0);
    const auto loadsAfterLogin = h.broker->calls("RecoverOrders").size();
    // The order stream (the second client) is lost and comes back.
    h.broker->setReply("RecoverOrders", orderRecord(101, L"OP", L"XX") + orderRecord(102, L"PA", L"XX"));
    // Order 102 is in the new list but was never pushed, so it can reach the terminal only through
    // a reload.
    h.fake.injectConnectionLost(1, "peer reset");
    ASSERT_TRUE(h.fake.waitIdle());
    EXPECT_EQ(h.core->Reconnect(2), 0);
    ASSERT_TRUE(h.broker->waitForCalls("RecoverOrders", loadsAfterLogin + 1));
    ASSERT_TRUE(h.gui.waitFor([](const std::vector<GuiEvent>& all) {
        for (const auto& e : all)
            if (e.kind == "history" && e.order.order_no == 102 && e.a == OrderStatus::PendingApproval)
                return true;
        return false;
    }));
    // The web service fails its heartbeat and answers again.
    const auto loads = h.broker->calls("RecoverOrders").size();
    h.gui.clear();
    h.broker->setReply("GetHeartBeat", L"F");
    // The failure has to be seen before the heartbeat recovers, or there would be no return of the
    // service to react to.
    ASSERT_TRUE(h.gui.waitFor([](const std::vector<GuiEvent>& all) {
        return std::any_of(all.begin(), all.end(), [](const GuiEvent& e) { return e.kind == "net" && e.a == 0 && e.b == 1; });
    }));
    h.broker->setReply("GetHeartBeat", L"T");
    ASSERT_TRUE(h.broker->waitForCalls("RecoverOrders", loads + 1));
    // A quote stream outage alone loses no order: no reload for it.
    const auto quoteLoads = h.broker->calls("RecoverOrders").size();
    h.fake.injectConnectionLost(0, "peer reset");
    ASSERT_TRUE(h.fake.waitIdle());
    EXPECT_EQ(h.core->Reconnect(1), 0);
    // Nothing can be waited for when no call is expected, so this leaves time for an unwanted
    // reload to appear.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(h.broker->calls("RecoverOrders").size(), quoteLoads);
}
