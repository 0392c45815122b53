/*
 * Drives CFidSubscriber and COrderSubscriber against a fake stream and checks what reaches their
 * listeners. Injected quotes are queued and handed out by the subscriber's own dispatch thread, so
 * the price tests wait on a Recorder; order pushes are delivered on the stream library's thread,
 * so those tests wait for the fake to become idle. TestOwner supplies contracts and order keys and
 * logs status changes. Initialize has to succeed before Subscribe, and a listener must outlive its
 * registration, which the price tests ensure with a guard object.
 */
#include "core/FidSubscriber.h"

#include "platform/stream/FakeStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::stream::FakeRecord;
using platform::stream::FakeStream;
using namespace std::chrono_literals;

namespace {

// The mutex is needed because the test thread reads the status log and changes the contracts while
// the subscriber may call in from another thread. The accessors return copies, so a caller can
// inspect them without the lock.
class TestOwner : public IStreamOwner
{
public:
    std::vector<CContract> StreamContracts() override
    {
        std::lock_guard<std::mutex> lock(m);
        return contracts;
    }
    void OnStreamStatus(int which, int state) override
    {
        std::lock_guard<std::mutex> lock(m);
        // As the tests below show, which is 1 for the price stream and 2 for the order stream, and
        // state is 1 when the connection is lost and 0 once it is back.
        statuses.emplace_back(which, state);
    }
    std::wstring OrderStreamKeys() override
    {
        std::lock_guard<std::mutex> lock(m);
        return keys;
    }
    void addContract(const std::wstring& code, const std::wstring& feed)
    {
        CContract c;
        c.code = code;
        c.feed_symbol = feed;
        std::lock_guard<std::mutex> lock(m);
        contracts.push_back(c);
    }
    std::vector<std::pair<int, int>> statusLog()
    {
        std::lock_guard<std::mutex> lock(m);
        return statuses;
    }

    std::mutex m;
    std::vector<CContract> contracts;
    std::vector<std::pair<int, int>> statuses;
    std::wstring keys;
};

struct Got
{
    std::wstring key;
    int fid;
    std::wstring value;
    bool operator==(const Got&) const = default;
};

// Used by gtest to print a mismatch. Wide characters are narrowed for this message only;
// comparisons use the full wide text.
std::ostream& operator<<(std::ostream& os, const Got& g)
{
    return os << std::string(g.key.begin(), g.key.end()) << "/" << g.fid << "="
              << std::string(g.value.begin(), g.value.end());
}

// Records every value it is given; waitFor blocks until `count` values arrived.
class Recorder : public IWHClientAdapter
{
public:
    int ReceiveWHData(const CFidData* data) override
    {
        {
            std::lock_guard<std::mutex> lock(m);
            // Key and value are copied into the recorder, so they can be read after the delivery
            // has returned.
            got.push_back({data->key, data->fid, data->value});
        }
        cv.notify_all();
        return 0;
    }
    // The predicate is checked before waiting, so values that arrived earlier count and no wakeup
    // can be missed. On timeout the result is false and the test fails instead of hanging.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, timeout, [&] { return got.size() >= count; });
    }
    // Waits until the marker value has been seen `count` times in all.
    bool waitForMark(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        // got is never emptied, so the count covers the recorder's whole life. A second drain
        // therefore has to ask for two marks, or the first one would satisfy it at once.
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, timeout, [&] {
            return static_cast<std::size_t>(std::count_if(got.begin(), got.end(), [](const Got& g) {
                       return g.value == L"mark";
                   })) >= count;
        });
    }
    std::vector<Got> values()
    {
        std::lock_guard<std::mutex> lock(m);
        return got;
    }
    std::mutex m;
    std::condition_variable cv;
    std::vector<Got> got;
};

StreamSettings testSettings()
{
    return {"stream.test:9443", "streamer", "pw-123", ""};
}

