/*
 * Carries out SOAP calls over HTTP: a request object collects a method name and text parameters,
 * and Invoke turns it into an envelope and headers, sends it and cuts the result text out of the
 * reply. Parameter values are escaped on the way out and references are decoded on the way in. One
 * recursive lock covers the client, the URL and the state of the last call, so calls on one object
 * run one after another. SetUrl must come before the first Invoke, which otherwise returns an
 * empty text.
 */
#include "core/Soap.h"

#include "core/WinHttpClient.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

namespace {

// Quotes pass through unchanged, so the output fits element text but not attribute values.
void appendEscaped(std::string& out, std::string_view value)
{
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

// Zero, values above the Unicode range and the surrogate range are refused. Refusing zero also
// keeps it free as the "unknown" answer of referencedChar.
bool validCodePoint(unsigned long cp)
{
    return cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// The character that the reference between '&' and ';' stands for; 0 when unknown.
wchar_t referencedChar(std::wstring_view name)
{
    if (name == L"amp")
        return L'&';
    if (name == L"lt")
        return L'<';
    if (name == L"gt")
        return L'>';
    if (name == L"quot")
        return L'"';
    if (name == L"apos")
        return L'\'';
    if (name.size() < 2 || name[0] != L'#')
        return 0;
    const bool hex = name[1] == L'x' || name[1] == L'X';
    std::wstring_view digits = name.substr(hex ? 2 : 1);
    // Eight digits at most keep the sum below within 32 bits: the largest, FFFFFFFF, just fits. An
    // empty digit part, as in "#x", is unknown.
    if (digits.empty() || digits.size() > 8)
        return 0;
    unsigned long cp = 0;
    for (wchar_t c : digits) {
        int d;
        if (c >= L'0' && c <= L'9')
            d = c - L'0';
        else if (hex && c >= L'a' && c <= L'f')
            d = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F')
            d = c - L'A' + 10;
        else
            return 0;
        // "#x41" gives 4 * 16 + 1 = 65 and "#65" gives 6 * 10 + 5 = 65, both the letter A.
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    return validCodePoint(cp) ? static_cast<wchar_t>(cp) : 0;
}

// Decodes the references of the text where it stands: a reference is never shorter
// than the character it stands for.
void decodeEntitiesInPlace(std::wstring& text)
{
    std::size_t amp = text.find(L'&');
    if (amp == std::wstring::npos)
        return;
    std::size_t out = amp;
    for (std::size_t in = amp; in < text.size();) {
        if (text[in] == L'&') {
            const std::size_t semi = text.find(L';', in + 1);
            // The longest accepted reference is "&#x" with eight digits, which puts the semicolon
            // 11 places after the ampersand. A semicolon further away belongs to other text, and
            // the ampersand is kept as it stands.
            if (semi != std::wstring::npos && semi - in <= 11) {
                if (const wchar_t c = referencedChar(std::wstring_view(text).substr(in + 1, semi - in - 1))) {
                    // Writing never overtakes reading, and written characters are not read again,
                    // so decoding happens once: "&amp;lt;" becomes "&lt;" and not "<". In "a&lt;b"
                    // the sign goes to index 1, reading resumes at 5, and the length ends at 3.
                    text[out++] = c;
                    in = semi + 1;
                    continue;
                }
            }
        }
        text[out++] = text[in++];
    }
    text.resize(out);
}

} // namespace

CSoapRequest::CSoapRequest(std::string method, std::string serviceNamespace)
    : m_method(std::move(method)), m_namespace(std::move(serviceNamespace))
{
}

void CSoapRequest::AddParameter(std::string name, const std::wstring& value)
{
    // Values are stored unescaped, in the order of the calls, which is also their order in the
    // envelope. Escaping is left to BuildEnvelope; doing it here as well would escape twice.
    m_parameters.emplace_back(std::move(name), platform::wideToUtf8(value));
}

void CSoapRequest::AddParameter(std::string name, std::int32_t value)
{
    m_parameters.emplace_back(std::move(name), std::to_string(value));
}

void CSoapRequest::AddParameter(std::string name, std::int16_t value)
{
    m_parameters.emplace_back(std::move(name), std::to_string(value));
}

void CSoapRequest::AddParameter(std::string name, double value)
{
    m_parameters.emplace_back(std::move(name), platform::formatGeneral(value, 6));
}

CSoap::CSoap(HttpSettings http, HttpTimeouts timeouts)
    : m_http(std::move(http)), m_timeouts(timeouts), m_xsi(kXsiNamespace), m_xsd(kXsdNamespace),
      m_soap(kSoapNamespace)
{
}

CSoap::~CSoap() = default;

void CSoap::SetUrl(const std::wstring& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_callLock);
    // The old client is destroyed before the new one is built. If building throws, no client is
    // left, m_url keeps its old value and Invoke returns an empty text.
    m_client.reset();
    m_client = std::make_unique<WinHttpClient>(url, m_http, m_timeouts);
    m_url = url;
}

std::wstring CSoap::GetUrl() const
{
    std::lock_guard<std::recursive_mutex> lock(m_callLock);
    return m_url;
}

std::string CSoap::BuildEnvelope(const CSoapRequest& request) const
{
    std::string body;
    body.reserve(512);
    body += "<?xml version=\"1.0\" encoding=\"utf-8\"?> \r\n";
    body += "<soap:Envelope ";
    const std::pair<const char*, const std::string*> attributes[] = {
        {"xmlns:xsi", &m_xsi}, {"xmlns:xsd", &m_xsd}, {"xmlns:soap", &m_soap}};
    for (const auto& [name, uri] : attributes) {
        body += ' ';
        body += name;
        body += "=\"";
        body += *uri;
        body += "\" ";
    }
    body += "> \r\n";
    body += "<soap:Body>\r\n";
    body += "<" + request.method() + " xmlns=\"" + request.serviceNamespace() + "\">\r\n";
    for (const auto& [name, value] : request.parameters()) {
        body += '<';
        // Names, unlike values, are written as they are, so they must already be valid element
        // names. The pair "OrderNo" and "7" becomes <OrderNo>7</OrderNo>.
        body += name;
        body += '>';
        appendEscaped(body, value);
        body += "</";
        body += name;
        body += ">\r\n";
    }
    body += "</" + request.method() + ">\r\n";
    body += "</soap:Body>\r\n";
    body += "</soap:Envelope>\r\n";
    return body;
}

std::wstring CSoap::BuildHeaders(const CSoapRequest& request, std::size_t envelopeBytes)
{
    std::string headers = "Content-Type: text/xml; charset=utf-8\r\n";
    headers += "Content-Length: " + std::to_string(envelopeBytes) + "\r\n";
    // Namespace and method are joined directly, so a separating slash has to be the last character
    // of the namespace.
    headers += "SOAPAction: \"" + request.serviceNamespace() + request.method() + "\"\r\n";
    headers += "Connection: Keep-Alive\r\n";
    return platform::utf8ToWide(headers);
}

std::wstring CSoap::ExtractResult(const std::wstring& reply, const std::string& method)
{
    return ExtractResult(std::wstring(reply), method);
}

std::wstring CSoap::ExtractResult(std::wstring&& reply, const std::string& method)
{
    const std::wstring name = platform::utf8ToWide(method);
    // The checks look for literal text, including the "soap:" prefix. A reply that fails them
    // gives an empty result, the same as an empty result element.
    if (reply.find(L"soap:Envelope") == std::wstring::npos || reply.find(L"soap:Body") == std::wstring::npos ||
        reply.find(name + L"Response") == std::wstring::npos)
        return {};
    const std::wstring open = L"<" + name + L"Result>";
    const std::size_t openAt = reply.find(open);
    if (openAt == std::wstring::npos)
        return {};
    const std::size_t begin = openAt + open.size();
    // The closing tag is looked for after the opening one, so a stray closing tag
    // earlier in the reply cannot give a negative span.
    const std::size_t closeAt = reply.find(L"</" + name + L"Result>", begin);
    std::wstring result = std::move(reply);
    // The tail is cut first because closeAt counts from the start of the uncut reply. Without a
    // closing tag the rest of the reply is the result.
    if (closeAt != std::wstring::npos)
        result.erase(closeAt);
    result.erase(0, begin);
    decodeEntitiesInPlace(result);
    return result;
}

std::wstring CSoap::DecodeXmlEntities(std::wstring_view text)
{
    std::wstring out(text);
    decodeEntitiesInPlace(out);
    return out;
}

std::wstring CSoap::Invoke(const CSoapRequest& request)
{
    std::lock_guard<std::recursive_mutex> lock(m_callLock);
    m_lastCallUnanswered = false;
    if (!m_client)
        return {};
    std::string envelope = BuildEnvelope(request);
    // The size is taken before the envelope is moved away; it counts UTF-8 bytes, as
    // Content-Length requires.
    const std::size_t length = envelope.size();
    m_client->SetRequestBody(std::move(envelope));
    m_client->SetAdditionalRequestHeaders(BuildHeaders(request, length));
    m_client->SetReuseConnection(request.readOnly());
    // The reply's text decides the result; the transport only tells whether a failed
    // call may still have been carried out by the server.
    if (!m_client->Send())
        m_lastCallUnanswered = m_client->RequestMayHaveArrived();
    return ExtractResult(m_client->TakeResponseContent(), request.method());
}
