/*
 * Checks how a typed web-method call becomes a CSoapRequest and how the reply text becomes a
 * return value, without a server. RecordingSoap replaces the transport by overriding Invoke: it
 * stores the request and returns the reply a test has set beforehand. One table pairs calls with
 * their expected parameters, and further tests vary the reply to probe the integer, boolean and
 * login conversions. The last test runs the real Invoke with no endpoint set.
 */
#include "core/SoapInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const std::wstring kWideNs = L"http://broker.test/Kendrove/";

// Records the requests instead of sending them and answers with a set reply.
class RecordingSoap : public CSoapInterface
{
public:
    // The namespace ends up in the recorded requests and their envelopes, so it has to match the
    // one the table test expects.
    RecordingSoap() { SetNamespace(kWideNs); }
    std::wstring Invoke(const CSoapRequest& request) override
    {
        requests.push_back(request);
        return reply;
    }
    std::vector<CSoapRequest> requests;
    // Stays in force until changed, so one object can give the same answer to several methods in a
    // row.
    std::wstring reply;
};

using Params = std::vector<std::pair<std::string, std::string>>;

// order_code and order_no are both 125 here, so the table alone cannot tell which of them supplies
// Order_No; the test that sets order_code to abc settles that it is order_code.
COrder sampleOrder()
{
    COrder o;
    o.order_code = L"125";
    o.order_no = 125;
    o.accode = L"AC01";
    o.contract = L"XAU/USD";
    o.order_type = OrderType::StopStopLoss;
    o.buy = 1;
    o.price = L"1234.50";
    o.qty = 250;
    o.order_trigger_side = L"B";
    o.order_pips = -1.0;
    o.isGTC = 1;
    o.AE = L"AE7";
    o.trailing_order_price = L"1230.00";
    o.trailing_market_move = 1.5;
    o.trailing_order_move = 0.123456789;
    o.stop_loss_price = L"1200.00";
    o.stop_trigger_side = L"O";
    o.stop_pips = 2.25;
    o.stop_earn_price = L"1300.00";
    return o;
}

// Listed in sending order, because the vectors are compared element by element. Fut_Opt and
// channel have no counterpart in sampleOrder, yet must be sent as F and 1. Numbers are cut to six
// significant digits, 0.123456789 to 0.123457, while prices held as text keep their form, such as
// 1234.50. The password shows a raw ampersand because parameters are stored unescaped.
const Params kOrderParams = {
    {"accode", "AC01"}, {"contract", "XAU/USD"}, {"OrderType", "7"}, {"Fut_Opt", "F"}, {"buy", "1"},
    {"price", "1234.50"}, {"qty", "250"}, {"order_trigger_side", "B"}, {"order_pips", "-1"}, {"isGTC", "1"},
    {"AE", "AE7"}, {"inputBy", "trader1"}, {"password", "s3cr&t"}, {"trailing_order_price", "1230.00"},
    {"trailing_market_move", "1.5"}, {"trailing_order_move", "0.123457"}, {"stop_loss_price", "1200.00"},
    {"stop_trigger_side", "O"}, {"stop_pips", "2.25"}, {"stop_earn_price", "1300.00"}, {"channel", "1"}};

// The empty values matter: login and password must be sent as empty elements, not left out.
const Params kTrio = {{"channel", "1"}, {"login", ""}, {"password", ""}};

