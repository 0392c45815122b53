/*
 * Starts a local TLS server whose handler measures overlapping requests, then drives one shared
 * CSoapInterface from four threads. The handler sends back the account code it was given, so a
 * caller can tell its own reply from another thread's. The client accepts the server's certificate
 * through the test CA, which is written to a temporary file before the settings name it.
 */
#include "core/SoapInterface.h"

#include "TempDir.h"
#include "platform/pki/Certificates.h"
#include "TlsTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace vuka_test;
using namespace platform::pki;

// Web methods called from several threads at once go through one call lock: the server
// never sees two of them in flight, and each caller gets its own reply.
TEST(SoapConcurrencyTest, CallsFromManyThreadsAreSerializedAndGetTheirOwnResults)
{
    CertificateAuthority ca;
    TempDir dir;
    const std::string caFile = (dir / "ca.pem").string();
    ASSERT_TRUE(ca.certificate().writeCertificatePem(caFile));

    std::atomic<int> inFlight{0};
    std::atomic<int> maxInFlight{0};
    TlsTestServer server(ca.issue());
    server.server().Post("/Kendrove/Halvo.asmx", [&](const httplib::Request& req, httplib::Response& res) {
        const int now = ++inFlight;
        int seen = maxInFlight.load();
        // Raises the recorded maximum without losing a concurrent update: a failed exchange
        // reloads seen, and the loop ends once seen is no smaller than now.
        while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
        }
        // Keeps a request in flight long enough for a second, unserialized one to overlap it and
        // raise the maximum to 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Echo the account code as the result.
        const std::size_t begin = req.body.find("<accode>") + 8;
        // begin already lies behind the eight characters of the opening tag, so only the bare
        // code, such as AC0_1, is cut out.
        const std::string account = req.body.substr(begin, req.body.find("</accode>") - begin);
        res.set_content("<soap:Envelope><soap:Body><GetOpenPositionsResponse><GetOpenPositionsResult>" + account +
                            "</GetOpenPositionsResult></GetOpenPositionsResponse></soap:Body></soap:Envelope>",
                        "text/xml; charset=utf-8");
        --inFlight;
    });
    ASSERT_TRUE(server.start());

    CoreSettings settings;
    settings.endpointUrl = server.url();
    settings.soapNamespace = L"http://broker.test/Kendrove/";
    settings.http.caFile = caFile;
    CSoapInterface soap(settings);

    constexpr int kThreads = 4;
    constexpr int kCalls = 4;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                const std::wstring account = L"AC" + std::to_wstring(t) + L"_" + std::to_wstring(i);
                if (soap.GetOpenPositions(account) != account)
                    ++wrong;
                if (t == 0 && i == 1)
                    soap.SetUrl(settings.endpointUrl); // replacing the client waits for calls in flight
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(maxInFlight, 1);
}
