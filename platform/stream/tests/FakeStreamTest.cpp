// The scripted fake of the client library.

#include "EventRecorder.h"
#include "platform/stream/FakeStream.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace HVTCPP;
using namespace platform::stream;
using platform::stream::test::EventRecorder;
using platform::stream::test::kQuotes;

namespace {

const char* const kOrders = "\\RealTime\\Wendamo\\ABC";

// The settings are filled in before Open because the fake keeps the values it has at that moment;
// the first test reads them back through settingsAtOpen. The checks are EXPECT_ because gtest's
// ASSERT_ macros work only in functions that return void.
HVTRef<HVTClient> openClient(FakeStream& fake, EventRecorder& events)
{
    HVTRef<HVTClient> client(HVTFakeCreateClient(&events, 0));
    EXPECT_TRUE(client);
    client->Prepare();
    HVTRef<HVTClientSettings> settings(client->GetSettings());
    settings->SetOption(0);
    settings->SetServer("stream.test:80");
    settings->SetUser("user");
    settings->SetPassword("pw");
    HVTRef<HVTError> error(client->Open());
    EXPECT_FALSE(error);
    return client;
}

// Queues an add (1) or a removal (0); the tests look for its effect only after submit().
void request(HVTClient* client, const char* path, int add, const char* fields = nullptr)
{
    HVTRef<HVTError> e(client->AddSubscribeRequest(path, add, fields));
    EXPECT_FALSE(e);
}

// The library reports success as a null error, so the result is inverted: true means the submit
// was accepted.
bool submit(HVTClient* client)
{
    HVTRef<HVTError> e(client->SubmitRequest());
    return !e;
}

FakeRecord quote(const std::string& bid) { return {HVT_RECORD_FIELDS, {{"FID05", bid}, {"FID06", "1.1"}}}; }

} // namespace

TEST(FakeStream, RecordsSettingsCallsAndSubmittedSubscriptions)
{
    FakeStream fake;
    EventRecorder events;
    auto client = openClient(fake, events);
    EXPECT_TRUE(client->IsOpen());
    auto settings = fake.settingsAtOpen(0);
    EXPECT_EQ(settings.server, "stream.test:80");
    EXPECT_EQ(settings.user, "user");
    EXPECT_EQ(settings.password, "pw");

    request(client.get(), kQuotes, 1, R"({"fids":["FID05"]})");
    request(client.get(), kOrders, 1, R"({"fids":["P1"]})");
    EXPECT_TRUE(fake.subscribedPaths(0).empty());   // nothing before the submit
    ASSERT_TRUE(submit(client.get()));
    EXPECT_EQ(fake.subscribedPaths(0), (std::vector<std::string>{kQuotes, kOrders}));   // sorted
    request(client.get(), kOrders, 0);
    ASSERT_TRUE(submit(client.get()));
    EXPECT_EQ(fake.subscribedPaths(0), std::vector<std::string>{kQuotes});

    // The log keeps all three requests in call order, the removal included, while subscribedPaths
    // shows only what is left after them. A null field list reads back as an empty optional, not
    // as empty text.
    auto requests = fake.requests(0);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].fieldList, std::optional<std::string>(R"({"fids":["FID05"]})"));
    EXPECT_FALSE(requests[2].add);
    EXPECT_FALSE(requests[2].fieldList);
    EXPECT_EQ(fake.calls(0), (std::vector<std::string>{"Prepare", "Open", "AddSubscribeRequest", "AddSubscribeRequest",
                                                       "Submit", "AddSubscribeRequest", "Submit"}));
    // A null path is refused by the call itself, without waiting for a submit.
    HVTRef<HVTError> bad(client->AddSubscribeRequest(nullptr, 1, nullptr));
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->GetCode(), HVT_E_INVALID_ARGUMENT);
}

TEST(FakeStream, InjectedDataReachesSubscribedClientsInOrderOnTheirOwnThread)
{
    FakeStream fake;
    EventRecorder subscribed, other;
    auto a = openClient(fake, subscribed);
    auto b = openClient(fake, other);
    request(a.get(), kQuotes, 1);
    ASSERT_TRUE(submit(a.get()));

    // The result is the number of clients reached: 1, because b is open but has not subscribed to
    // kQuotes.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(fake.injectData(kQuotes, {quote(std::to_string(i))}), 1);
    // Addresses the second client by its index and goes past the subscriptions, as b never
    // requested kOrders. The second record, kind 7 without fields, has to arrive as well.
    EXPECT_TRUE(fake.injectDataTo(1, kOrders, {{HVT_RECORD_FIELDS, {{"P1", "order text"}}}, {7, {}}}));
    // Events are delivered on another thread, so they have to drain before the recorders are read.
    ASSERT_TRUE(fake.waitIdle());

    auto messages = subscribed.messages();
    ASSERT_EQ(messages.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(messages[std::size_t(i)].records.at(0).fields.at(0).value, std::to_string(i));
        // The fake puts no NUL behind a value, which exposes readers that ignore ValueLength().
        EXPECT_FALSE(messages[std::size_t(i)].records[0].fields[0].valueTerminated);
    }
    EXPECT_NE(subscribed.lastThread(), std::this_thread::get_id());
    auto direct = other.messages();
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].path, kOrders);
    ASSERT_EQ(direct[0].records.size(), 2u);
    EXPECT_EQ(direct[0].records[1].kind, 7);
}

