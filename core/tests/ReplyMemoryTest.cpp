// The memory a large reply takes on its way from the wire to the caller's result.
// This program counts every allocation made through operator new.
#include "core/SoapInterface.h"

#include "TempDir.h"
#include "TlsTestServer.h"
#include "platform/pki/Certificates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Each block carries its size in front of it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* counted(std::size_t size)
{
    auto* raw = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (raw == nullptr)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(raw) = size;
    const std::size_t live = g_live.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return raw + kHeader;
}

void released(void* p) noexcept
{
    if (p == nullptr)
        return;
    auto* raw = static_cast<unsigned char*>(p) - kHeader;
    g_live.fetch_sub(*reinterpret_cast<std::size_t*>(raw));
    std::free(raw);
}

} // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { released(p); }
void operator delete[](void* p) noexcept { released(p); }
void operator delete(void* p, std::size_t) noexcept { released(p); }
void operator delete[](void* p, std::size_t) noexcept { released(p); }

namespace {

using namespace vuka_test;

TEST(ReplyMemoryTest, ALargeReplyTakesASmallMultipleOfItsSize)
{
    platform::pki::CertificateAuthority ca;
    const platform::pki::Certificate certificate = ca.issue();
    TempDir dir;
    const std::string caFile = (dir / "ca.pem").string();
    ca.certificate().writeCertificatePem(caFile);

    // A GetChartData reply whose result is 8 MiB of list text, sent in chunks of one
    // block made before counting starts.
    constexpr std::size_t kResultBytes = 8u << 20;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                             "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                             "<GetChartDataResponse xmlns=\"http://broker.test/Kendrove/\"><GetChartDataResult>";
    const std::string tail = "</GetChartDataResult></GetChartDataResponse></soap:Body></soap:Envelope>";
    const std::string block(64 * 1024, '7');
    const std::size_t total = head.size() + kResultBytes + tail.size();
    TlsTestServer server(certificate);
    server.server().Post("/Kendrove/Halvo.asmx", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.body.find("GetChartData") == std::string::npos) {
            res.set_content("<soap:Envelope/>", "text/xml; charset=utf-8");
            return;
        }
        res.set_content_provider(total, "text/xml; charset=utf-8",
                                 [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset < head.size())
                                         return sink.write(head.data() + offset, head.size() - offset);
                                     const std::size_t bodyEnd = head.size() + kResultBytes;
                                     if (offset < bodyEnd)
                                         return sink.write(block.data(), std::min(block.size(), bodyEnd - offset));
                                     return sink.write(tail.data() + (offset - bodyEnd), total - offset);
                                 });
    });
    ASSERT_TRUE(server.start());

    HttpSettings http;
    http.caFile = caFile;
    CSoapInterface soap(http);
    soap.SetNamespace(L"http://broker.test/Kendrove/");
    soap.SetUrl(server.url());
    EXPECT_EQ(soap.GetHeartBeat(), L""); // the connection's set-up is not counted

    const std::size_t before = g_live.load();
    g_peak = before;
    const std::wstring result = soap.GetChartData(1, L"EUR/USD", 0, 1);
    const std::size_t peak = g_peak.load() - before;
    ASSERT_EQ(result.size(), kResultBytes);
    // The result itself takes four bytes a character; the way there may take about
    // as much again, not several copies of it.
    const std::size_t resultBytes = kResultBytes * sizeof(wchar_t);
    EXPECT_LT(peak, resultBytes * 2) << "peak " << peak / (1u << 20) << " MiB";
}

} // namespace