// Registers a listener for the life of the guard, so that it is removed before it dies.
class Listening
{
public:
    // The listener must be declared before its guard: locals are destroyed in reverse order, so
    // the guard then unregisters it while it still exists.
    Listening(CFidSubscriber& s, IWHClientAdapter* l) : m_s(s), m_l(l) { m_s.AddAdapter(l); }
    ~Listening() { m_s.RemoveAdapter(m_l); }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

private:
    CFidSubscriber& m_s;
    IWHClientAdapter* m_l;
};

class PriceStreamTest : public ::testing::Test
{
protected:
    // A subscription path ends in the last five characters of the feed symbol: FX.EURUSD gives
    // URUSD, USDJPY gives SDJPY and GOLD.XAUUS is cut to XAUUS.
    void SetUp() override
    {
        owner.addContract(L"EUR/USD", L"FX.EURUSD");
        owner.addContract(L"USD/JPY", L"USDJPY");
        owner.addContract(L"XAU/USD", L"GOLD.XAUUS");
    }
    bool start()
    {
        // Subscribe is not tried when Initialize fails, and it reports success as 0, not as true.
        return subscriber.Initialize() && subscriber.Subscribe() == 0;
    }
    // Pushes a marker through the whole path and waits for it, so everything injected
    // before it has been dispatched.
    void drain(Recorder& r)
    {
        ASSERT_EQ(fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID03", "mark"}}}}), 1);
        ASSERT_TRUE(r.waitForMark(++marks));
    }

    // Number of markers sent so far, and so the number the drained recorder must have seen.
    std::size_t marks = 0;
    FakeStream fake;
    TestOwner owner;
    // Declared last, so it is built after the owner it refers to and destroyed before the owner
    // and the fake.
    CFidSubscriber subscriber{owner, testSettings(), &HVTFakeCreateClient};
};

// Compares the whole console text, which fixes both the wording and the order of the requests: one
// for each contract, then a single submit. The password must reach the connection settings but not
// the console.
TEST_F(PriceStreamTest, InitializeConfiguresOpensAndSubscribesEveryContract)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(start());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Successfully to initialize\nServer is opened\n"
              "Successfully to AddSubscribeRequest:\\RealTime\\VUKAFeed\\URUSD\n"
              "Successfully to AddSubscribeRequest:\\RealTime\\VUKAFeed\\SDJPY\n"
              "Successfully to AddSubscribeRequest:\\RealTime\\VUKAFeed\\XAUUS\n"
              "Successfully to SubmitRequest\n");
    auto settings = fake.settingsAtOpen(0);
    EXPECT_EQ(settings.server, "stream.test:9443");
    EXPECT_EQ(settings.user, "streamer");
    EXPECT_EQ(settings.password, "pw-123");
    EXPECT_EQ(out.find("pw-123"), std::string::npos);
    auto requests = fake.requests(0);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].fieldList.value_or(""),
              R"({"fids":["FID03","FID05","FID06","FID07","FID08","FID13","FID18","FID47"]})");
    EXPECT_EQ(subscriber.DispatchThreadCount(), 1);
}

// Covers two stages separately: first the client cannot be created, then it is created but cannot
// be opened. The second attempt also shows that Initialize may be called again after a failure.
TEST_F(PriceStreamTest, InitializeFailures)
{
    fake.failNext(FakeStream::Operation::Create);
    EXPECT_FALSE(subscriber.Initialize());

    fake.failNext(FakeStream::Operation::Open);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(subscriber.Initialize());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fail to initialize\nServer is NOT opened\n");
}

