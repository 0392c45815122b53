/*
 * Pins the exact text that CSoap produces and accepts. The outgoing tests fill a CSoapRequest, let
 * BuildEnvelope serialize it and compare whole strings, so a change in spacing, line ends or
 * parameter order fails them. The incoming tests run tables of replies and escaped texts through
 * ExtractResult and DecodeXmlEntities, with no connection involved.
 */
#include "core/Soap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kNs = "http://broker.test/Kendrove/";

// The blanks before some line ends and the doubled blanks between attributes are part of the
// expected bytes; tidying them here breaks the envelope comparisons.
std::string envelopeHead()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?> \r\n"
           "<soap:Envelope  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" > \r\n"
           "<soap:Body>\r\n";
}

std::string envelopeTail() { return "</soap:Body>\r\n</soap:Envelope>\r\n"; }

} // namespace

// The password's U+00E4 becomes the two bytes C3 A4 and U+4E2D the three bytes E4 B8 AD, so its
// five characters take eight bytes in the envelope.
TEST(SoapEnvelopeTest, CheckLoginGoldenBytesWithUtf8Password)
{
    CSoap soap;
    CSoapRequest request("CheckLogin", kNs);
    request.AddParameter("UserID", std::wstring(L"trader1"));
    request.AddParameter("pwd", std::wstring(L"p\u00e4ss\u4e2d"));
    request.AddParameter("ComputerName", std::wstring(L"desk"));
    const std::string envelope = soap.BuildEnvelope(request);
    const std::string expected = envelopeHead() +
        "<CheckLogin xmlns=\"http://broker.test/Kendrove/\">\r\n"
        "<UserID>trader1</UserID>\r\n"
        "<pwd>p\xc3\xa4ss\xe4\xb8\xad</pwd>\r\n"
        "<ComputerName>desk</ComputerName>\r\n"
        "</CheckLogin>\r\n" + envelopeTail();
    EXPECT_EQ(envelope, expected);

    const std::wstring headers = CSoap::BuildHeaders(request, envelope.size());
    // The length counts encoded bytes, not characters: counting the password's five characters
    // instead of its eight bytes would announce three too few.
    const std::wstring expectedHeaders = L"Content-Type: text/xml; charset=utf-8\r\n"
                                         L"Content-Length: " + std::to_wstring(expected.size()) + L"\r\n"
                                         L"SOAPAction: \"http://broker.test/Kendrove/CheckLogin\"\r\n"
                                         L"Connection: Keep-Alive\r\n";
    EXPECT_EQ(headers, expectedHeaders);
}

TEST(SoapEnvelopeTest, MethodWithoutParametersHasStartAndEndTagOnConsecutiveLines)
{
    CSoap soap;
    CSoapRequest request("GetHeartBeat", kNs);
    EXPECT_EQ(soap.BuildEnvelope(request),
              envelopeHead() + "<GetHeartBeat xmlns=\"http://broker.test/Kendrove/\">\r\n</GetHeartBeat>\r\n" +
                  envelopeTail());
}

// Quotes need no escape because the values stand in element content; they would matter only inside
// an attribute value.
TEST(SoapEnvelopeTest, ValuesEscapeAmpersandAndAngleBracketsOnly)
{
    CSoap soap;
    CSoapRequest request("Supervisor_ApproveOrder", kNs);
    request.AddParameter("OrderNo", std::int32_t{-42});
    request.AddParameter("msg", std::wstring(L"a&b <c> \"d\" 'e'"));
    EXPECT_EQ(soap.BuildEnvelope(request),
              envelopeHead() + "<Supervisor_ApproveOrder xmlns=\"http://broker.test/Kendrove/\">\r\n"
                               "<OrderNo>-42</OrderNo>\r\n"
                               "<msg>a&amp;b &lt;c&gt; \"d\" 'e'</msg>\r\n"
                               "</Supervisor_ApproveOrder>\r\n" +
                  envelopeTail());
}

TEST(SoapRequestTest, ParameterTypesFormatIndependentOfLocale)
{
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a decimal comma must not leak into the wire
    CSoapRequest request("M", kNs);
    request.AddParameter("d1", 1.23456);
    // Six significant digits are kept, so 1234.567 becomes 1234.57 while 1.23456 passes unchanged.
    // Trailing zeros and a bare decimal point go as well, which turns -1.0 into -1.
    request.AddParameter("d2", 1234.567);
    request.AddParameter("d3", -1.0);
    request.AddParameter("d4", 0.0);
    request.AddParameter("d5", 0.5);
    request.AddParameter("i", std::int32_t{-2147483647 - 1});
    request.AddParameter("s", std::int16_t{1});
    request.AddParameter("t", std::wstring(L"\u00e9"));
    // Restored before the comparison, so that tests running later in the same process do not
    // inherit the German locale.
    std::setlocale(LC_ALL, "C");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"d1", "1.23456"}, {"d2", "1234.57"}, {"d3", "-1"}, {"d4", "0"}, {"d5", "0.5"},
        {"i", "-2147483648"}, {"s", "1"}, {"t", "\xc3\xa9"}};
    EXPECT_EQ(request.parameters(), expected);
}

