// The CPU side of one web call: building the request envelope, extracting the result
// from the reply, and parsing a RecoverOrders list of 1,000 orders.
#include "core/Order.h"
#include "core/Soap.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Times the text work around a web call, first as one combined benchmark and then by its main
// stages, so that a change in the total can be traced to one of them. Replies are built before the
// timed loops and nothing is sent. Records from orderRecord are joined and wrapped in XML by
// recoverOrdersReply, CSoap::ExtractResult takes the list out again, and ParseOrderList turns it
// into COrder objects. BuildHeaders is timed only as part of the combined run.
const char* kNamespace = "http://broker.test/Kendrove/";

// Values vary with i so that the records differ: order 7 gets 100007 in its first two fields, then
// AC7 and XAG/USD (7 % 4 is 3), with 7 in the sixth field and 1 in the eighth.
std::wstring orderRecord(int i)
{
    const std::wstring n = std::to_wstring(100000 + i);
    const std::wstring contracts[] = {L"XAU/USD", L"USD/JPY", L"EUR/USD", L"XAG/USD"};
    std::wstring fields[38] = {
        n, n, L"AC" + std::to_wstring(i % 50), contracts[i % 4], L"2012-03-02 09:05:00", std::to_wstring(i % 11),
        L"", std::to_wstring(i % 2), L"1234.5", L"100000", L"0", L"B", L"-1", L"1200", L"1300", L"0", L"0", L"-1",
        L"-1", L"", L"0", L"1234.56", L"0", L"DN", L"XX", L"0", L"1", L"", L"AE1", L"2012-03-02 09:05:01", L"",
        L"", L"", L"", L"", L"trader1", L"", L"0"};
    std::wstring record;
    // The separator follows the last field too, so a record ends in 0~:~~%~.
    for (const std::wstring& f : fields)
        record += f + L"~:~";
    return record + L"~%~";
}

std::wstring recoverOrdersReply(int orders)
{
    std::wstring list;
    for (int i = 0; i < orders; ++i)
        list += orderRecord(i);
    // The list goes in unescaped, which works as long as no field holds an angle bracket or
    // ampersand. The result element is the method name plus Result, while ExtractResult is given
    // the method name alone.
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           L"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           L"<RecoverOrdersResponse xmlns=\"http://broker.test/Kendrove/\"><RecoverOrdersResult>" +
           list + L"</RecoverOrdersResult></RecoverOrdersResponse></soap:Body></soap:Envelope>";
}

CSoapRequest recoverOrdersRequest()
{
    CSoapRequest request("RecoverOrders", kNamespace);
    request.AddParameter("UserID", std::wstring(L"trader1"));
    request.AddParameter("channel", std::int32_t{1});
    request.AddParameter("login", std::wstring());
    request.AddParameter("password", std::wstring());
    return request;
}

void BM_RecoverOrdersRoundTrip(benchmark::State& state)
{
    const std::wstring reply = recoverOrdersReply(static_cast<int>(state.range(0)));
    CSoap soap;
    for (auto _ : state) {
        const CSoapRequest request = recoverOrdersRequest();
        std::string envelope = soap.BuildEnvelope(request);
        // The headers take the envelope's size in bytes, so the envelope has to be built first.
        std::wstring headers = CSoap::BuildHeaders(request, envelope.size());
        std::wstring result = CSoap::ExtractResult(reply, request.method());
        // A new vector in each iteration, so its growth is part of the measured time.
        std::vector<COrder> orders;
        ParseOrderList(result, orders);
        benchmark::DoNotOptimize(envelope);
        benchmark::DoNotOptimize(headers);
        benchmark::DoNotOptimize(orders);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecoverOrdersRoundTrip)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BuildEnvelope(benchmark::State& state)
{
    CSoap soap;
    for (auto _ : state) {
        const CSoapRequest request = recoverOrdersRequest();
        std::string envelope = soap.BuildEnvelope(request);
        benchmark::DoNotOptimize(envelope);
    }
}
BENCHMARK(BM_BuildEnvelope)->Unit(benchmark::kMicrosecond);

void BM_ExtractResult(benchmark::State& state)
{
    const std::wstring reply = recoverOrdersReply(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::wstring result = CSoap::ExtractResult(reply, "RecoverOrders");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ExtractResult)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ParseOrderList(benchmark::State& state)
{
    // Extracted once outside the loop, which keeps the cost of ExtractResult out of the parse
    // time.
    const std::wstring list = CSoap::ExtractResult(recoverOrdersReply(static_cast<int>(state.range(0))), "RecoverOrders");
    for (auto _ : state) {
        std::vector<COrder> orders;
        ParseOrderList(list, orders);
        benchmark::DoNotOptimize(orders);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseOrderList)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
