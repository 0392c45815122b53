// Quote fields per second from the streaming library's data callback (the in-process
// fake) through the price queue and the dispatch thread to 1 and to 10 listeners.
#include "core/FidSubscriber.h"

#include "platform/stream/FakeStream.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Compares two ways of handing quote fields from one thread to counting listeners: the real
// subscriber fed by a fake stream, and a bare locked queue. Both send 20 messages of 500 records
// with eight fields per pass, then wait until each listener has counted its share. The expected
// total only grows and the counters are not reset, so a pass is over when each counter has reached
// the running total. The listeners sit in a vector that outlives the delivery, because the
// delivering side works on their addresses.
class Owner : public IStreamOwner
{
public:
    std::vector<CContract> StreamContracts() override
    {
        std::vector<CContract> contracts;
        for (const wchar_t* code : {L"EUR/USD", L"USD/JPY", L"XAU/USD", L"XAG/USD"}) {
            CContract c;
            c.code = code;
            // Takes the letters at 0, 1, 2, 4 and 5, which skips the slash and drops the last
            // letter: EUR/USD becomes FEED.EURUS. The path injected below ends in the same EURUS.
            c.feed_symbol = std::wstring(L"FEED.") + code[0] + code[1] + code[2] + code[4] + code[5];
            contracts.push_back(c);
        }
        return contracts;
    }
    void OnStreamStatus(int, int) override {}
    std::wstring OrderStreamKeys() override { return {}; }
};

class Counter : public IWHClientAdapter
{
public:
    int ReceiveWHData(const CFidData* data) override
    {
        // A plain load and store is enough because one thread at a time delivers to a counter; two
        // writers would lose counts. The release pairs with the acquire in the waiting loops.
        count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        benchmark::DoNotOptimize(data->value.size());
        return 0;
    }
    std::atomic<long long> count{0};
};

// One message: `records` records of the eight quote fields.
std::vector<platform::stream::FakeRecord> quoteMessage(int records, int variant)
{
    std::vector<platform::stream::FakeRecord> message;
    for (int r = 0; r < records; ++r) {
        // The bid runs through 50 values. Record 0 of variant 0 gives 1.2100 and record 49 gives
        // 1.2149, while record 0 of variant 7 gives 1.2107. FID06 is the same text with a 2 added,
        // such as 1.21002, so it stays just above the bid.
        const std::string bid = "1.2" + std::to_string(100 + (r + variant) % 50);
        message.push_back({2,
                           {{"FID03", "EURUSD"},
                            {"FID05", bid},
                            {"FID06", bid + "2"},
                            {"FID07", "1.2199"},
                            {"FID08", "1.2001"},
                            {"FID13", "1.2100"},
                            {"FID18", "1.2098"},
                            {"FID47", "09:05:0" + std::to_string(r % 10)}}});
    }
    return message;
}