// The requests can be added but not submitted. Subscribe then returns -1, and no thread may be
// left waiting for quotes that will never come.
TEST_F(PriceStreamTest, FailedSubmitStartsNoDispatchThread)
{
    ASSERT_TRUE(subscriber.Initialize());
    fake.failNext(FakeStream::Operation::SubmitRequest);
    testing::internal::CaptureStdout();
    EXPECT_EQ(subscriber.Subscribe(), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Fail to SubmitRequest\n"), std::string::npos);
    EXPECT_EQ(subscriber.DispatchThreadCount(), 0);
}

struct QuoteCase
{
    const char* name;
    std::string path;
    std::vector<FakeRecord> records;
    std::vector<Got> expected;
};

// The rows run through one subscriber and one recorder, so cached values carry over from row to
// row. A row's expectation lists just the values it adds, and the checks after the loop look at
// what the cache holds in the end.
TEST_F(PriceStreamTest, MessageHandlingTable)
{
    const std::vector<QuoteCase> cases = {
        {"text beyond ASCII widened, a long value after short ones",
         "\\RealTime\\VUKAFeed\\SDJPY",
         {{2, {{"FID47", "09:05 \xE6\x97\xA5"}, {"FID05", "145.1234567890123456789"}, {"FID06", "1"}}}},
         {{L"USD/JPY", 47, L"09:05 \x65E5"}, {L"USD/JPY", 5, L"145.1234567890123456789"}, {L"USD/JPY", 6, L"1"}}},
        {"field ids from the last two characters of the names",
         "\\RealTime\\VUKAFeed\\SDJPY",
         {{2, {{"FID03", "USDJPY"}, {"FID05", "145.100"}, {"FID13", "144.9"}, {"FID47", "09:05:00"}}}},
         {{L"USD/JPY", 3, L"USDJPY"}, {L"USD/JPY", 5, L"145.100"}, {L"USD/JPY", 13, L"144.9"},
          {L"USD/JPY", 47, L"09:05:00"}}},
        {"values cut to their length, empty values skipped",
         "\\RealTime\\VUKAFeed\\XAUUS",
         {{2, {{"FID05", "1234.5"}, {"FID06", ""}, {"FID07", "1240.25"}}}},
         {{L"XAU/USD", 5, L"1234.5"}, {L"XAU/USD", 7, L"1240.25"}}},
        {"records of other kinds skipped",
         "\\RealTime\\VUKAFeed\\URUSD",
         {{7, {{"FID05", "9.9"}}}, {2, {{"FID06", "1.2102"}}}},
         {{L"EUR/USD", 6, L"1.2102"}}},
        {"unknown stream code dropped", "\\RealTime\\VUKAFeed\\NOSUB", {{2, {{"FID05", "1.0"}}}}, {}},
        {"empty key skipped", "", {{2, {{"FID05", "1.0"}}}}, {}},
    };
    ASSERT_TRUE(start());
    Recorder r;
    Listening listening1(subscriber, &r);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Remembers where this row's values begin, since the recorder still holds those of earlier
        // rows.
        const auto before = r.values().size();
        fake.injectDataTo(0, c.path, c.records);
        drain(r);
        auto all = r.values();
        // Takes what arrived since before, less the last entry, which is the marker that drain
        // sent. A row that delivers nothing leaves an empty range, as its expectation demands.
        std::vector<Got> got(all.begin() + static_cast<long>(before), all.end() - 1);
        EXPECT_EQ(got, c.expected);
    }
    // The second row's 145.100 has replaced the longer value of the first. The empty field 6 of
    // XAU/USD was skipped and never cached, and a contract without a subscription reads as empty
    // too.
    EXPECT_EQ(subscriber.GetFidValue(L"USD/JPY", 5), L"145.100");
    EXPECT_EQ(subscriber.GetFidValue(L"XAU/USD", 6), L"");
    EXPECT_EQ(subscriber.GetFidValue(L"GBP/USD", 5), L"");
}

// A stream code names the contract of the current subscription, not of an earlier one.
TEST_F(PriceStreamTest, ResubscribedStreamCodeNamesItsNewContract)
{
    ASSERT_TRUE(start());
    Recorder r;
    Listening listening(subscriber, &r);
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.1"}}}});
    // The first quote must be delivered before the contracts change; otherwise it could no longer
    // be shown to belong to EUR/USD.
    ASSERT_TRUE(r.waitFor(1));
    ASSERT_EQ(subscriber.Unsubscribe(), 0);
    owner.contracts.clear();
    // Z.EURUSD ends in the same five characters as FX.EURUSD, so the new contract takes over the
    // stream code URUSD.
    owner.addContract(L"EUR/CHF", L"Z.EURUSD");
    ASSERT_EQ(subscriber.Subscribe(), 0);
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.2"}}}});
    ASSERT_TRUE(r.waitFor(2));
    EXPECT_EQ(r.values()[0], (Got{L"EUR/USD", 5, L"1.1"}));
    EXPECT_EQ(r.values()[1], (Got{L"EUR/CHF", 5, L"1.2"}));
}

