/*
 * Turns a SOAP 1.1 request into a call on the State and its result back into an envelope.
 * parseSoapRequest() takes the method, its namespace and its parameters out of the XML; call()
 * checks them, finds the handler in methodTable() and runs it; responseEnvelope() or
 * faultEnvelope() then wraps the outcome as XML. Handlers read their parameters by name, so the
 * order of the elements in a request does not matter. A request that is refused on the way never
 * reaches the State.
 */
#include "brokersim/SoapService.h"

#include "brokersim/BrokerText.h"

#include "platform/base/Numbers.h"

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <map>

namespace brokersim {
namespace {

// "soap:Body" gives "Body", and a name without a prefix comes back whole. The result points into
// the text passed in, so it must not outlive it.
std::string_view localName(std::string_view name)
{
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The namespace URI bound to the element's prefix, looked up through its ancestors.
std::string namespaceOf(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    const std::string attr = colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    // Starts at the element itself and climbs, so the nearest declaration wins. A prefix that is
    // declared nowhere gives an empty string.
    for (auto n = node; n; n = n.parent())
        if (auto a = n.attribute(attr.c_str()))
            return a.value();
    return {};
}

// Ignores the prefix, since clients choose their own, and takes the first match. Without one it
// returns an empty node, which tests as false.
pugi::xml_node childByLocalName(const pugi::xml_node& parent, std::string_view local)
{
    for (auto child : parent.children())
        if (child.type() == pugi::node_element && localName(child.name()) == local)
            return child;
    return {};
}

// Joins the text and CDATA pieces directly inside the element, since one value may be split over
// several. Text inside nested elements is left out.
std::string textOf(const pugi::xml_node& node)
{
    std::string text;
    for (auto child : node.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
    return text;
}

const std::string kEnvelopeOpen =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>";
const std::string kEnvelopeClose = "</soap:Body></soap:Envelope>";

// Parameters of one request, read by name as the service description types them.
class Params
{
public:
    // Keeps a reference only, so the request must outlive this object; call() makes one just for
    // the length of a handler's run.
    explicit Params(const ParsedRequest& request) : m_request(request) {}
    // The first parameter with exactly this name wins, and a missing one reads as an empty string,
    // so a handler cannot tell it from one sent empty.
    std::string text(const char* name) const
    {
        for (const auto& [n, v] : m_request.params)
            if (n == name)
                return v;
        return {};
    }
    long long integer(const char* name) const { return platform::parseLeadingInt(text(name)); }
    int int32(const char* name) const { return static_cast<int>(integer(name)); }
    double number(const char* name) const { return platform::parseLeadingDouble(text(name)); }

    // Shared by InputOrder and Amend_ComboOrder. Prices stay as the text that was sent, while the
    // quantity, the pips and the flags become numbers here.
    OrderInput orderInput() const
    {
        OrderInput in;
        in.accode = text("accode");
        in.contract = text("contract");
        in.orderType = int32("OrderType");
        in.fut_opt = text("Fut_Opt");
        in.buy = int32("buy");
        in.price = text("price");
        in.qty = integer("qty");
        in.order_trigger_side = text("order_trigger_side");
        in.order_pips = number("order_pips");
        in.isGTC = int32("isGTC");
        in.AE = text("AE");
        in.inputBy = text("inputBy");
        in.password = text("password");
        in.trailing_order_price = text("trailing_order_price");
        in.trailing_market_move = number("trailing_market_move");
        in.trailing_order_move = number("trailing_order_move");
        in.stop_loss_price = text("stop_loss_price");
        in.stop_trigger_side = text("stop_trigger_side");
        in.stop_pips = number("stop_pips");
        in.stop_earn_price = text("stop_earn_price");
        in.channel = int32("channel");
        return in;
    }

private:
    const ParsedRequest& m_request;
};

using Handler = std::function<std::string(State&, const Params&)>;

// Built once, on first use, and searched by exact name. The parameter names are those on the wire
// and differ between methods: Amend_ComboOrder reads Order_No where others read OrderNo, so they
// cannot be made uniform here without breaking clients.
const std::vector<std::pair<std::string, Handler>>& methodTable()
{
    static const std::vector<std::pair<std::string, Handler>> table = {
        {"CheckLogin", [](State& s, const Params& p) { return s.checkLogin(p.text("UserID"), p.text("pwd"), p.text("ComputerName")); }},
        {"LogOut", [](State& s, const Params& p) { return s.logOut(p.text("UserID")); }},
        {"ChangePwd", [](State& s, const Params& p) { return s.changePwd(p.text("UserID"), p.text("Opwd"), p.text("Npwd")); }},
        {"GetUserType", [](State& s, const Params& p) { return s.getUserType(p.text("UserID")); }},
        {"GetAcct", [](State& s, const Params& p) { return s.getAcct(p.text("UserID")); }},
        {"GetAllBalance", [](State& s, const Params& p) { return s.getAllBalance(p.text("accode")); }},
        {"GetDefaultContracts", [](State& s, const Params&) { return s.getDefaultContracts(); }},
        {"GetExchRate", [](State& s, const Params&) { return s.getExchRate(); }},
        {"RecoverOrders", [](State& s, const Params& p) { return s.recoverOrders(p.text("UserID")); }},
        {"InputOrder", [](State& s, const Params& p) { return s.inputOrder(p.orderInput()); }},
        {"Amend_ComboOrder", [](State& s, const Params& p) { return s.amendComboOrder(p.integer("Order_No"), p.orderInput()); }},
        {"WithdrawOrder", [](State& s, const Params& p) { return s.withdrawOrder(p.integer("OrderNo"), p.text("withdraw_by")); }},
        {"GetOpenPositions", [](State& s, const Params& p) { return s.getOpenPositions(p.text("accode")); }},
        {"GetOpenPositions_BreakDown", [](State& s, const Params& p) { return s.getOpenPositionsBreakDown(p.text("accode"), p.text("cont")); }},
        {"GetHeartBeat", [](State& s, const Params&) { return s.getHeartBeat(); }},
        {"Supervisor_ApproveOrder", [](State& s, const Params& p) { return s.supervisorApproveOrder(p.integer("OrderNo"), p.text("msg")); }},
        {"Supervisor_RejectOrder", [](State& s, const Params& p) { return s.supervisorRejectOrder(p.integer("OrderNo"), p.text("msg"), p.text("WithdrawBy")); }},
        {"Supervisor_ManualApproveOrder", [](State& s, const Params& p) { return s.supervisorManualApproveOrder(p.integer("OrderNo"), p.number("DonePrice")); }},
        {"Supervisor_ManualReInputOrder", [](State& s, const Params& p) { return s.supervisorManualReInputOrder(p.integer("OrderNo")); }},
        {"GetSS2_OrderConfirmKey", [](State& s, const Params& p) { return s.getOrderConfirmKey(p.text("UserID")); }},
        {"GetChartData", [](State& s, const Params& p) { return s.getChartData(p.int32("row"), p.text("curr"), p.int32("LastID"), p.int32("ChartType")); }},
        {"GetChartDataByInterval", [](State& s, const Params& p) { return s.getChartDataByInterval(p.text("DateFrom"), p.text("DateTo"), p.text("curr"), p.int32("ChartType")); }},
        {"GetMarginReq_PerContract", [](State& s, const Params&) { return s.getMarginReqPerContract(); }},
        {"GetWDSIP", [](State& s, const Params& p) { return s.getWdsIp(p.text("Source"), p.text("Location")); }},
    };
    return table;
}

} // namespace

// Reports problems through `error` with `ok` left unset, and call() turns that text into a client
// fault. The parameters keep their order in the document, repeated ones included.
ParsedRequest parseSoapRequest(std::string_view body)
{
    ParsedRequest out;
    pugi::xml_document doc;
    // The extra flag keeps text of blanks alone when it is an element's only content, so a value
    // of one space is not lost. Indentation between elements is still dropped.
    const auto result = doc.load_buffer(body.data(), body.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
    if (!result) {
        out.error = std::string("The request is not well-formed XML: ") + result.description();
        return out;
    }
    const auto envelope = childByLocalName(doc, "Envelope");
    if (!envelope) {
        out.error = "The request has no SOAP Envelope.";
        return out;
    }
    // Compares the namespace and not the prefix, so any prefix will do, but a SOAP 1.2 envelope is
    // refused.
    if (namespaceOf(envelope) != kSoapEnvelopeNs) {
        out.error = "The Envelope is not in the SOAP 1.1 namespace.";
        return out;
    }
    // A missing Body gives an empty node without children, so it ends in the same error as a Body
    // with no method. Of several elements in the Body, the first is the method.
    const auto bodyNode = childByLocalName(envelope, "Body");
    pugi::xml_node method;
    for (auto child : bodyNode.children())
        if (child.type() == pugi::node_element) {
            method = child;
            break;
        }
    if (!method) {
        out.error = "The request has no method element in its SOAP Body.";
        return out;
    }
    out.method = std::string(localName(method.name()));
    out.namespaceUri = namespaceOf(method);
    for (auto child : method.children())
        if (child.type() == pugi::node_element)
            out.params.emplace_back(std::string(localName(child.name())), textOf(child));
    out.ok = true;
    return out;
}

// The namespace must bring its own final separator, because call() joins it directly to the method
// name: "urn:x/" and "GetAcct" make the action "urn:x/GetAcct".
SoapService::SoapService(State& state, std::string serviceNamespace)
    : m_state(state), m_namespace(std::move(serviceNamespace))
{
}

// Taken from the table, so the list follows it when a method is added or removed.
const std::vector<std::string>& SoapService::methodNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& entry : methodTable())
            n.push_back(entry.first);
        return n;
    }();
    return names;
}

// Checks in turn that the request was parsed, that the action fits the method, that the method is
// known and that its namespace is right. The handler runs only after all four, and each refusal is
// a soap:Client fault.
SoapService::Outcome SoapService::call(const ParsedRequest& request, const std::string& soapAction)
{
    Outcome out;
    const auto fault = [&](const char* code, std::string text) {
        out.fault = true;
        out.faultCode = code;
        out.faultString = std::move(text);
        return out;
    };
    if (!request.ok)
        return fault("soap:Client", request.error);
    std::string action = soapAction;
    // Clients usually send the action in quotes, so one pair is taken off. The size check keeps a
    // lone quote from counting as both the opening and the closing one.
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
        action = action.substr(1, action.size() - 2);
    if (action != m_namespace + request.method)
        return fault("soap:Client", "Server did not recognize the value of HTTP Header SOAPAction: " + soapAction + ".");
    for (const auto& [name, handler] : methodTable()) {
        if (name != request.method)
            continue;
        // Tested only for a known method, so a wrong name is reported as unknown whatever its
        // namespace.
        if (request.namespaceUri != m_namespace)
            return fault("soap:Client", "The method element " + request.method + " is not in the namespace " + m_namespace + ".");
        // The result is still plain text here; responseEnvelope() escapes it.
        out.result = handler(m_state, Params(request));
        return out;
    }
    return fault("soap:Client", "Unknown web method " + request.method + ".");
}

std::string SoapService::responseEnvelope(const std::string& method, const std::string& result,
                                          const ReplyOptions& options) const
{
    std::string head = kEnvelopeOpen + "<" + method + "Response xmlns=\"" + xmlEscape(m_namespace) + "\">";
    std::string resultPart;
    const std::string tag = method + "Result";
    switch (options.shape) {
    case ResultShape::Normal:
        // An empty result becomes a single self-closing element, not an opening and closing pair.
        resultPart = result.empty() ? "<" + tag + " />" : "<" + tag + ">" + xmlEscape(result) + "</" + tag + ">";
        break;
    // Leaves out the closing tag while the tail still follows, so the reply is no longer
    // well-formed XML.
    case ResultShape::Unclosed:
        resultPart = "<" + tag + ">" + xmlEscape(result);
        break;
    // Drops the result even when there is one.
    case ResultShape::SelfClosing:
        resultPart = "<" + tag + " />";
        break;
    }
    std::string tail = "</" + method + "Response>" + kEnvelopeClose;
    const std::size_t plain = head.size() + resultPart.size() + tail.size();
    if (options.padTo > plain) {
        // The comment marks take 7 characters themselves: to bring 400 up to 1000, 593 are filled
        // in. When fewer than 7 are missing, an empty comment is added and the reply ends slightly
        // above the wanted size.
        const std::size_t fill = std::max<std::size_t>(options.padTo - plain, 7) - 7; // "<!--" + "-->"
        head += "<!--" + std::string(fill, 'x') + "-->";
    }
    return head + resultPart + tail;
}

// The text is escaped because it can repeat what the client sent, such as its SOAPAction header.
std::string SoapService::faultEnvelope(const std::string& code, const std::string& text)
{
    return kEnvelopeOpen + "<soap:Fault><faultcode>" + xmlEscape(code) + "</faultcode><faultstring>" + xmlEscape(text)
        + "</faultstring><detail /></soap:Fault>" + kEnvelopeClose;
}

} // namespace brokersim
