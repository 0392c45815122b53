// The simulator's streaming server against the real client library over TLS.

#include "EventRecorder.h"
#include "RawClient.h"

#include "brokersim/BrokerText.h"
#include "brokersim/StreamService.h"

#include "platform/base/Numbers.h"
#include "platform/stream/HVTClientAPI.h"

#include <gtest/gtest.h>

#include <cctype>

namespace brokersim::test {
namespace {

using namespace HVTCPP;
using platform::stream::test::EventRecorder;
using platform::stream::test::ReceivedMessage;

// Given both to the shared simulator and, by default, to each Client, so the two sides agree
// unless a test passes something else.
const char* const kStreamUser = "StreamTester";
const char* const kStreamPassword = "t3st-stream";
// Eight fields; the burst test multiplies its updates by 8, so a change here must be made there as
// well.
const char* const kQuoteFieldList = R"({"fids":["FID03","FID05","FID06","FID07","FID08","FID13","FID18","FID47"]})";
const char* const kOrderFieldList = R"({"fids":["P1"]})";
// Quote paths use the feed code, URUSD, and not the contract code EUR/USD.
const std::string kEuro = std::string(kQuotePathPrefix) + "URUSD";

// One client of the real library with its recorded events.
class Client
{
public:
    // Only prepares the client; the connection is made in open(). That lets a test arm a fault in
    // the simulator before or after the login, whichever it needs. The CA file of the simulator is
    // what lets the library verify its TLS certificate.
    Client(const Simulator& sim, const std::string& user = kStreamUser, const std::string& password = kStreamPassword)
        : m_client(HVTDllCreateClient(&events, 0))
    {
        m_client->Prepare();
        HVTRef<HVTClientSettings> settings(m_client->GetSettings());
        settings->SetOption(0);
        settings->SetServer(sim.streamAddress().c_str());
        settings->SetUser(user.c_str());
        settings->SetPassword(password.c_str());
        settings->SetCAFile(sim.caFile().c_str());
        settings->SetConnectTimeout(5000);
    }
    // Closes while the recorder still exists, since the library reports events to it.
    ~Client() { m_client->Close(); }

    // Turns the library's null-means-success error into a number, so tests compare one int: 0 or
    // an HVT_E_ code.
    int open()
    {
        HVTRef<HVTError> e(m_client->Open());
        return e ? e->GetCode() : 0;
    }
    // Adds all paths first and sends them with one submit, whose error alone is returned. A result
    // of 0 means that the request is on its way, not that the server has accepted it; tests that
    // depend on the subscription wait for a first message or use waitSubscribed.
    int subscribe(const std::vector<std::string>& paths, const char* fieldList)
    {
        for (const auto& p : paths)
            HVTRef<HVTError>(m_client->AddSubscribeRequest(p.c_str(), 1, fieldList));
        HVTRef<HVTError> e(m_client->SubmitRequest());
        return e ? e->GetCode() : 0;
    }
    HVTClient* operator->() { return m_client.get(); }

    // Gives the messages of one path in order of arrival. The recorder keeps its own list, so a
    // later call returns the same messages again along with newer ones.
    std::vector<ReceivedMessage> on(const std::string& path) const
    {
        std::vector<ReceivedMessage> out;
        for (auto& m : events.messages())
            if (m.path == path)
                out.push_back(std::move(m));
        return out;
    }
    // The count is a total since the client was created, not since the last call. A test therefore
    // waits for 1, then 2, and so on, and does not miss a message that came in before it began to
    // wait.
    bool waitMessages(const std::string& path, std::size_t count)
    {
        return events.waitFor([&](const EventRecorder& r) {
            std::size_t n = 0;
            for (const auto& m : r.messagesLocked())
                n += m.path == path;
            return n >= count;
        });
    }

    EventRecorder events;   // outlives the client

private:
    // Declared after events, so it is created after the recorder it reports to and destroyed
    // before it.
    HVTRef<HVTClient> m_client;
};

// "YYYY-MM-DD HH:MM:SS"
bool isQuoteTime(const std::string& text)
{
    // A 'd' stands for any digit, and every other character must match itself. "2030-01-31
    // 09:05:00" fits, "2030-1-31 09:05:00" already fails on its length. Only the form is checked,
    // so a month of 99 would fit as well.
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i])
            return false;
    return true;
}