// X.SHARE and Y.SHARE both shorten to SHARE. Two requests are still made, but the value is
// reported under AAA/USD, which sorts before BBB/USD.
TEST_F(PriceStreamTest, SharedStreamCodeGoesToTheFirstContractInCodeOrder)
{
    owner.contracts.clear();
    owner.addContract(L"AAA/USD", L"X.SHARE");
    owner.addContract(L"BBB/USD", L"Y.SHARE");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(start());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fake.requests(0).size(), 2u);
    Recorder r;
    Listening listening2(subscriber, &r);
    fake.injectData("\\RealTime\\VUKAFeed\\SHARE", {{2, {{"FID05", "1.5"}}}});
    ASSERT_TRUE(r.waitFor(1));
    EXPECT_EQ(r.values()[0], (Got{L"AAA/USD", 5, L"1.5"}));
}

// Two equal pushes to two registrations make four deliveries, so neither values nor listeners are
// filtered for repeats. Adding a null listener has to be harmless to the dispatch.
TEST_F(PriceStreamTest, EqualValueIsDeliveredAgainAndListenerTwiceGetsItTwice)
{
    ASSERT_TRUE(start());
    Recorder r;
    Listening listening3(subscriber, &r);
    Listening listening4(subscriber, &r);
    subscriber.AddAdapter(nullptr);
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.2100"}}}});
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.2100"}}}});
    ASSERT_TRUE(r.waitFor(4));
    // One call ends both registrations: the marker drained through other would otherwise raise the
    // count to five. The two guards later remove the same listener again, so removing an absent
    // one must be allowed.
    subscriber.RemoveAdapter(&r);
    Recorder other;
    Listening listening5(subscriber, &other);
    drain(other);
    EXPECT_EQ(r.values().size(), 4u);
}

// Field 6 arrives before field 5, yet the replay lists 5 first: the cache is ordered by contract
// and then by field id, not by arrival.
TEST_F(PriceStreamTest, UpdateAdapterReplaysTheCacheInOrderOnTheCallingThread)
{
    ASSERT_TRUE(start());
    Recorder r;
    Listening listening6(subscriber, &r);
    fake.injectData("\\RealTime\\VUKAFeed\\XAUUS", {{2, {{"FID06", "1235"}, {"FID05", "1234"}}}});
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.21"}}}});
    ASSERT_TRUE(r.waitFor(3));
    Recorder replay;
    EXPECT_EQ(subscriber.UpdateAdapter(&replay), 0);
    // Read without waiting, because the replay is complete when UpdateAdapter returns. The
    // listener was never registered with AddAdapter.
    EXPECT_EQ(replay.values(), (std::vector<Got>{{L"EUR/USD", 5, L"1.21"}, {L"XAU/USD", 5, L"1234"},
                                                  {L"XAU/USD", 6, L"1235"}}));
    Recorder one;
    // A contract with no cached values is not an error: the call returns 0 and delivers nothing.
    EXPECT_EQ(subscriber.UpdateAdapter(L"USD/JPY", &one), 0);
    EXPECT_TRUE(one.values().empty());
    subscriber.UpdateAdapter(L"XAU/USD", &one);
    EXPECT_EQ(one.values().size(), 2u);

    // Stop ends the dispatch thread and also empties the cache, so a value readable a moment ago
    // is now an empty text.
    EXPECT_EQ(subscriber.Stop(), 0);
    EXPECT_EQ(subscriber.GetFidValue(L"EUR/USD", 5), L"");
    EXPECT_EQ(subscriber.DispatchThreadCount(), 0);
}

