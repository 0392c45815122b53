// Web-method round trips against the broker simulator over TLS on loopback: the
// heartbeat (no parameters, one-letter reply) and RecoverOrders with as many orders as
// a trading day leaves; both read only, so they go over a kept-alive connection. The
// heartbeat is measured beside a plain libcurl handle that keeps its connection.
#include "core/Order.h"
#include "core/SoapInterface.h"
#include "core/WinHttpClient.h"

#include "brokersim/Simulator.h"

#include "platform/base/Text.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Times one small web call three ways and a larger one at several sizes, all against a single
// simulator. That simulator starts on first use and is not destroyed, so users and orders added by
// one benchmark are still there for the next. Each benchmark makes its own client or transport and
// prepares its input before the timed loop. Every loop checks the reply, stops with an error on a
// wrong one, and clears the simulator's requests at each 1,000th call.
brokersim::Simulator& simulator()
{
    static brokersim::Simulator* sim = [] {
        brokersim::SimulatorOptions options;
        options.extraListeners = false;
        auto* s = new brokersim::Simulator(options);
        s->start();
        return s;
    }();
    return *sim;
}

std::unique_ptr<CSoapInterface> client()
{
    auto& sim = simulator();
    CoreSettings settings;
    settings.endpointUrl = platform::utf8ToWide(sim.baseUrl());
    settings.soapNamespace = platform::utf8ToWide(sim.serviceNamespace());
    settings.http.caFile = sim.caFile().string();
    return std::make_unique<CSoapInterface>(settings);
}

// A user whose one account holds `orders` working limit orders.
std::wstring traderWithOrders(int orders)
{
    auto& state = simulator().state();
    std::string id = "bench";
    id += std::to_string(orders);
    std::string account = "B";
    account += std::to_string(orders);
    // The framework may run a benchmark function several times while it looks for an iteration
    // count, so the user is created only once per size. For 20 orders the user is bench20 and the
    // account B20; a second call finds the user and adds no orders, which keeps the count exact.
    if (!state.user(id)) {
        brokersim::Account a;
        a.code = account;
        a.name = "Bench Account";
        a.aeCode = "AE01";
        a.info = "HKD";
        state.addAccount(a);
        brokersim::User u;
        u.id = id;
        u.password = "pw";
        u.type = brokersim::kClient;
        u.accounts = {account};
        state.addUser(u);
        for (int i = 0; i < orders; ++i) {
            brokersim::OrderInput in;
            in.accode = account;
            in.contract = i % 2 ? "XAU/USD" : "EUR/USD";
            in.orderType = 1;
            in.price = i % 2 ? "1900.00" : "1.01000";
            in.qty = i % 2 ? 100 : 100000;
            in.AE = "AE01";
            in.inputBy = id;
            in.password = "pw";
            state.inputOrder(in);
        }
    }
    return platform::utf8ToWide(id);
}