// Merges the fields of all records by name; if a name occurs twice, the later value wins. Callers
// read with [], where a missing field shows up as an empty string and fails the comparison.
std::map<std::string, std::string> fieldsOf(const ReceivedMessage& m)
{
    std::map<std::string, std::string> out;
    for (const auto& r : m.records)
        for (const auto& f : r.fields)
            out[f.name] = f.value;
    return out;
}

// One simulator serves all tests of the suite, so quotes, counters, the walk rate and any fault
// left unused carry over from one test to the next. Tests therefore set their own rate before a
// walk and compare counters by difference.
class Stream : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SimulatorOptions options;
        options.extraListeners = false;
        // Port 0 asks for any free port; the admin test reads the actual one back through
        // adminPort().
        options.adminPort = 0;
        options.streamUser = kStreamUser;
        options.streamPassword = kStreamPassword;
        sim = new Simulator(options);
        sim->start();
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    // Every test starts once the connections of the tests before it are gone.
    void SetUp() override
    {
        // The server may notice a closed connection a little after the client is gone. A leftover
        // would be counted by waitSubscribed and by tests that expect one connection, so the test
        // fails after ten seconds instead of running with it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!sim->streamConnections().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(sim->streamConnections().empty());
    }
    // Waits until the simulator has applied `count` subscriptions of the user's connections.
    static bool waitSubscribed(std::size_t count)
    {
        // Adds up the paths of all connections, so two clients with one path each and one client
        // with two paths both reach 2. Order paths need this wait because, unlike quote paths,
        // they send nothing on subscribing that a test could wait for.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::size_t n = 0;
            for (const auto& c : sim->streamConnections())
                n += c.paths.size();
            if (n >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    static Simulator* sim;
};
Simulator* Stream::sim = nullptr;

TEST_F(Stream, LoginNeedsTheConfiguredPair)
{
    struct Case
    {
        const char* name;
        std::string user, password;
        bool refuseNext;
        int expected;
    };
    // The order of the last two rows matters: the first uses up the refusal, the second shows that
    // it hit just one login. The wrong password differs from the right one only in the case of a
    // letter, so the comparison has to be case sensitive.
    const std::vector<Case> cases = {
        {"configured pair", kStreamUser, kStreamPassword, false, 0},
        {"wrong password", kStreamUser, "t3st-streaM", false, HVT_E_LOGIN_REFUSED},
        {"wrong user", "TempUser", kStreamPassword, false, HVT_E_LOGIN_REFUSED},
        {"empty password", kStreamUser, "", false, HVT_E_LOGIN_REFUSED},
        {"refused once by the fault switch", kStreamUser, kStreamPassword, true, HVT_E_LOGIN_REFUSED},
        {"accepted again after it", kStreamUser, kStreamPassword, false, 0},
    };
    for (const auto& c : cases) {
        if (c.refuseNext)
            sim->refuseNextStreamLogin();
        Client client(*sim, c.user, c.password);
        EXPECT_EQ(client.open(), c.expected) << c.name;
        // The client's own view must agree with the result: after a refused login it may not count
        // as open.
        EXPECT_EQ(client->IsOpen(), c.expected == 0) << c.name;
    }
}

TEST_F(Stream, NoLoginIsAcceptedWithoutConfiguredCredentials)
{
    SimulatorOptions options;
    options.extraListeners = false;
    options.streamUser.clear();
    options.streamPassword.clear();
    // A separate simulator, since the shared one has credentials. Empty input would equal the
    // empty configuration in a plain comparison, so the server has to refuse it explicitly.
    Simulator open(options);
    open.start();
    Client client(open, "", "");
    EXPECT_EQ(client.open(), HVT_E_LOGIN_REFUSED);
}

TEST_F(Stream, QuoteSubscriptionGetsTheCurrentQuoteThenEveryChangeWithItsTime)
{
    Client client(*sim);
    ASSERT_EQ(client.open(), 0);
    ASSERT_EQ(client.subscribe({kEuro}, kQuoteFieldList), 0);
    ASSERT_TRUE(client.waitMessages(kEuro, 1));   // the current quote, at once

    ASSERT_TRUE(sim->publishQuote("EUR/USD", 1.1, 1.1002));
    ASSERT_TRUE(client.waitMessages(kEuro, 2));
    auto last = fieldsOf(client.on(kEuro).back());
    // FID05 is the bid and FID06 the offer, both as text with the contract's five decimals.
    EXPECT_EQ(last["FID05"], "1.10000");
    EXPECT_EQ(last["FID06"], "1.10020");
    // A zero bid and an unknown contract are refused and must send nothing; the exact message
    // count further down would reveal it.
    EXPECT_FALSE(sim->publishQuote("EUR/USD", 0.0, 1.0));
    EXPECT_FALSE(sim->publishQuote("NOT/ACONTRACT", 1.0, 1.1));

    // The random walk moves the State's quotes and every change reaches the client.
    ASSERT_TRUE(sim->setQuoteRate(5000));
    sim->startQuoteWalk(70);   // ten turns over the seven contracts
    ASSERT_TRUE(sim->waitQuoteWalkFinished(std::chrono::seconds(20)));
    // The walk being finished only means that the simulator has done its steps; the last messages
    // may still be on their way. Twelve is the current quote, the one published above and 70 / 7 =
    // 10 from the walk.
    ASSERT_TRUE(client.waitMessages(kEuro, 12));
    const auto messages = client.on(kEuro);
    // The wait ends at twelve or more, so this adds that there is none too many.
    EXPECT_EQ(messages.size(), 12u);

    for (const auto& m : messages) {
        ASSERT_EQ(m.records.size(), 1u);
        ASSERT_EQ(m.records[0].kind, HVT_RECORD_FIELDS);
        std::vector<std::string> names;
        for (const auto& f : m.records[0].fields)
            names.push_back(f.name);
        // Every message carries the full set of fields in the fixed order, even when only some
        // values changed.
        EXPECT_EQ(names, std::vector<std::string>(std::begin(kQuoteFields), std::end(kQuoteFields)));
        auto f = fieldsOf(m);
        EXPECT_TRUE(isQuoteTime(f["FID47"])) << f["FID47"];
        EXPECT_EQ(f["FID03"], "EUR/USD");
        const double bid = platform::parseDouble(f["FID05"]).value_or(0);
        // The bid must lie between FID08 and FID07, so a bid beyond the old range has to widen it
        // in the same message.
        EXPECT_LE(platform::parseDouble(f["FID08"]).value_or(0), bid);
        EXPECT_GE(platform::parseDouble(f["FID07"]).value_or(0), bid);
    }
    // The walk has ended, so the State stands still and the last message must match it.
    const auto state = sim->state().contract("EUR/USD");
    last = fieldsOf(messages.back());
    EXPECT_EQ(last["FID05"], platform::formatFixed(state->bid, 5));
    EXPECT_EQ(last["FID06"], platform::formatFixed(state->offer, 5));
}

TEST_F(Stream, OrderPlacedThroughTheWebServiceIsPushedOnTheAccountAndAllPaths)
{
    Client client(*sim);
    const std::string account = orderPathOf("A1001");
    const std::string all = orderPathOf("ALL");
    ASSERT_EQ(client.open(), 0);
    ASSERT_EQ(client.subscribe({account, all}, kOrderFieldList), 0);
    // An order is pushed only to paths subscribed at that moment. Placing it earlier could lose
    // the push, and the wait below would time out.
    ASSERT_TRUE(waitSubscribed(2));

    const Params order = {{"accode", "A1001"}, {"contract", "EUR/USD"}, {"OrderType", "1"}, {"Fut_Opt", "F"},
                          {"buy", "1"}, {"price", "1.05000"}, {"qty", "100000"}, {"order_trigger_side", ""},
                          {"order_pips", "-1"}, {"isGTC", "0"}, {"AE", "AE01"}, {"inputBy", "client1"},
                          {"password", "client123"}, {"trailing_order_price", "0"}, {"trailing_market_move", "-1"},
                          {"trailing_order_move", "-1"}, {"stop_loss_price", "0"}, {"stop_trigger_side", "B"},
                          {"stop_pips", "0"}, {"stop_earn_price", "0"}, {"channel", "1"}};
    // Goes the whole way: the order enters as a web service call and comes back as a push on the
    // stream.
    const auto reply = callSoap(*sim, "InputOrder", order);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto number = clientResult(reply.body, "InputOrder");
    // Text that is not a number counts as 0, so an error text and the refusal "0" both fail here.
    ASSERT_GT(platform::parseInt(number).value_or(0), 0) << number;

    // One order gives one message on each path. Its single field P1 holds a complete order record
    // as text, which is split again to compare it with the number the web service returned.
    for (const auto& path : {account, all}) {
        ASSERT_TRUE(client.waitMessages(path, 1)) << path;
        const auto m = client.on(path).back();
        ASSERT_EQ(m.records.size(), 1u);
        ASSERT_EQ(m.records[0].fields.size(), 1u);
        EXPECT_EQ(m.records[0].fields[0].name, "P1");
        const auto records = splitTerminated(m.records[0].fields[0].value, kRecordSeparator);
        ASSERT_EQ(records.size(), 1u);
        const auto fields = splitTerminated(records[0], kFieldSeparator);
        ASSERT_EQ(fields.size(), static_cast<std::size_t>(kOrderFieldCount));
        EXPECT_EQ(fields[order_no], number);
        EXPECT_EQ(fields[accode], "A1001");
        EXPECT_EQ(fields[OrderField::contract], "EUR/USD");
        EXPECT_EQ(fields[OrderField::price], "1.05000");
    }
}

TEST_F(Stream, PushToAnotherUsersPathReachesOnlyItsSubscribers)
{
    // An order of another client's account.
    const int other = 10002;
    // Makes sure that the order really belongs to the other account; otherwise the test would
    // prove nothing.
    ASSERT_EQ(sim->state().order(other)->f[accode], "A1002");

    Client mine(*sim), theirs(*sim);
    const std::string myPath = orderPathOf("A1001");
    const std::string theirPath = orderPathOf("A1002");
    ASSERT_EQ(mine.open(), 0);
    ASSERT_EQ(theirs.open(), 0);
    ASSERT_EQ(mine.subscribe({myPath}, kOrderFieldList), 0);
    ASSERT_EQ(theirs.subscribe({theirPath}, kOrderFieldList), 0);
    ASSERT_TRUE(waitSubscribed(2));

    // The return value is the number of connections reached: one, although two are open.
    EXPECT_EQ(sim->pushOrderToPath("a1002", other), 1u);   // the key is taken in upper case
    ASSERT_TRUE(theirs.waitMessages(theirPath, 1));
    // A push on my own path afterwards: once it is here, anything sent before would be too.
    EXPECT_EQ(sim->pushOrderToPath("A1001", other), 1u);
    ASSERT_TRUE(mine.waitMessages(myPath, 1));
    EXPECT_TRUE(mine.on(theirPath).empty());
    // The total over all paths is one, the marker push itself, so nothing of the other account
    // arrived under another path either.
    EXPECT_EQ(mine.events.messages().size(), 1u);
    // An unknown order and a key with a path separator in it are errors of the caller and throw,
    // while a key without subscribers just reaches 0 connections, as the admin test shows.
    EXPECT_THROW(sim->pushOrderToPath("A1001", 999999), std::invalid_argument);
    EXPECT_THROW(sim->pushOrderToPath("..\\ALL", other), std::invalid_argument);
}

TEST_F(Stream, UnknownStreamCodeReachesEveryQuoteSubscriber)
{
    Client quotes(*sim), orders(*sim);
    ASSERT_EQ(quotes.open(), 0);
    ASSERT_EQ(orders.open(), 0);
    ASSERT_EQ(quotes.subscribe({kEuro}, kQuoteFieldList), 0);
    ASSERT_EQ(orders.subscribe({orderPathOf("A1001")}, kOrderFieldList), 0);
    ASSERT_TRUE(quotes.waitMessages(kEuro, 1));
    ASSERT_TRUE(waitSubscribed(2));

    const std::string unknown = std::string(kQuotePathPrefix) + "ZZZZZ";
    // Two clients are connected, but only the one with a quote subscription is reached. It gets
    // the message on a path it never asked for.
    EXPECT_EQ(sim->pushUnknownStreamCode("ZZZZZ"), 1u);
    ASSERT_TRUE(quotes.waitMessages(unknown, 1));
    EXPECT_EQ(fieldsOf(quotes.on(unknown)[0])["FID03"], "ZZZZZ");
    // A code that belongs to a contract is not unknown and is refused. The loop adds an empty
    // code, a path separator, a byte outside ASCII and a space.
    EXPECT_THROW(sim->pushUnknownStreamCode("URUSD"), std::invalid_argument);
    for (const char* bad : {"", "AB\\CD", "A\xff", "AB CD"})
        EXPECT_THROW(sim->pushUnknownStreamCode(bad), std::invalid_argument) << bad;
}

TEST_F(Stream, DroppedConnectionIsReportedAsLost)
{
    Client client(*sim);
    ASSERT_EQ(client.open(), 0);
    ASSERT_EQ(client.subscribe({kEuro}, kQuoteFieldList), 0);
    ASSERT_TRUE(waitSubscribed(1));
    const auto connections = sim->streamConnections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].user, kStreamUser);
    EXPECT_EQ(connections[0].paths, std::vector<std::string>{kEuro});

    sim->dropStreamConnection(connections[0].id);
    // The loss is reported asynchronously, so the test waits for it before reading the list or
    // IsOpen.
    ASSERT_TRUE(client.events.waitFor([](const EventRecorder& r) { return !r.lostLocked().empty(); }));
    EXPECT_EQ(client.events.lost()[0], HVT_E_CONNECTION_LOST);
    EXPECT_FALSE(client->IsOpen());
    // Open connects again.
    EXPECT_EQ(client.open(), 0);
}