// Calls back into the subscriber from inside the delivery, as the price board does.
class ReadingListener : public IWHClientAdapter
{
public:
    explicit ReadingListener(CFidSubscriber& s) : subscriber(s) {}
    int ReceiveWHData(const CFidData* data) override
    {
        seen = subscriber.GetFidValue(data->key, data->fid);
        done.store(true);
        return 0;
    }
    CFidSubscriber& subscriber;
    std::wstring seen;
    std::atomic<bool> done{false};
};

// If the subscriber held its cache lock while calling listeners, this read could block the
// dispatch thread on itself, and the wait below would time out.
TEST_F(PriceStreamTest, ListenerMayReadTheCacheWhileBeingCalled)
{
    ASSERT_TRUE(start());
    ReadingListener reader(subscriber);
    Listening listening7(subscriber, &reader);
    Recorder r;
    Listening listening8(subscriber, &r);
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID06", "1.2102"}}}});
    ASSERT_TRUE(r.waitFor(1));
    // The reader was registered first, so by the time r has the value the reader has finished with
    // it and seen can be read here.
    EXPECT_EQ(reader.seen, L"1.2102");
}

class ThrowingListener : public IWHClientAdapter
{
public:
    int ReceiveWHData(const CFidData*) override
    {
        ++calls;
        throw std::runtime_error("listener failed");
    }
    std::atomic<int> calls{0};
};

// The throw comes on the first of two fields, so one call in total shows that the listener was
// dropped before the second. The recorder, registered after it, still receives both.
TEST_F(PriceStreamTest, ThrowingListenerIsDroppedAndOthersStillGetTheRecord)
{
    ASSERT_TRUE(start());
    ThrowingListener bad;
    Recorder r;
    Listening listening9(subscriber, &bad);
    Listening listening10(subscriber, &r);
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.1"}, {"FID06", "1.2"}}}});
    ASSERT_TRUE(r.waitFor(2));
    EXPECT_EQ(bad.calls.load(), 1);
}

// Blocks inside its first delivery until released.
class BlockingListener : public IWHClientAdapter
{
public:
    int ReceiveWHData(const CFidData*) override
    {
        // Waiting on cv gives up the mutex, so a test can take it to check inside or to set
        // released. Once released is set it stays set, and later deliveries pass straight through.
        std::unique_lock<std::mutex> lock(m);
        ++calls;
        inside = true;
        cv.notify_all();
        cv.wait(lock, [&] { return released; });
        inside = false;
        return 0;
    }
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    bool released = false;
    int calls = 0;
};

TEST_F(PriceStreamTest, RemoveAdapterWaitsForTheDeliveryInProgress)
{
    ASSERT_TRUE(start());
    BlockingListener blocking;
    Listening listening11(subscriber, &blocking);
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.1"}, {"FID06", "1.2"}}}});
    {
        std::unique_lock<std::mutex> lock(blocking.m);
        // Makes sure that the dispatch thread is inside the listener before its removal is tried;
        // otherwise there would be no delivery to wait for.
        ASSERT_TRUE(blocking.cv.wait_for(lock, 5s, [&] { return blocking.inside; }));
    }
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        subscriber.RemoveAdapter(&blocking);
        removed.store(true);
    });
    // Gives a RemoveAdapter that does not wait the time to return, which the next check would
    // notice.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(removed.load());
    {
        std::lock_guard<std::mutex> lock(blocking.m);
        blocking.released = true;
    }
    blocking.cv.notify_all();
    remover.join();
    EXPECT_TRUE(removed.load());
    Recorder r;
    Listening listening12(subscriber, &r);
    // Lets the queue run past the second field, so that a late call to the removed listener would
    // show up in its count.
    drain(r);
    std::lock_guard<std::mutex> lock(blocking.m);
    EXPECT_EQ(blocking.calls, 1); // not called for the second field after its removal
}

// Removes itself (and another listener) from inside its delivery.
class SelfRemover : public IWHClientAdapter
{
public:
    SelfRemover(CFidSubscriber& s, IWHClientAdapter* o) : subscriber(s), other(o) {}
    int ReceiveWHData(const CFidData*) override
    {
        ++calls;
        subscriber.RemoveAdapter(this);
        subscriber.RemoveAdapter(other);
        return 0;
    }
    CFidSubscriber& subscriber;
    IWHClientAdapter* other;
    int calls = 0;
};

