/*
 * Drives a running simulator through its admin HTTP interface and checks the effect from the other
 * side, by SOAP calls or by reading its State. Each test starts its own simulator, so faults,
 * users and orders changed in one do not reach the next.
 */
#include "RawClient.h"

#include <gtest/gtest.h>

namespace brokersim::test {
namespace {

class Admin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SimulatorOptions options;
        options.adminPort = 0;
        options.extraListeners = false;
        sim = std::make_unique<Simulator>(options);
        sim->start();
        // The admin port is only known once the simulator runs, so the base address is built after
        // start.
        base = "http://127.0.0.1:" + std::to_string(sim->adminPort());
    }
    // Passes the form by address even when it is empty, so a post without fields still differs
    // from a get.
    RawReply post(const std::string& path, const std::string& form) { return rawHttp(base + path, &form); }
    RawReply get(const std::string& path) { return rawHttp(base + path); }

    std::unique_ptr<Simulator> sim;
    std::string base;
};

TEST_F(Admin, StatusNamesPortsAndCaFile)
{
    const auto r = get("/status");
    ASSERT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("\"port\":" + std::to_string(sim->port())), std::string::npos) << r.body;
    EXPECT_NE(r.body.find("\"caFile\":\"" + sim->caFile().string() + "\""), std::string::npos);
    EXPECT_NE(r.body.find("\"baseUrl\":\"" + sim->baseUrl() + "\""), std::string::npos);
}

TEST_F(Admin, FaultSwitchesReachTheService)
{
    EXPECT_EQ(post("/fault", "method=GetHeartBeat&kind=reply&text=F&times=1").status, 200);
    // The fault was set for one time, so the first call gets the F and the second is answered
    // normally again.
    EXPECT_EQ(clientResult(callSoap(*sim, "GetHeartBeat").body, "GetHeartBeat"), "F");
    EXPECT_EQ(clientResult(callSoap(*sim, "GetHeartBeat").body, "GetHeartBeat"), "T");
    EXPECT_EQ(post("/fault", "method=GetHeartBeat&kind=error500").status, 200);
    EXPECT_EQ(callSoap(*sim, "GetHeartBeat").status, 500);
    // The error500 fault was set without a count, so it is cleared before a normal answer is
    // expected.
    EXPECT_EQ(post("/fault/clear", "").status, 200);
    EXPECT_EQ(callSoap(*sim, "GetHeartBeat").status, 200);
    EXPECT_EQ(post("/fault", "method=GetHeartBeat&kind=nonsense").status, 400);
}

TEST_F(Admin, RequestLogMasksSecrets)
{
    callSoap(*sim, "CheckLogin", {{"UserID", "client1"}, {"pwd", "client123"}, {"ComputerName", "pc"}});
    const auto r = get("/requests?method=CheckLogin");
    ASSERT_EQ(r.status, 200);
    // The log keeps the fields in the order they were sent and replaces only the password's value.
    EXPECT_NE(r.body.find("[\"UserID\",\"client1\"],[\"pwd\",\"***\"],[\"ComputerName\",\"pc\"]"), std::string::npos)
        << r.body;
    // Searches the whole reply, so the password may not turn up in another part of the log either.
    EXPECT_EQ(r.body.find("client123"), std::string::npos);
}

TEST_F(Admin, UsersQuotesAndOrderChanges)
{
    EXPECT_EQ(post("/user", "id=newbie&password=n3w&type=1&accounts=A2001").status, 200);
    EXPECT_EQ(clientResult(callSoap(*sim, "CheckLogin", {{"UserID", "newbie"}, {"pwd", "n3w"}, {"ComputerName", "pc"}}).body,
                           "CheckLogin"),
              "P");
    EXPECT_EQ(post("/user", "id=bad&type=1").status, 400);
    // Must come before the execution below: the order is filled at this offer, 1.1002, which is
    // stored with five decimals as 1.10020.
    EXPECT_EQ(post("/quote", "contract=EUR/USD&bid=1.1&offer=1.1002").status, 200);
    EXPECT_EQ(post("/order/execute", "no=10001").status, 200);
    EXPECT_EQ(sim->state().order(10001)->f[done_price], "1.10020");
    // The order was executed just above, so a second execution is refused.
    EXPECT_EQ(post("/order/execute", "no=10001").status, 400);
    EXPECT_EQ(post("/order/reject-leg", "no=10003").status, 200);
    EXPECT_EQ(post("/order/status", "no=10002&status=PD&sub=XX").status, 200);
    EXPECT_EQ(sim->state().order(10002)->f[status], "PD");
    EXPECT_NE(get("/orders").body.find("\"10003\""), std::string::npos);
    EXPECT_EQ(post("/contract", "code=NZD/USD&feed=FX.NZDUSD&pips=0.0001&lot=100000&bid=0.61&offer=0.6102").status, 200);
    EXPECT_TRUE(sim->state().contract("NZD/USD").has_value());
}

TEST_F(Admin, RefuseSwitch)
{
    EXPECT_EQ(post("/refuse", "on=1").status, 200);
    EXPECT_EQ(callSoap(*sim, "GetHeartBeat").code, CURLE_COULDNT_CONNECT);
    // Goes through although the service refuses connections, because the switch does not affect
    // the admin port.
    EXPECT_EQ(post("/refuse", "on=0").status, 200);
    EXPECT_EQ(callSoap(*sim, "GetHeartBeat").code, CURLE_OK);
}

} // namespace
} // namespace brokersim::test