// Appends tail to its own copy of head, so argument order is sending order: in the amend case
// Order_No comes before the order parameters.
Params with(Params head, const Params& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// method serves as the expected request name, the trace label and the element name in the expected
// envelope. call discards the typed return value, since only the request is checked.
struct MethodCase
{
    const char* method;
    std::function<void(CSoapInterface&)> call;
    Params params;
};

// A new row here also needs the count in the table test adjusted. An empty parameter list means
// that the method must send none at all, while GetWDSIP takes no arguments and still sends two
// fixed values.
std::vector<MethodCase> methodCases()
{
    return {
        {"CheckLogin", [](CSoapInterface& s) { s.CheckLogin(L"trader1", L"pw\u00e4", L"desk"); },
         {{"UserID", "trader1"}, {"pwd", "pw\xc3\xa4"}, {"ComputerName", "desk"}}},
        {"LogOut", [](CSoapInterface& s) { s.LogOut(L"trader1"); }, {{"UserID", "trader1"}}},
        {"ChangePwd", [](CSoapInterface& s) { s.ChangePwd(L"trader1", L"old", L"new"); },
         {{"UserID", "trader1"}, {"Opwd", "old"}, {"Npwd", "new"}}},
        {"GetUserType", [](CSoapInterface& s) { s.GetUserType(L"trader1"); }, {{"UserID", "trader1"}}},
        {"GetAcct", [](CSoapInterface& s) { s.GetAcct(L"trader1"); }, with({{"UserID", "trader1"}}, kTrio)},
        {"GetAllBalance", [](CSoapInterface& s) { s.GetAllBalance(L"AC01"); }, with({{"accode", "AC01"}}, kTrio)},
        {"GetDefaultContracts", [](CSoapInterface& s) { s.GetDefaultContracts(); }, {}},
        {"GetExchRate", [](CSoapInterface& s) { s.GetExchRate(); }, {}},
        {"RecoverOrders", [](CSoapInterface& s) { s.RecoverOrders(L"trader1"); },
         with({{"UserID", "trader1"}}, kTrio)},
        {"InputOrder", [](CSoapInterface& s) { s.InputOrder(sampleOrder(), L"trader1", L"s3cr&t"); }, kOrderParams},
        {"Amend_ComboOrder", [](CSoapInterface& s) { s.Amend_ComboOrder(sampleOrder(), L"trader1", L"s3cr&t"); },
         with({{"Order_No", "125"}}, kOrderParams)},
        {"WithdrawOrder", [](CSoapInterface& s) { s.WithdrawOrder(-7, L"trader1"); },
         with({{"OrderNo", "-7"}, {"withdraw_by", "trader1"}}, kTrio)},
        {"GetOpenPositions", [](CSoapInterface& s) { s.GetOpenPositions(L"AC01"); },
         with({{"accode", "AC01"}}, kTrio)},
        {"GetOpenPositions_BreakDown", [](CSoapInterface& s) { s.GetOpenPositions_BreakDown(L"AC01", L"USD/JPY"); },
         with({{"accode", "AC01"}, {"cont", "USD/JPY"}}, kTrio)},
        {"GetHeartBeat", [](CSoapInterface& s) { s.GetHeartBeat(); }, {}},
        {"Supervisor_ApproveOrder", [](CSoapInterface& s) { s.Supervisor_ApproveOrder(88, L"ok <fine>"); },
         {{"OrderNo", "88"}, {"msg", "ok <fine>"}}},
        {"Supervisor_RejectOrder", [](CSoapInterface& s) { s.Supervisor_RejectOrder(88, L"no", L"sup1"); },
         {{"OrderNo", "88"}, {"msg", "no"}, {"WithdrawBy", "sup1"}}},
        {"Supervisor_ManualApproveOrder", [](CSoapInterface& s) { s.Supervisor_ManualApproveOrder(88, 1234.567); },
         {{"OrderNo", "88"}, {"DonePrice", "1234.57"}}},
        {"Supervisor_ManualReInputOrder", [](CSoapInterface& s) { s.Supervisor_ManualReInputOrder(88); },
         {{"OrderNo", "88"}}},
        {"GetSS2_OrderConfirmKey", [](CSoapInterface& s) { s.GetSS2_OrderConfirmKey(L"trader1"); },
         with({{"UserID", "trader1"}}, kTrio)},
        {"GetChartData", [](CSoapInterface& s) { s.GetChartData(500, L"EUR/USD", 17, 2); },
         with({{"row", "500"}, {"curr", "EUR/USD"}, {"LastID", "17"}, {"ChartType", "2"}}, kTrio)},
        {"GetChartDataByInterval",
         [](CSoapInterface& s) { s.GetChartDataByInterval(L"2012-03-01 00:00", L"2012-03-02 09:05", L"XAG/USD", 9); },
         with({{"DateFrom", "2012-03-01 00:00"}, {"DateTo", "2012-03-02 09:05"}, {"curr", "XAG/USD"},
               {"ChartType", "9"}},
              kTrio)},
        {"GetMarginReq_PerContract", [](CSoapInterface& s) { s.GetMarginReq_PerContract(); }, {}},
        {"GetWDSIP", [](CSoapInterface& s) { s.GetWDSIP(); }, {{"Source", "VUKA"}, {"Location", "I"}}},
    };
}

// Looks at each input character once, so the ampersand of an entity it has just written is not
// escaped again.
std::string escaped(const std::string& value)
{
    std::string out;
    for (char c : value) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

TEST(SoapInterfaceTest, EveryWebMethodBuildsItsEnvelope)
{
    const auto cases = methodCases();
    // Stops the test when a row was added or dropped without changing this number.
    ASSERT_EQ(cases.size(), 24u);
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.method);
        // A new object for each row keeps its requests apart, so the count of one below also
        // proves that the method invoked the service exactly once.
        RecordingSoap soap;
        c.call(soap);
        ASSERT_EQ(soap.requests.size(), 1u);
        const CSoapRequest& request = soap.requests[0];
        EXPECT_EQ(request.method(), c.method);
        EXPECT_EQ(request.serviceNamespace(), "http://broker.test/Kendrove/");
        EXPECT_EQ(request.parameters(), c.params);

        std::string lines;
        for (const auto& [name, value] : c.params)
            lines += "<" + name + ">" + escaped(value) + "</" + name + ">\r\n";
        const std::string envelope = soap.BuildEnvelope(request);
        const std::string methodBlock = std::string("<") + c.method + " xmlns=\"http://broker.test/Kendrove/\">\r\n" +
                                        lines + "</" + c.method + ">\r\n</soap:Body>\r\n</soap:Envelope>\r\n";
        // Without this check a short envelope would make the unsigned subtraction below wrap
        // round, and substr would throw std::out_of_range.
        ASSERT_GE(envelope.size(), methodBlock.size());
        // Only the tail is compared, from the method's opening tag to the end of the envelope; the
        // XML declaration and namespaces ahead of it are left out.
        EXPECT_EQ(envelope.substr(envelope.size() - methodBlock.size()), methodBlock);
    }
}