// Removal here must not wait for the delivery in progress, since that delivery is the caller
// itself. The victim is registered behind the remover and is gone before its turn comes, so it
// misses even the first field.
TEST_F(PriceStreamTest, RemovalOnTheDispatchThreadTakesEffectAtOnce)
{
    ASSERT_TRUE(start());
    Recorder victim;
    SelfRemover remover(subscriber, &victim);
    Listening listening13(subscriber, &remover);
    Listening listening14(subscriber, &victim);
    Recorder r;
    Listening listening15(subscriber, &r);
    fake.injectData("\\RealTime\\VUKAFeed\\URUSD", {{2, {{"FID05", "1.1"}, {"FID06", "1.2"}}}});
    ASSERT_TRUE(r.waitFor(2));
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(victim.values().empty());
}

TEST_F(PriceStreamTest, ReconnectAndResubscribeLeaveExactlyOneDispatchThread)
{
    ASSERT_TRUE(start());
    Recorder r;
    Listening listening16(subscriber, &r);
    for (int i = 0; i < 3; ++i) {
        fake.injectConnectionLost(0);
        // Lets the loss be handled first, so that Reconnect starts from a connection already known
        // to be down.
        ASSERT_TRUE(fake.waitIdle());
        EXPECT_EQ(subscriber.Reconnect(), 0);
        EXPECT_EQ(subscriber.DispatchThreadCount(), 1);
    }
    // Logout and login: the dispatch is stopped and started again, and quotes flow.
    subscriber.StopDispatch();
    EXPECT_EQ(subscriber.DispatchThreadCount(), 0);
    EXPECT_EQ(subscriber.Unsubscribe(), 0);
    EXPECT_TRUE(fake.subscribedPaths(0).empty());
    EXPECT_EQ(subscriber.Subscribe(), 0);
    EXPECT_EQ(subscriber.DispatchThreadCount(), 1);
    drain(r);
    const auto statuses = owner.statusLog();
    // Three losses and three recoveries are logged. The first Subscribe and the one after logout
    // add nothing, so a status marks a lost or restored stream and not an ordinary start.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), std::make_pair(1, 1)), 3);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), std::make_pair(1, 0)), 3);
}

// A failed Reconnect returns -1 and leaves the one dispatch thread running, so a later attempt
// does not have to find it gone.
TEST_F(PriceStreamTest, ReconnectFailsWhileTheServerStaysAway)
{
    ASSERT_TRUE(start());
    fake.injectConnectionLost(0);
    ASSERT_TRUE(fake.waitIdle());
    fake.failNext(FakeStream::Operation::Open);
    EXPECT_EQ(subscriber.Reconnect(), -1);
    EXPECT_EQ(subscriber.DispatchThreadCount(), 1);
}

// ---- order stream ----

