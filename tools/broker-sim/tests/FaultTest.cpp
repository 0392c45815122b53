/*
 * Runs one in-process simulator for the whole suite and checks how injected faults look to a curl
 * client. A test sets a fault for a method name, calls that method through callSoap, then inspects
 * the curl code, the HTTP status, the raw body and the simulator's request log. SetUp clears
 * faults and the log between tests because they live in the shared simulator. Several tests also
 * look at broker state, to tell a lost reply from a call that never ran.
 */
#include "RawClient.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <functional>
#include <thread>

namespace brokersim::test {
namespace {

class Faults : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SimulatorOptions options;
        options.extraListeners = false;
        sim = new Simulator(options);
        sim->start();
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override
    {
        // Without these two calls a fault left by one test would change the replies in the next,
        // and checks such as "exactly one request" would count earlier traffic.
        sim->clearFaults();
        sim->clearRequests();
    }
    static Fault fault(FaultKind kind)
    {
        Fault f;
        f.kind = kind;
        return f;
    }
    static Simulator* sim;
};
Simulator* Faults::sim = nullptr;

TEST_F(Faults, ReplyFaultsAsARawClientSeesThem)
{
    using Check = std::function<void(const RawReply&)>;
    // Pairs a fault with the check for its reply, so the loop below can run them all through the
    // same call.
    struct Case { Fault fault; Check check; };
    Fault big = fault(FaultKind::BigBody);
    // The reply must reach 30500 bytes, and the opening result tag must start beyond offset 30000.
    // The filler therefore has to come before the result, so a client that reads only the start of
    // the body would miss it.
    big.size = 30500;
    Fault reply = fault(FaultKind::ReplyText);
    reply.text = "F";
    const Case cases[] = {
        {fault(FaultKind::ServerError), [](const RawReply& r) {
             EXPECT_EQ(r.status, 500);
             EXPECT_NE(r.body.find("<soap:Fault><faultcode>soap:Server</faultcode>"), std::string::npos);
             EXPECT_EQ(clientResult(r.body, "GetHeartBeat"), "<none>");
         }},
        {fault(FaultKind::NoCharset), [](const RawReply& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.contentType, "text/xml");
             EXPECT_EQ(clientResult(r.body, "GetHeartBeat"), "T");
         }},
        {fault(FaultKind::UnclosedResult), [](const RawReply& r) {
             // The raw body is searched here because clientResult, finding no closing tag, would
             // return everything after the opening one.
             EXPECT_NE(r.body.find("<GetHeartBeatResult>T</GetHeartBeatResponse>"), std::string::npos);
             EXPECT_EQ(r.body.find("</GetHeartBeatResult>"), std::string::npos);
         }},
        {fault(FaultKind::SelfClosingResult), [](const RawReply& r) {
             EXPECT_NE(r.body.find("<GetHeartBeatResult />"), std::string::npos);
             EXPECT_EQ(clientResult(r.body, "GetHeartBeat"), "<none>");
         }},
        {big, [](const RawReply& r) {
             EXPECT_GE(r.body.size(), 30500u);
             EXPECT_EQ(clientResult(r.body, "GetHeartBeat"), "T");
             EXPECT_GT(r.body.find("<GetHeartBeatResult>"), 30000u);
         }},
        {fault(FaultKind::MarkupInResult), [](const RawReply& r) {
             // clientResult does not decode entities, so the escaped text is expected as sent. The
             // XML parser below decodes the same bytes to the real value.
             EXPECT_EQ(clientResult(r.body, "GetHeartBeat"), "T &amp; &lt;tag&gt;");
             pugi::xml_document doc;
             ASSERT_TRUE(doc.load_buffer(r.body.data(), r.body.size()));
             EXPECT_STREQ(doc.first_element_by_path("soap:Envelope/soap:Body/GetHeartBeatResponse/GetHeartBeatResult")
                              .child_value(),
                          "T & <tag>");
         }},
        {reply, [](const RawReply& r) { EXPECT_EQ(clientResult(r.body, "GetHeartBeat"), "F"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(faultKindName(c.fault.kind));
        // The same method is set again on every pass, so the test relies on a new fault taking the
        // place of the previous one.
        sim->setFault("GetHeartBeat", c.fault);
        const auto r = callSoap(*sim, "GetHeartBeat");
        ASSERT_EQ(r.code, CURLE_OK) << r.error;
        c.check(r);
        // Other methods are untouched.
        EXPECT_EQ(clientResult(callSoap(*sim, "GetWDSIP").body, "GetWDSIP"), "127.0.0.1");
    }
}

TEST_F(Faults, DelayOutlastsTheClientTimeout)
{
    Fault f = fault(FaultKind::Delay);
    // The client gives up after 1500 ms, well inside this 5000 ms delay, so the reply cannot
    // arrive in time.
    f.delay = std::chrono::milliseconds(5000);
    sim->setFault("GetExchRate", f);
    // Long enough for the handshake and the request even on a slow (sanitized) build, far
    // shorter than the delay.
    const auto r = callSoap(*sim, "GetExchRate", {}, 1500);
    EXPECT_EQ(r.code, CURLE_OPERATION_TIMEDOUT);
    // The server records the request when it has read it, which on a slow machine can come
    // after the client has given up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every 10 ms for at most 5 seconds, and stops early once the request shows up. On
    // expiry the size check below reports the failure.
    while (sim->requests("GetExchRate").empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sim->requests("GetExchRate").size(), 1u);
}

// Sends the same withdrawal twice, first with the method skipped and then with it run. Order 10001
// must be at "OP" when the test starts and is left at "WD", so other tests in this suite cannot
// count on its first status.
TEST_F(Faults, CloseAfterReadDropsTheConnectionAfterRecordingOnce)
{
    sim->setFault("WithdrawOrder", fault(FaultKind::CloseAfterRead));
    const Params params = {{"OrderNo", "10001"}, {"withdraw_by", "client1"}, {"channel", "1"}, {"login", ""},
                           {"password", ""}};
    const auto r = callSoap(*sim, "WithdrawOrder", params);
    // Only failure is required, not a particular curl code, since a dropped connection can surface
    // as more than one error.
    EXPECT_NE(r.code, CURLE_OK);
    EXPECT_TRUE(r.body.empty());
    const auto log = sim->requests("WithdrawOrder");
    ASSERT_EQ(log.size(), 1u);
    // The comparison covers the order of the parameters as well as the empty login and password.
    EXPECT_EQ(log[0].params, params);
    // The method itself did not run.
    EXPECT_EQ(sim->state().order(10001)->f[status], "OP");

    // With runMethod the broker acts and only the reply is lost.
    Fault processed = fault(FaultKind::CloseAfterRead);
    processed.runMethod = true;
    sim->setFault("WithdrawOrder", processed);
    EXPECT_NE(callSoap(*sim, "WithdrawOrder", params).code, CURLE_OK);
    EXPECT_EQ(sim->state().order(10001)->f[status], "WD");
    // The log is not cleared between the two calls, so it holds both, although neither got a
    // reply.
    EXPECT_EQ(sim->requests("WithdrawOrder").size(), 2u);
}

TEST_F(Faults, LimitedFaultAndWildcard)
{
    Fault once = fault(FaultKind::ServerError);
    // The fault is used up by one call: the first gets 500, the second is answered normally with
    // 200.
    once.times = 1;
    sim->setFault("GetHeartBeat", once);
    EXPECT_EQ(callSoap(*sim, "GetHeartBeat").status, 500);
    EXPECT_EQ(callSoap(*sim, "GetHeartBeat").status, 200);

    sim->setFault("*", fault(FaultKind::ServerError));
    // A fault set for a method by name wins over the wildcard. GetWDSIP therefore answers 200
    // while GetExchRate, matched only by "*", gets 500.
    sim->setFault("GetWDSIP", fault(FaultKind::NoCharset));
    EXPECT_EQ(callSoap(*sim, "GetExchRate").status, 500);
    EXPECT_EQ(callSoap(*sim, "GetWDSIP").status, 200);
    sim->clearFault("*");
    EXPECT_EQ(callSoap(*sim, "GetExchRate").status, 200);
}

TEST_F(Faults, RefusedConnectionsAndBackOnTheSamePort)
{
    // Taken before the listener goes away, to prove that it comes back on the same port and that
    // clients can keep their URL.
    const int port = sim->port();
    sim->setRefuseConnections(true);
    EXPECT_TRUE(sim->refusingConnections());
    const auto refused = callSoap(*sim, "GetHeartBeat");
    EXPECT_EQ(refused.code, CURLE_COULDNT_CONNECT) << refused.error;
    sim->setRefuseConnections(false);
    EXPECT_EQ(sim->port(), port);
    const auto back = callSoap(*sim, "GetHeartBeat");
    ASSERT_EQ(back.code, CURLE_OK) << back.error;
    EXPECT_EQ(clientResult(back.body, "GetHeartBeat"), "T");
    // Only the second call counts: the refused one never reached the point where requests are
    // recorded.
    EXPECT_EQ(sim->requests("GetHeartBeat").size(), 1u);
}

} // namespace
} // namespace brokersim::test