void BM_QuoteDispatch(benchmark::State& state)
{
    const int listeners = static_cast<int>(state.range(0));
    constexpr int kRecords = 500;
    constexpr int kMessages = 20;
    platform::stream::FakeStream fake;
    Owner owner;
    CFidSubscriber subscriber(owner, {"bench:1", "u", "p", ""}, &HVTFakeCreateClient);
    if (!subscriber.Initialize() || subscriber.Subscribe() != 0) {
        state.SkipWithError("subscriber did not start");
        return;
    }
    // Sized once and not grown: the subscriber is given pointers to the elements, and their atomic
    // member makes them impossible to move.
    std::vector<Counter> counters(static_cast<std::size_t>(listeners));
    for (auto& c : counters)
        subscriber.AddAdapter(&c);
    // Alternating two variants gives the same record a different bid from one message to the next,
    // such as 1.2100 and then 1.2107.
    const std::vector<std::vector<platform::stream::FakeRecord>> messages = {quoteMessage(kRecords, 0),
                                                                              quoteMessage(kRecords, 7)};
    long long expected = 0;
    auto round = [&] {
        for (int m = 0; m < kMessages; ++m)
            fake.injectData("\\RealTime\\VUKAFeed\\EURUS", messages[static_cast<std::size_t>(m % 2)]);
        // 20 messages of 500 records with 8 fields add 80,000 to what each listener must have
        // seen.
        expected += static_cast<long long>(kMessages) * kRecords * 8;
        for (auto& c : counters)
            while (c.count.load(std::memory_order_acquire) < expected)
                std::this_thread::yield();
    };
    round(); // the steady state: queue slots and cached values exist
    const long long warmUp = expected;
    for (auto _ : state)
        round();
    for (auto& c : counters)
        if (c.count.load() != expected)
            state.SkipWithError("a field was lost");
    // Counts the fields once, not once per listener, and leaves out the warm-up round.
    state.SetItemsProcessed(expected - warmUp);
    // Fields each listener received per second of the measured rounds.
    state.counters["fields_per_listener"] =
        benchmark::Counter(static_cast<double>(expected - warmUp), benchmark::Counter::kIsRate);
    // The subscriber holds pointers into counters, so it is stopped and the listeners taken off
    // before the vector goes.
    subscriber.Stop();
    for (auto& c : counters)
        subscriber.RemoveAdapter(&c);
}
BENCHMARK(BM_QuoteDispatch)->Arg(1)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond);

// The baseline: a plain condition-variable queue of the same fields (key and value as
// wide strings, copied in and moved out) from one producer thread to one consumer
// thread that calls the same listeners. No stream decoding, no quote cache.
void BM_PlainQueueBaseline(benchmark::State& state)
{
    const int listeners = static_cast<int>(state.range(0));
    constexpr int kFields = 500 * 8;
    constexpr int kMessages = 20;
    std::vector<CFidData> message;
    for (const auto& record : quoteMessage(500, 0))
        for (const auto& [name, value] : record.fields) {
            CFidData f;
            f.key = L"EUR/USD";
            // The number follows the three letters, so FID05 gives "05" and then 5.
            f.fid = static_cast<std::int16_t>(std::stoi(name.substr(3)));
            f.value = std::wstring(value.begin(), value.end());
            message.push_back(f);
        }
    std::vector<Counter> counters(static_cast<std::size_t>(listeners));
    std::mutex lock;
    std::condition_variable ready;
    std::deque<CFidData> queue;
    bool stop = false;
    std::thread consumer([&] {
        std::deque<CFidData> batch;
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                ready.wait(guard, [&] { return stop || !queue.empty(); });
                if (stop)
                    return;
                // The batch was drained in the last pass, so the swap leaves the queue empty. The
                // lock is held only for the swap, and the producer can add fields while the
                // listeners run.
                batch.swap(queue);
            }
            for (; !batch.empty(); batch.pop_front())
                for (auto& c : counters)
                    c.ReceiveWHData(&batch.front());
        }
    });
    long long expected = 0;
    for (auto _ : state) {
        for (int m = 0; m < kMessages; ++m) {
            {
                std::lock_guard<std::mutex> guard(lock);
                for (const CFidData& f : message)
                    queue.push_back(f);
            }
            ready.notify_one();
        }
        expected += static_cast<long long>(kMessages) * kFields;
        for (auto& c : counters)
            while (c.count.load(std::memory_order_acquire) < expected)
                std::this_thread::yield();
    }
    {
        // Set under the lock, so the consumer cannot test the old value and then fall asleep after
        // the notification. Each pass has waited for its fields by now, so leaving at once drops
        // none.
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
    }
    ready.notify_one();
    // The thread uses the queue, the mutex and the counters by reference, so it must end before
    // they are destroyed.
    consumer.join();
    state.SetItemsProcessed(expected);
}
BENCHMARK(BM_PlainQueueBaseline)->Arg(1)->Arg(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