TEST_F(PriceStreamTest, AListenerThatFallsBehindKeepsTheQueueBoundedAndGetsEveryLatestValue)
{
    ASSERT_TRUE(start());
    BlockingListener blocking;
    Recorder r;
    // Registered ahead of the recorder, so while it blocks the recorder gets nothing either and
    // the queue has to absorb the load.
    Listening first(subscriber, &blocking);
    Listening second(subscriber, &r);
    const char* paths[] = {"\\RealTime\\VUKAFeed\\URUSD", "\\RealTime\\VUKAFeed\\SDJPY",
                           "\\RealTime\\VUKAFeed\\XAUUS"};
    const char* fields[] = {"FID03", "FID05", "FID06", "FID07", "FID08", "FID13", "FID18", "FID47"};
    // The first field holds the dispatch thread inside the slow listener; then far more
    // fields arrive than the queue's bound, each field of each contract many times.
    fake.injectData(paths[0], {{2, {{"FID03", "first"}}}});
    {
        std::unique_lock<std::mutex> lock(blocking.m);
        ASSERT_TRUE(blocking.cv.wait_for(lock, 5s, [&] { return blocking.inside; }));
    }
    // 300 rounds of 3 contracts with 8 fields each make 7200 values, of which only 24 contract and
    // field pairs are distinct.
    const int rounds = 300;
    for (int round = 0; round < rounds; ++round)
        for (const char* path : paths) {
            std::vector<std::pair<std::string, std::string>> values;
            for (const char* field : fields)
                values.emplace_back(field, std::string(field) + "@" + std::to_string(round));
            fake.injectData(path, {{2, values}});
        }
    ASSERT_TRUE(fake.waitIdle());
    const std::size_t distinct = std::size(paths) * std::size(fields);
    // The queue may exceed its bound by at most one entry for each distinct pair, here 24. The
    // folded count shows that values were merged rather than the queue merely having room.
    EXPECT_LE(subscriber.QueuedFieldCount(), CFidSubscriber::kQueueBound + distinct);
    EXPECT_GT(subscriber.FoldedFieldCount(), 0u);
    {
        std::lock_guard<std::mutex> lock(blocking.m);
        blocking.released = true;
    }
    blocking.cv.notify_all();
    // A marker on a field none of the above uses: all before it has been dispatched.
    ASSERT_EQ(fake.injectData(paths[0], {{2, {{"FID02", "mark"}}}}), 1);
    ASSERT_TRUE(r.waitForMark(1, 30s));
    // The last value of every field of every contract arrived, and is the one cached.
    const std::wstring contracts[] = {L"EUR/USD", L"USD/JPY", L"XAU/USD"};
    // Keeps the last value for each contract and field. Folding may leave out values in between,
    // so only the final one can be relied on.
    std::map<std::pair<std::wstring, int>, std::wstring> last;
    for (const Got& g : r.values())
        if (g.value != L"mark")
            last[{g.key, g.fid}] = g.value;
    for (const std::wstring& contract : contracts)
        for (const char* field : fields) {
            // Drops the letters FID, so FID05 gives 5. The text wanted for that field is
            // FID05@299, as the rounds count from 0.
            const int fid = std::stoi(std::string(field).substr(3));
            const std::string expected = std::string(field) + "@" + std::to_string(rounds - 1);
            const std::wstring wanted(expected.begin(), expected.end());
            EXPECT_EQ(last[std::make_pair(contract, fid)], wanted) << std::string(field);
            EXPECT_EQ(subscriber.GetFidValue(contract, fid), wanted) << std::string(field);
        }
}

// The reason has to appear in the error log, while the owner is told only that stream 1 was lost.
TEST_F(PriceStreamTest, TheReasonALostStreamGivesIsLogged)
{
    ASSERT_TRUE(start());
    testing::internal::CaptureStderr();
    fake.injectConnectionLost(0, "peer reset by the feed");
    ASSERT_TRUE(fake.waitIdle());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("price stream was lost: peer reset by the feed"), std::string::npos) << log;
    EXPECT_EQ(owner.statusLog(), (std::vector<std::pair<int, int>>{{1, 1}}));
}

class OrderStreamTest : public ::testing::Test
{
protected:
    // Two keys, k1 and kx2, each closed by ~:~, with ~%~ ending the row. Tests that need a single
    // key replace this text before they subscribe.
    void SetUp() override { owner.keys = L"k1~:~kx2~:~~%~"; }
    FakeStream fake;
    TestOwner owner;
    COrderSubscriber subscriber{owner, testSettings(), &HVTFakeCreateClient};
};

TEST_F(OrderStreamTest, SubscribesEveryKeyInUpperCase)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(subscriber.Initialize());
    ASSERT_EQ(subscriber.Subscribe(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Successfully to initialize\nServer is opened\n"
              "Successfully to AddSubscribeRequest:\\RealTime\\Wendamo\\K1\n"
              "Successfully to AddSubscribeRequest:\\RealTime\\Wendamo\\KX2\n"
              "Successfully to SubmitRequest\n");
}