TEST(FakeStream, ConnectionLossClosesTheClientUntilItOpensAgain)
{
    FakeStream fake;
    EventRecorder events;
    auto client = openClient(fake, events);
    request(client.get(), kQuotes, 1);
    ASSERT_TRUE(submit(client.get()));
    fake.injectConnectionLost(0, "cable cut");
    ASSERT_TRUE(fake.waitIdle());
    EXPECT_EQ(events.lost(), std::vector<int>{HVT_E_CONNECTION_LOST});
    EXPECT_FALSE(client->IsOpen());
    // A closed client counts as not reached, and the quote is dropped rather than kept for the
    // reopening: only quote "2" is recorded at the end.
    EXPECT_EQ(fake.injectData(kQuotes, {quote("1")}), 0);
    EXPECT_FALSE(submit(client.get()));

    HVTRef<HVTError> reopen(client->Open());
    EXPECT_FALSE(reopen);
    EXPECT_TRUE(client->IsOpen());
    // Reaches the client without a new request or submit, so the subscription outlives the lost
    // connection.
    EXPECT_EQ(fake.injectData(kQuotes, {quote("2")}), 1);
    ASSERT_TRUE(fake.waitIdle());
    EXPECT_EQ(events.messages().size(), 1u);
}

TEST(FakeStream, OperationsFailOnCommand)
{
    FakeStream fake;
    EventRecorder events;

    // A failure set on the fake also hits the free factory function, so that function is served by
    // this object. The failed creation takes no index: the client made next is number 0 below.
    fake.failNext(FakeStream::Operation::Create);
    EXPECT_EQ(HVTFakeCreateClient(&events, 0), nullptr);

    HVTRef<HVTClient> client(fake.createClient(&events, 0));
    ASSERT_TRUE(client);
    fake.failNext(FakeStream::Operation::Open);
    HVTRef<HVTError> open(client->Open());
    ASSERT_TRUE(open);
    EXPECT_FALSE(client->IsOpen());
    // A failed Open is reported both as the returned error and as a status event; the event needs
    // this wait before it can be checked.
    ASSERT_TRUE(fake.waitIdle());
    ASSERT_EQ(events.statuses().size(), 1u);
    EXPECT_EQ(events.statuses()[0].status, HVT_STATUS_OPEN_FAILED);

    // One call uses up the injected failure, so the same client now opens.
    open.reset(client->Open());
    EXPECT_FALSE(open);

    fake.failNext(FakeStream::Operation::AddSubscribeRequest);
    HVTRef<HVTError> add(client->AddSubscribeRequest(kQuotes, 1, nullptr));
    EXPECT_TRUE(add);
    request(client.get(), kQuotes, 1);

    // The second argument is the number of calls to fail: two submits are refused and the third
    // goes through.
    fake.failNext(FakeStream::Operation::SubmitRequest, 2);
    EXPECT_FALSE(submit(client.get()));
    EXPECT_FALSE(submit(client.get()));
    EXPECT_TRUE(fake.subscribedPaths(0).empty());
    EXPECT_TRUE(submit(client.get()));   // the queued request survived the failures
    EXPECT_EQ(fake.subscribedPaths(0), std::vector<std::string>{kQuotes});
}

TEST(FakeStream, CloseInsideAnEventEndsTheEvents)
{
    FakeStream fake;
    EventRecorder events;
    auto client = openClient(fake, events);
    request(client.get(), kQuotes, 1);
    ASSERT_TRUE(submit(client.get()));
    std::atomic<int> seen{0};
    // Close is called from within the callback it has to end, so it must not wait for that
    // callback to return. The count stays at 1 even if more of the ten quotes were already queued.
    events.onData = [&](HVTClient* c) {
        ++seen;
        c->Close();
    };
    // How many of the ten still find the client open depends on timing, so the results are not
    // checked.
    for (int i = 0; i < 10; ++i) fake.injectData(kQuotes, {quote("1")});
    ASSERT_TRUE(fake.waitIdle());
    EXPECT_EQ(seen.load(), 1);
    EXPECT_FALSE(client->IsOpen());
    // A second Close on a closed client has to return normally.
    client->Close();
}

TEST(FakeStream, NoEventAfterCloseReturns)
{
    FakeStream fake;
    EventRecorder events;
    auto client = openClient(fake, events);
    request(client.get(), kQuotes, 1);
    ASSERT_TRUE(submit(client.get()));
    std::atomic<bool> closed{false};
    std::atomic<int> late{0};
    // The flag turns true only after Close has returned, so a hook that sees it set has run too
    // late.
    events.onData = [&](HVTClient*) {
        if (closed) ++late;
    };
    std::atomic<bool> injecting{true};
    std::thread injector([&] {
        while (injecting) fake.injectData(kQuotes, {quote("1")});
    });
    // Waiting for more than five messages makes Close run amid live traffic instead of before the
    // first event.
    ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return r.messagesLocked().size() > 5; }));
    client->Close();
    closed = true;
    injecting = false;
    // The thread uses locals of this test by reference, so it has to end before they go away.
    injector.join();
    EXPECT_EQ(late.load(), 0);
}

TEST(FakeStream, RemovingAllOfAFolderEndsEverySubscriptionInIt)
{
    FakeStream fake;
    EventRecorder events;
    auto client = openClient(fake, events);
    request(client.get(), kQuotes, 1);
    request(client.get(), kOrders, 1);
    request(client.get(), "\\RealTime\\Wendamo\\XYZ", 1);
    ASSERT_TRUE(submit(client.get()));
    // ALL as the last part of the path stands for the whole folder: ABC and XYZ go, while kQuotes
    // lies in another folder and stays.
    request(client.get(), "\\RealTime\\Wendamo\\ALL", 0);
    ASSERT_TRUE(submit(client.get()));
    EXPECT_EQ(fake.subscribedPaths(0), std::vector<std::string>{kQuotes});
}
