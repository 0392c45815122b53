/*
 * Tests the SOAP layer without any network: parseSoapRequest turns text into a method, namespace
 * and parameters, and SoapService runs the parsed call and writes the reply envelopes. The parse
 * tests feed it good and bad bodies. The SoapCall fixture joins a default State to a service, and
 * its tests pass a parsed request with an action string to call, or ask for reply text directly.
 * Replies are checked both as raw text and through an XML parser, since a client may read them
 * either way.
 */
#include "brokersim/SoapService.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace brokersim {
namespace {

// The trailing slash matters, because the expected action is this string with the method name
// appended directly.
const std::string kNs = "http://127.0.0.1/Kendrove/";

// Uses the prefix "s" where the service itself writes "soap", so parsing must go by namespace and
// not by prefix. The inner text is inserted unescaped.
std::string envelope(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<s:Body>" + inner + "</s:Body></s:Envelope>";
}

TEST(SoapParse, ReadsMethodAndParametersByLocalNameInOrder)
{
    // Mixes prefixed and unprefixed parameters to show that only local names count. The
    // self-closed login and the empty password pair must both give an empty value and keep their
    // place in the list.
    const auto req = parseSoapRequest(envelope(
        "<m:WithdrawOrder xmlns:m=\"" + kNs + "\"><m:OrderNo>42</m:OrderNo><withdraw_by>a &amp; b &lt;c&gt;</withdraw_by>"
        "<channel>1</channel><login/><password></password></m:WithdrawOrder>"));
    ASSERT_TRUE(req.ok) << req.error;
    EXPECT_EQ(req.method, "WithdrawOrder");
    EXPECT_EQ(req.namespaceUri, kNs);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"OrderNo", "42"}, {"withdraw_by", "a & b <c>"}, {"channel", "1"}, {"login", ""}, {"password", ""}};
    EXPECT_EQ(req.params, expected);
}

TEST(SoapParse, KeepsABlankValue)
{
    // pugixml drops text made only of white space by default, which would turn this value into an
    // empty one.
    const auto req = parseSoapRequest(envelope("<GetAcct xmlns=\"" + kNs + "\"><UserID> </UserID></GetAcct>"));
    ASSERT_TRUE(req.ok);
    EXPECT_EQ(req.params.at(0).second, " ");
}

TEST(SoapParse, RejectsWhatIsNotARequest)
{
    // Besides broken XML, this covers envelopes with no namespace, one with the SOAP 1.2 namespace
    // and one whose body holds no method.
    const char* bodies[] = {
        "",
        "not xml",
        "<a><b></a>",
        "<Envelope><Body><X/></Body></Envelope>",                                              // no SOAP namespace
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><X/></soap:Body></soap:Envelope>",
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/></soap:Envelope>",
    };
    for (const char* body : bodies) {
        const auto req = parseSoapRequest(body);
        EXPECT_FALSE(req.ok) << body;
        EXPECT_FALSE(req.error.empty());
    }
}

class SoapCall : public ::testing::Test
{
protected:
    // Members are built in the order of declaration, so the state has to stand before the service
    // that is constructed with it.
    State state;
    SoapService service{state, kNs};
};

TEST_F(SoapCall, ChecksSoapActionAndNamespace)
{
    const auto req = parseSoapRequest(envelope("<GetHeartBeat xmlns=\"" + kNs + "\" />"));
    struct Case { std::string action; bool fault; };
    // The action may come with or without quotes, but must be the namespace plus the very method
    // in the body. Another method, another namespace or an empty action gives a client fault.
    const Case cases[] = {
        {"\"" + kNs + "GetHeartBeat\"", false},
        {kNs + "GetHeartBeat", false},
        {"\"" + kNs + "CheckLogin\"", true},
        {"\"http://other/GetHeartBeat\"", true},
        {"", true},
    };
    for (const auto& c : cases) {
        const auto out = service.call(req, c.action);
        EXPECT_EQ(out.fault, c.fault) << c.action;
        if (!c.fault)
            EXPECT_EQ(out.result, "T");
        else
            EXPECT_EQ(out.faultCode, "soap:Client");
    }
    // Here the action is right and the body's namespace is wrong. In the next case both agree, but
    // the method does not exist.
    const auto otherNs = parseSoapRequest(envelope("<GetHeartBeat xmlns=\"http://other/\" />"));
    EXPECT_TRUE(service.call(otherNs, kNs + "GetHeartBeat").fault);
    const auto unknown = parseSoapRequest(envelope("<Nope xmlns=\"" + kNs + "\" />"));
    EXPECT_TRUE(service.call(unknown, kNs + "Nope").fault);
}

TEST_F(SoapCall, KnowsTheTwentyFourMethods)
{
    EXPECT_EQ(SoapService::methodNames().size(), 24u);
}

TEST_F(SoapCall, ReplyShapes)
{
    const std::string tag = "GetHeartBeatResult";
    const auto normal = service.responseEnvelope("GetHeartBeat", "a&b<c>");
    EXPECT_NE(normal.find("<soap:Envelope "), std::string::npos);
    EXPECT_NE(normal.find("<soap:Body><GetHeartBeatResponse xmlns=\"" + kNs + "\">"), std::string::npos);
    EXPECT_NE(normal.find("<" + tag + ">a&amp;b&lt;c&gt;</" + tag + ">"), std::string::npos);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(normal.c_str()));
    EXPECT_STREQ(doc.first_element_by_path("soap:Envelope/soap:Body/GetHeartBeatResponse/GetHeartBeatResult")
                     .child_value(),
                 "a&b<c>");

    // An empty result is written self-closed, so a client that searches for the plain opening tag
    // finds no result at all, not an empty one.
    EXPECT_NE(service.responseEnvelope("GetHeartBeat", "").find("<" + tag + " />"), std::string::npos);
    const auto unclosed = service.responseEnvelope("GetHeartBeat", "T", {ResultShape::Unclosed, 0});
    EXPECT_NE(unclosed.find("<" + tag + ">T</GetHeartBeatResponse>"), std::string::npos);
    const auto selfClosing = service.responseEnvelope("GetHeartBeat", "T", {ResultShape::SelfClosing, 0});
    EXPECT_NE(selfClosing.find("<" + tag + " />"), std::string::npos);
    // The self-closing shape drops the value: the "T" passed in must not appear between tags.
    EXPECT_EQ(selfClosing.find(">T<"), std::string::npos);

    // The second number is a minimum size for the whole envelope, reached with an XML comment as
    // filler.
    const auto big = service.responseEnvelope("GetHeartBeat", "T", {ResultShape::Normal, 30001});
    EXPECT_GE(big.size(), 30001u);
    // The filler must come before the result. A missing comment fails too, because find then
    // returns the largest possible value.
    EXPECT_LT(big.find("<!--"), big.find("<" + tag + ">T</" + tag + ">"));
    // Loading replaces the document parsed above, and shows that the filler leaves well-formed
    // XML.
    ASSERT_TRUE(doc.load_string(big.c_str()));
}

TEST_F(SoapCall, FaultEnvelope)
{
    // The message holds markup characters, so it only comes back unchanged from the parser if the
    // envelope escaped it.
    const auto fault = SoapService::faultEnvelope("soap:Server", "boom & <bust>");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(fault.c_str()));
    const auto node = doc.first_element_by_path("soap:Envelope/soap:Body/soap:Fault");
    EXPECT_STREQ(node.child_value("faultcode"), "soap:Server");
    EXPECT_STREQ(node.child_value("faultstring"), "boom & <bust>");
}

} // namespace
} // namespace brokersim