void BM_GetHeartBeat(benchmark::State& st)
{
    auto soap = client();
    std::size_t calls = 0;
    for (auto _ : st) {
        if (soap->GetHeartBeat() != L"T") {
            st.SkipWithError("no heartbeat");
            break;
        }
        // The counter is raised before the test, so the first clearing comes after call 1,000 and
        // not at the start. It runs inside the timed loop, its cost spread over those calls.
        if (++calls % 1000 == 0)
            simulator().clearRequests();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_GetHeartBeat)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The heartbeat posted by the transport on a connection of its own per call, as every
// web call went before read-only calls kept their connection.
void BM_HeartBeatFreshConnection(benchmark::State& st)
{
    auto& sim = simulator();
    HttpSettings http;
    http.caFile = sim.caFile().string();
    WinHttpClient http1(platform::utf8ToWide(sim.baseUrl()), http);
    CSoap soap;
    CSoapRequest request("GetHeartBeat", sim.serviceNamespace());
    // The heartbeat has no changing content, so one envelope serves all calls and its building
    // stays out of the measured time.
    const std::string envelope = soap.BuildEnvelope(request);
    std::size_t calls = 0;
    for (auto _ : st) {
        http1.SetRequestBody(envelope);
        http1.SetAdditionalRequestHeaders(CSoap::BuildHeaders(request, envelope.size()));
        http1.SetReuseConnection(false);
        // The reply is parsed only if the send succeeded, and the parse is part of the measured
        // time, unlike in the plain libcurl baseline.
        if (!http1.Send() || CSoap::ExtractResult(http1.GetResponseContent(), "GetHeartBeat") != L"T") {
            st.SkipWithError("no heartbeat");
            break;
        }
        if (++calls % 1000 == 0)
            simulator().clearRequests();
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_HeartBeatFreshConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

// libcurl's write callback. A reply may arrive in several pieces, so each is appended; returning
// anything but the full byte count would make libcurl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The baseline: the same heartbeat request posted with one libcurl handle that keeps its
// connection (no SOAP building or parsing around it).
void BM_HeartBeatPlainCurlReused(benchmark::State& st)
{
    auto& sim = simulator();
    CSoap soap;
    CSoapRequest request("GetHeartBeat", sim.serviceNamespace());
    const std::string envelope = soap.BuildEnvelope(request);
    const std::string headerText = platform::wideToUtf8(CSoap::BuildHeaders(request, envelope.size()));
    curl_slist* headers = nullptr;
    // Cuts the header block into the single lines libcurl wants, without their CRLF. For "A:
    // 1\r\nB: 2\r\n" the first pass takes characters 0 to 3 and moves start to 6, the second takes
    // 6 to 9 and moves it to 12, the size, which ends the loop. It relies on the last line closing
    // with CRLF too.
    for (std::size_t start = 0; start < headerText.size();) {
        const std::size_t end = headerText.find("\r\n", start);
        headers = curl_slist_append(headers, headerText.substr(start, end - start).c_str());
        start = end + 2;
    }
    // A header name with nothing after the colon tells libcurl to leave out its own Expect header,
    // which could otherwise add a wait for a 100 Continue reply.
    headers = curl_slist_append(headers, "Expect:");
    CURL* easy = curl_easy_init();
    const std::string url = sim.baseUrl();
    const std::string ca = sim.caFile().string();
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer to the body and does not copy it, so envelope must stay alive
    // and unchanged until the last transfer.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, envelope.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    std::size_t calls = 0;
    for (auto _ : st) {
        // Without this the text of earlier replies would stay in the buffer, and an old result
        // could satisfy the search below.
        reply.clear();
        if (curl_easy_perform(easy) != CURLE_OK || reply.find("GetHeartBeatResult>T<") == std::string::npos) {
            st.SkipWithError("no heartbeat");
            break;
        }
        if (++calls % 1000 == 0)
            simulator().clearRequests();
    }
    // The handle still refers to the header list, so it goes first and the list after it.
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_HeartBeatPlainCurlReused)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RecoverOrders(benchmark::State& st)
{
    const int count = static_cast<int>(st.range(0));
    const std::wstring user = traderWithOrders(count);
    auto soap = client();
    std::vector<COrder> orders;
    std::size_t chars = 0;
    std::size_t calls = 0;
    for (auto _ : st) {
        const std::wstring text = soap->RecoverOrders(user);
        // Clearing keeps the vector's capacity, so later passes can reuse the storage that earlier
        // ones had to grow.
        orders.clear();
        ParseOrderList(text, orders);
        if (orders.size() != static_cast<std::size_t>(count)) {
            st.SkipWithError("wrong number of orders");
            break;
        }
        chars = text.size();
        if (++calls % 1000 == 0)
            simulator().clearRequests();
    }
    st.SetItemsProcessed(st.iterations());
    // The size comes from the last reply and is multiplied by the iterations. It counts characters
    // of the extracted result, not bytes on the wire.
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(chars));
    st.counters["result_chars"] = static_cast<double>(chars);
}
BENCHMARK(BM_RecoverOrders)->Arg(20)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
