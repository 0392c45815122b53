// Fields per second from the server's publish, through TLS on loopback, to the client's
// data callback (which walks every field with the cursor, as a subscriber does).

#include "platform/stream/HVTClientAPI.h"
#include "platform/stream/StreamServer.h"
#include "platform/pki/Certificates.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace HVTCPP;
using namespace platform::stream;

namespace {

// Times bursts of published fields through a real TLS connection until the client's callback has
// counted them. One server and one subscribed client are set up on first use and shared by all
// sizes. The callback adds to an atomic counter that the benchmark thread polls, and a lost
// connection sets a flag that ends the polling. Publishing may start only after the server has
// seen the subscription, which the setup waits for.
const char* const kPath = "\\RealTime\\VUKAFeed\\EURUS";

class CountingEvents : public HVTClientEvents
{
public:
    void OnStatus(HVTClient*, int, int, const char*) override {}
    void OnConnectionLost(HVTClient*, HVTError*) override { lost = true; }
    void OnData(HVTClient*, HVTMessage* message) override
    {
        std::size_t n = 0, bytes = 0;
        // Each returned record goes into a counted reference, and an empty one ends the walk.
        // Records of another kind are skipped and do not count as fields.
        for (HVTRef<HVTRecord> r(message->FirstRecord()); r; r.reset(message->NextRecord())) {
            if (r->GetKind() != HVT_RECORD_FIELDS) continue;
            HVTRef<HVTFieldCursor> c(r->GetFields());
            for (c->First(); !c->AtEnd(); c->Next()) {
                ++n;
                bytes += c->NameLength() + c->ValueLength();
            }
        }
        // Uses the summed lengths, so the compiler cannot drop the reading of names and values.
        benchmark::DoNotOptimize(bytes);
        // Added once per message, after all its fields are walked; the release pairs with the
        // acquire load in the polling loop.
        fields.fetch_add(n, std::memory_order_release);
    }
    std::atomic<std::size_t> fields{0};
    std::atomic<bool> lost{false};
};

// One server and one subscribed client for the whole program.
struct Setup {
    platform::pki::CertificateAuthority ca;
    std::string caFile;
    std::unique_ptr<StreamServer> server;
    CountingEvents events;
    // Declared last and so destroyed first, while the events object it was given still exists.
    HVTRef<HVTClient> client;

    Setup()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/hvt-bench-XXXXXX";
        caFile = std::string(mkdtemp(dir)) + "/ca.pem";
        ca.certificate().writeCertificatePem(caFile);
        auto cert = ca.issue();
        StreamServerOptions o;
        o.certificateChainPem = cert.certificatePem();
        o.privateKeyPem = cert.privateKeyPem();
        server = std::make_unique<StreamServer>(o);
        server->setLoginCheck([](std::string_view, std::string_view) { return true; });
        std::mutex m;
        std::condition_variable cv;
        bool submitted = false;
        // The handler refers to locals of this constructor and is therefore taken off again before
        // the constructor returns.
        server->setSubmitHandler([&](ConnectionId, const std::vector<SubscriptionChange>&) {
            std::lock_guard lock(m);
            submitted = true;
            cv.notify_all();
        });
        std::string error;
        if (!server->start(&error)) std::fprintf(stderr, "server: %s\n", error.c_str());
        client.reset(HVTDllCreateClient(&events, 0));
        client->Prepare();
        HVTRef<HVTClientSettings> s(client->GetSettings());
        // The port is asked for after the start, when the server has one.
        s->SetServer(("127.0.0.1:" + std::to_string(server->port())).c_str());
        s->SetUser("bench");
        s->SetPassword("bench");
        s->SetCAFile(caFile.c_str());
        HVTRef<HVTError> e(client->Open());
        if (e) std::fprintf(stderr, "open: %s\n", e->GetText());
        HVTRef<HVTError> a(client->AddSubscribeRequest(kPath, 1, nullptr));
        HVTRef<HVTError> b(client->SubmitRequest());
        std::unique_lock lock(m);
        // Without this wait the first burst could be published before the server knows the
        // subscription. The flag covers a submission that arrives before the wait begins.
        cv.wait(lock, [&] { return submitted; });
        server->setSubmitHandler(nullptr);
    }
    ~Setup()
    {
        client->Close();
        server->stop();
        std::remove(caFile.c_str());
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Publishes a burst of messages of `fieldsPerMessage` quote fields and waits until the
// client's callback has seen every field.
void BM_PublishToCallback(benchmark::State& state)
{
    Setup& s = setup();
    const auto fieldsPerMessage = static_cast<std::size_t>(state.range(0));
    // Keeps each burst at 200,000 fields whatever the message size: 200,000 messages of 1 field,
    // 25,000 of 8 or 6,250 of 32. These sizes divide evenly; another might give a slightly smaller
    // burst.
    const std::size_t messages = 200000 / fieldsPerMessage;
    const char* names[] = {"FID03", "FID05", "FID06", "FID07", "FID08", "FID13", "FID18", "FID47"};
    std::vector<std::string> values = {"EURUS", "1.08351", "1.08372", "1.09012", "1.07655", "1.08011", "1.08100", "12:34:56"};
    std::vector<StreamField> fields;
    // Beyond eight fields the names and values repeat, so a message of 32 carries each name four
    // times.
    for (std::size_t i = 0; i < fieldsPerMessage; ++i) fields.push_back({names[i % 8], values[i % 8]});
    std::size_t total = 0;
    for (auto _ : state) {
        // The counter runs on across bursts and sizes, so the target starts from its present
        // value. That works because the previous burst was waited for in full.
        std::size_t target = s.events.fields.load() + messages * fieldsPerMessage;
        for (std::size_t i = 0; i < messages; ++i) s.server->publish(kPath, fields);
        while (s.events.fields.load(std::memory_order_acquire) < target && !s.events.lost)
            std::this_thread::yield();
        total += messages * fieldsPerMessage;
    }
    // A lost connection ends the wait early, so the total may include fields that did not arrive,
    // and the run is marked as failed.
    if (s.events.lost) state.SkipWithError("connection lost");
    state.counters["fields/s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PublishToCallback)->Arg(1)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
