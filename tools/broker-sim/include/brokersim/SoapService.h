#pragma once

#include "brokersim/State.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brokersim {

inline constexpr std::string_view kServicePath = "/Kendrove/Halvo.asmx";
inline constexpr std::string_view kSoapEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

// A SOAP 1.1 request body read by local names: Envelope, Body, then the method element
// and its child elements as parameters in document order.
struct ParsedRequest
{
    bool ok = false;
    std::string error;          // why the body is not a usable request
    std::string method;
    std::string namespaceUri;   // the method element's namespace
    std::vector<std::pair<std::string, std::string>> params;
};

ParsedRequest parseSoapRequest(std::string_view body);

// How the result element of a reply is written.
enum class ResultShape { Normal, Unclosed, SelfClosing };

struct ReplyOptions
{
    ResultShape shape = ResultShape::Normal;
    std::size_t padTo = 0;      // pad the body to at least this many bytes (a comment before the result)
};

// The 24 web methods over one State: checks a request, runs the method and writes the
// reply envelope with the "soap:" prefix.
class SoapService
{
public:
    SoapService(State& state, std::string serviceNamespace);

    // The names of the web methods, in the order of the service description.
    static const std::vector<std::string>& methodNames();

    struct Outcome
    {
        bool fault = false;
        std::string faultCode;     // "soap:Client" or "soap:Server"
        std::string faultString;
        std::string result;        // the result text, unescaped
    };
    // Checks the SOAPAction header (the service namespace directly followed by the method,
    // with or without surrounding double quotes) and the method's namespace, then runs it.
    Outcome call(const ParsedRequest& request, const std::string& soapAction);

    std::string responseEnvelope(const std::string& method, const std::string& result,
                                 const ReplyOptions& options = {}) const;
    static std::string faultEnvelope(const std::string& code, const std::string& text);

    const std::string& serviceNamespace() const { return m_namespace; }

private:
    State& m_state;
    std::string m_namespace;
};

} // namespace brokersim