struct ExtractCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::wstring reply;
    std::wstring expected;
};

class ExtractResultTest : public ::testing::TestWithParam<ExtractCase>
{
};

// Only the bare method name is passed in; the names of the response and result elements to look
// for follow from it.
TEST_P(ExtractResultTest, FindsTheMethodsResult)
{
    EXPECT_EQ(CSoap::ExtractResult(GetParam().reply, "CheckLogin"), GetParam().expected);
}

namespace {

std::wstring reply(const std::wstring& inner)
{
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"x\"><soap:Body>"
           L"<CheckLoginResponse xmlns=\"ns\">" + inner + L"</CheckLoginResponse></soap:Body></soap:Envelope>";
}

} // namespace

// The lookup goes by nesting: envelope, body, the method's response, then its result. That is why
// noBody, noEnvelope and otherMethod give an empty text although a CheckLoginResult is present. A
// result that is never closed runs to the end of the reply, and a closing tag ahead of the opening
// one is passed over. Separators such as ~:~ and line breaks come through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ExtractResultTest,
    ::testing::Values(
        ExtractCase{"plain", reply(L"<CheckLoginResult>P</CheckLoginResult>"), L"P"},
        ExtractCase{"selfClosing", reply(L"<CheckLoginResult />"), L""},
        ExtractCase{"emptyElement", reply(L"<CheckLoginResult></CheckLoginResult>"), L""},
        ExtractCase{"neverClosed", L"<soap:Envelope><soap:Body><CheckLoginResponse><CheckLoginResult>abc</x>",
                    L"abc</x>"},
        ExtractCase{"noBody", L"<soap:Envelope><CheckLoginResponse><CheckLoginResult>P</CheckLoginResult>"
                              L"</CheckLoginResponse></soap:Envelope>", L""},
        ExtractCase{"noEnvelope", L"<Envelope><soap:Body><CheckLoginResponse><CheckLoginResult>P"
                                  L"</CheckLoginResult></CheckLoginResponse></soap:Body></Envelope>", L""},
        ExtractCase{"otherMethod", L"<soap:Envelope><soap:Body><LogOutResponse><CheckLoginResult>P"
                                   L"</CheckLoginResult></LogOutResponse></soap:Body></soap:Envelope>", L""},
        ExtractCase{"fault", L"<soap:Envelope><soap:Body><soap:Fault><faultstring>Server was unable"
                             L"</faultstring></soap:Fault></soap:Body></soap:Envelope>", L""},
        ExtractCase{"empty", L"", L""},
        ExtractCase{"strayCloseFirst", reply(L"</CheckLoginResult>x<CheckLoginResult>P</CheckLoginResult>"), L"P"},
        ExtractCase{"entities", reply(L"<CheckLoginResult>a~:~R&amp;D &lt;1&gt; &quot;q&quot; &apos;s&apos; "
                                      L"&#20013;&#x6587;</CheckLoginResult>"),
                    L"a~:~R&D <1> \"q\" 's' \u4e2d\u6587"},
        ExtractCase{"multiline", reply(L"<CheckLoginResult>1~:~\r\n2~:~</CheckLoginResult>"), L"1~:~\r\n2~:~"}),
    [](const ::testing::TestParamInfo<ExtractCase>& p) { return std::string(p.param.name); });

struct EntityCase
{
    std::wstring text;
    std::wstring expected;
};

class DecodeEntitiesTest : public ::testing::TestWithParam<EntityCase>
{
};

TEST_P(DecodeEntitiesTest, DecodesKnownReferencesAndKeepsTheRest)
{
    EXPECT_EQ(CSoap::DecodeXmlEntities(GetParam().text), GetParam().expected);
}

// Numeric references that name no valid character stay as written: zero, the surrogate D800, hex
// 110000, which is one past the last code point, and one without digits. Unknown names, a lone
// ampersand and amp without its semicolon stay too. Decimal 65 and hex 42 and 43 give A, B and C,
// and the hex marker may be x or X.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeEntitiesTest,
    ::testing::Values(EntityCase{L"no ampersand ~%~", L"no ampersand ~%~"},
                      EntityCase{L"&amp;lt;", L"&lt;"},                  // decoded once
                      EntityCase{L"&nbsp; &unknown;", L"&nbsp; &unknown;"},
                      EntityCase{L"a & b", L"a & b"},
                      EntityCase{L"&#0; &#xD800; &#x110000; &#;", L"&#0; &#xD800; &#x110000; &#;"},
                      EntityCase{L"&#65;&#x42;&#X43;", L"ABC"},
                      EntityCase{L"trailing &", L"trailing &"},
                      EntityCase{L"&amp", L"&amp"}));