TEST_F(Stream, FailedSubmitEndsTheConnectionAndTheNextSubmitFails)
{
    Client client(*sim);
    ASSERT_EQ(client.open(), 0);
    // Set after the login, so it meets the submit that follows.
    sim->failNextStreamSubmit();
    EXPECT_EQ(client.subscribe({kEuro}, kQuoteFieldList), 0);   // on its way before the server refuses it
    // Without this wait the second submit could still find the connection open and return 0.
    ASSERT_TRUE(client.events.waitFor([](const EventRecorder& r) { return !r.lostLocked().empty(); }));
    EXPECT_EQ(client.subscribe({kEuro}, kQuoteFieldList), HVT_E_NOT_CONNECTED);
    EXPECT_TRUE(client.on(kEuro).empty());   // the refused subscription was not kept

    // The fault is used up: after opening again the subscription works.
    ASSERT_EQ(client.open(), 0);
    EXPECT_EQ(client.subscribe({kEuro}, kQuoteFieldList), 0);
    EXPECT_TRUE(client.waitMessages(kEuro, 1));
}

TEST_F(Stream, BurstOfQuoteFieldsArrivesComplete)
{
    Client client(*sim);
    std::vector<std::string> paths;
    for (const auto& c : sim->state().contracts())
        paths.push_back(quotePathOf(c));
    ASSERT_EQ(client.open(), 0);
    ASSERT_EQ(client.subscribe(paths, kQuoteFieldList), 0);
    // All current quotes have to be in before the walk starts. The first paths.size() messages are
    // then exactly those, and whatever follows comes from the walk.
    ASSERT_TRUE(client.events.waitFor([&](const EventRecorder& r) { return r.messagesLocked().size() == paths.size(); }));

    // 100,000 fields per second: 12,500 updates of eight fields.
    constexpr std::uint64_t kUpdates = 5000;
    // The counter covers the simulator's whole life, including earlier tests, so only the
    // difference counts.
    const auto before = sim->streamCounters().quoteUpdates;
    // At this rate the 5000 updates take about 0.4 seconds; the limits of 60 seconds only keep a
    // stuck run from hanging.
    ASSERT_TRUE(sim->setQuoteRate(12500));
    sim->startQuoteWalk(kUpdates);
    ASSERT_TRUE(sim->waitQuoteWalkFinished(std::chrono::seconds(60)));
    EXPECT_EQ(sim->quoteWalkStatus().updates, kUpdates);
    EXPECT_FALSE(sim->quoteWalkStatus().running);
    EXPECT_EQ(sim->streamCounters().quoteUpdates - before, kUpdates);
    const auto expected = paths.size() + kUpdates;
    ASSERT_TRUE(client.events.waitFor([&](const EventRecorder& r) { return r.messagesLocked().size() >= expected; },
                                      std::chrono::seconds(60)));
    std::size_t fields = 0;
    const auto messages = client.events.messages();
    // Skips the current quotes, so the sum is 5000 * 8 = 40000 fields from the walk alone.
    for (std::size_t i = paths.size(); i < messages.size(); ++i)
        for (const auto& r : messages[i].records)
            fields += r.fields.size();
    EXPECT_EQ(messages.size(), expected);
    EXPECT_EQ(fields, kUpdates * 8);
}