TEST(SoapInterfaceTest, AmendSendsZeroForANonNumericOrderCode)
{
    RecordingSoap soap;
    COrder order = sampleOrder();
    order.order_code = L"abc";
    soap.Amend_ComboOrder(order, L"u", L"p");
    ASSERT_EQ(soap.requests.size(), 1u);
    EXPECT_EQ(soap.requests[0].parameters()[0], (std::pair<std::string, std::string>{"Order_No", "0"}));
}

// The leading number counts and the rest is ignored: two blanks and -5x give -5, text without a
// number gives 0, and 99999999999 is held at 2147483647 instead of wrapping. A result of 0 can
// therefore mean a zero reply or an unreadable one.
TEST(SoapInterfaceTest, IntegerReplies)
{
    const std::pair<std::wstring, int> cases[] = {
        {L"0", 0}, {L"37", 37}, {L"", 0}, {L"  -5x", -5}, {L"abc", 0}, {L"99999999999", 2147483647}};
    for (const auto& [reply, expected] : cases) {
        RecordingSoap soap;
        soap.reply = reply;
        EXPECT_EQ(soap.WithdrawOrder(1, L"u"), expected);
        EXPECT_EQ(soap.InputOrder(COrder(), L"u", L"p"), expected);
        EXPECT_EQ(soap.Amend_ComboOrder(COrder(), L"u", L"p"), expected);
    }
}

// The comparison is exact and case-sensitive, and the reply is not trimmed: True with a blank
// behind it already counts as false.
TEST(SoapInterfaceTest, SupervisorRepliesAreTrueOnlyForTrue)
{
    const std::pair<std::wstring, bool> cases[] = {
        {L"True", true}, {L"true", false}, {L"False", false}, {L"", false}, {L"True ", false}};
    for (const auto& [reply, expected] : cases) {
        RecordingSoap soap;
        soap.reply = reply;
        EXPECT_EQ(soap.Supervisor_ApproveOrder(1, L""), expected);
        EXPECT_EQ(soap.Supervisor_RejectOrder(1, L"", L""), expected);
        EXPECT_EQ(soap.Supervisor_ManualApproveOrder(1, 1.0), expected);
        EXPECT_EQ(soap.Supervisor_ManualReInputOrder(1), expected);
    }
}

// The first login is answered with F, yet its credentials are kept and sent again. ReLogin turns
// the reply P into 1 and X into 0, and leaves the URL as it was.
TEST(SoapInterfaceTest, ReLoginRepeatsTheLastCheckLogin)
{
    RecordingSoap soap;
    soap.SetUrl(L"https://127.0.0.1:1/Kendrove/Halvo.asmx");
    soap.reply = L"F";
    soap.CheckLogin(L"trader1", L"pw", L"desk");
    soap.reply = L"P";
    EXPECT_EQ(soap.ReLogin(), 1);
    ASSERT_EQ(soap.requests.size(), 2u);
    EXPECT_EQ(soap.requests[1].method(), "CheckLogin");
    EXPECT_EQ(soap.requests[1].parameters(), soap.requests[0].parameters());
    EXPECT_EQ(soap.GetUrl(), L"https://127.0.0.1:1/Kendrove/Halvo.asmx");
    soap.reply = L"X";
    EXPECT_EQ(soap.ReLogin(), 0);
}

// With nothing remembered, ReLogin still sends one request, and the empty reply counts as a failed
// login.
TEST(SoapInterfaceTest, ReLoginBeforeAnyLoginSendsEmptyCredentials)
{
    RecordingSoap soap;
    EXPECT_EQ(soap.ReLogin(), 0);
    ASSERT_EQ(soap.requests.size(), 1u);
    EXPECT_EQ(soap.requests[0].parameters(), (Params{{"UserID", ""}, {"pwd", ""}, {"ComputerName", ""}}));
}

// A call that cannot be made yields an empty text instead of an exception, and the usual
// conversions then turn it into 0 or false.
TEST(SoapInterfaceTest, InvokeWithoutEndpointFailsWithEmptyText)
{
    CSoapInterface soap;
    EXPECT_EQ(soap.GetHeartBeat(), L"");
    EXPECT_EQ(soap.WithdrawOrder(1, L"u"), 0);
    EXPECT_FALSE(soap.Supervisor_ApproveOrder(1, L""));
}