// Unlike a quote, an order push keeps its full path as the key and passes an empty value on. The
// number in the field name P1 becomes the id 1, and the record of kind 5 is skipped.
TEST_F(OrderStreamTest, PushesAreDeliveredOnTheLibraryThreadWithTheWholePath)
{
    owner.keys = L"k1~:~~%~";
    ASSERT_TRUE(subscriber.Initialize());
    ASSERT_EQ(subscriber.Subscribe(), 0);
    Recorder r;
    subscriber.AddAdapter(&r);
    const std::string path = "\\RealTime\\Wendamo\\K1";
    // Two records in one push, an empty value, a field of another kind.
    fake.injectData(path, {{2, {{"P1", "1~:~2~:~~%~"}}}, {2, {{"P1", ""}}}, {5, {{"P1", "x"}}}});
    ASSERT_TRUE(fake.waitIdle());
    EXPECT_EQ(r.values(), (std::vector<Got>{{L"\\RealTime\\Wendamo\\K1", 1, L"1~:~2~:~~%~"},
                                            {L"\\RealTime\\Wendamo\\K1", 1, L""}}));
}

// Unsubscribing prints the same AddSubscribeRequest wording as subscribing, for ALL and then for
// K1, with no submit line. Together with the first subscription that makes three requests; the
// second is checked to be a removal without a field list.
TEST_F(OrderStreamTest, PushesOnPathsNotSubscribedAreIgnored)
{
    owner.keys = L"k1~:~~%~";
    ASSERT_TRUE(subscriber.Initialize());
    ASSERT_EQ(subscriber.Subscribe(), 0);
    Recorder r;
    subscriber.AddAdapter(&r);
    fake.injectDataTo(0, "\\RealTime\\Wendamo\\OTHER", {{2, {{"P1", "a"}}}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(subscriber.Unsubscribe(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Successfully to AddSubscribeRequest:\\RealTime\\Wendamo\\ALL\n"
              "Successfully to AddSubscribeRequest:\\RealTime\\Wendamo\\K1\n");
    EXPECT_TRUE(fake.subscribedPaths(0).empty());
    // A late push of the previous user's path reaches nobody.
    fake.injectDataTo(0, "\\RealTime\\Wendamo\\K1", {{2, {{"P1", "b"}}}});
    ASSERT_TRUE(fake.waitIdle());
    EXPECT_TRUE(r.values().empty());
    auto requests = fake.requests(0);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[1].add);
    EXPECT_FALSE(requests[1].fieldList.has_value());
}

// The loss and the recovery are logged under stream 2. A refused submit also makes Reconnect
// return -1, even though the connection could be opened.
TEST_F(OrderStreamTest, ConnectionLostAndReconnectReportTheOrderStream)
{
    ASSERT_TRUE(subscriber.Initialize());
    ASSERT_EQ(subscriber.Subscribe(), 0);
    fake.injectConnectionLost(0);
    ASSERT_TRUE(fake.waitIdle());
    EXPECT_EQ(subscriber.Reconnect(), 0);
    EXPECT_EQ(owner.statusLog(), (std::vector<std::pair<int, int>>{{2, 1}, {2, 0}}));
    fake.failNext(FakeStream::Operation::SubmitRequest);
    EXPECT_EQ(subscriber.Reconnect(), -1);
}

// Both fields share one record, so the listener is dropped in the middle of it: it is called for a
// but not for b, while the recorder gets both.
TEST_F(OrderStreamTest, ThrowingListenerIsDropped)
{
    owner.keys = L"k1~:~~%~";
    ASSERT_TRUE(subscriber.Initialize());
    ASSERT_EQ(subscriber.Subscribe(), 0);
    ThrowingListener bad;
    Recorder r;
    subscriber.AddAdapter(&bad);
    subscriber.AddAdapter(&r);
    fake.injectData("\\RealTime\\Wendamo\\K1", {{2, {{"P1", "a"}, {"P1", "b"}}}});
    ASSERT_TRUE(fake.waitIdle());
    EXPECT_EQ(r.values().size(), 2u);
    EXPECT_EQ(bad.calls.load(), 1);
}

} // namespace