TEST_F(Stream, RateAndWalkControls)
{
    EXPECT_FALSE(sim->setQuoteRate(0));
    EXPECT_FALSE(sim->setQuoteRate(-1));
    EXPECT_FALSE(sim->setQuoteRate(kMaxQuoteRate * 2));
    // NaN compares false with every number, so a check such as rate <= 0 or rate > max would let
    // it through; it has to be refused on its own.
    EXPECT_FALSE(sim->setQuoteRate(std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(sim->setQuoteRate(1));
    // Started without a limit, so it runs until it is stopped. The rate of 1 stays set for later
    // tests.
    sim->startQuoteWalk();
    EXPECT_TRUE(sim->quoteWalkStatus().running);
    EXPECT_EQ(sim->quoteWalkStatus().rate, 1.0);
    sim->stopQuoteWalk();   // returns at once although the next step is a second away
    EXPECT_FALSE(sim->quoteWalkStatus().running);
    // The status remains readable after the stop. At one step per second hardly any can have
    // happened.
    EXPECT_LE(sim->quoteWalkStatus().updates, 2u);
}

TEST_F(Stream, AdminEndpointDrivesTheStream)
{
    const std::string base = "http://127.0.0.1:" + std::to_string(sim->adminPort());
    // With a form the request is a POST; the status query below passes none.
    const auto post = [&](const std::string& path, const std::string& form) { return rawHttp(base + path, &form); };
    Client client(*sim);
    ASSERT_EQ(client.open(), 0);
    ASSERT_EQ(client.subscribe({kEuro}, kQuoteFieldList), 0);
    ASSERT_TRUE(client.waitMessages(kEuro, 1));

    const auto status = rawHttp(base + "/stream/status");
    ASSERT_EQ(status.status, 200);
    EXPECT_NE(status.body.find("\"streamPort\":" + std::to_string(sim->streamPort())), std::string::npos) << status.body;
    EXPECT_NE(status.body.find("\"user\":\"StreamTester\""), std::string::npos) << status.body;
    // The status names the user but must not contain the password.
    EXPECT_EQ(status.body.find(kStreamPassword), std::string::npos);

    EXPECT_EQ(post("/quote", "contract=EUR/USD&bid=1.2&offer=1.2003").status, 200);
    ASSERT_TRUE(client.waitMessages(kEuro, 2));
    EXPECT_EQ(fieldsOf(client.on(kEuro).back())["FID06"], "1.20030");

    // Seven steps are one turn over the seven contracts, so EUR/USD gets one more message: the
    // current quote, the posted one and this make three.
    EXPECT_EQ(post("/stream/walk", "action=start&rate=5000&limit=7").status, 200);
    ASSERT_TRUE(sim->waitQuoteWalkFinished(std::chrono::seconds(20)));
    ASSERT_TRUE(client.waitMessages(kEuro, 3));
    EXPECT_EQ(post("/stream/walk", "rate=0").status, 400);
    EXPECT_EQ(post("/stream/walk", "action=jump").status, 400);

    EXPECT_EQ(post("/stream/unknown-code", "code=QQQQQ").body, "{\"reached\":1}\n");
    EXPECT_EQ(post("/stream/unknown-code", "code=URUSD").status, 400);
    // The client has only a quote path, so nobody is reached. That is a normal answer, unlike the
    // order number 0 below, which is a bad request.
    EXPECT_EQ(post("/stream/push-order", "key=A1001&no=10001").body, "{\"reached\":0}\n");
    EXPECT_EQ(post("/stream/push-order", "key=A1001&no=0").status, 400);

    EXPECT_EQ(post("/stream/drop", "").status, 200);
    ASSERT_TRUE(client.events.waitFor([](const EventRecorder& r) { return !r.lostLocked().empty(); }));
    // Sent only after the loss has been seen, so the refusal meets the new login.
    EXPECT_EQ(post("/stream/refuse-login", "").status, 200);
    EXPECT_EQ(client.open(), HVT_E_LOGIN_REFUSED);
    EXPECT_EQ(post("/stream/fail-submit", "").status, 200);
    ASSERT_EQ(client.open(), 0);
    // The result is not checked, since a submit can return 0 before the server refuses it. The
    // failure shows as the second loss: the drop was the first, and the refused login adds none.
    client.subscribe({kEuro}, kQuoteFieldList);
    ASSERT_TRUE(client.events.waitFor([](const EventRecorder& r) { return r.lostLocked().size() == 2; }));
}

} // namespace
} // namespace brokersim::test
