#pragma once

#include "brokersim/Simulator.h"

#include <curl/curl.h>

#include <string>
#include <utility>
#include <vector>

namespace brokersim::test {

struct RawReply
{
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string contentType;
    std::string body;
    std::string error;   // curl's error buffer
};

struct RawRequest
{
    std::string url;
    std::string body;
    std::vector<std::string> headers;
    std::string caFile;  // empty: the system's trust store only
    long timeoutMs = 15000;
    bool verify = true;  // false only to show that a listener answers once trust is not asked
};

// One POST over a fresh connection with full certificate and host verification.
RawReply rawPost(const RawRequest& request);
// A plain HTTP GET or POST (form body) for the admin endpoint.
RawReply rawHttp(const std::string& url, const std::string* formBody = nullptr);

using Params = std::vector<std::pair<std::string, std::string>>;

// The request envelope exactly as the terminal's client writes it (CR LF line breaks,
// "&", "<" and ">" escaped in values).
std::string clientEnvelope(const std::string& method, const std::string& ns, const Params& params);
// The client's headers: Content-Type, SOAPAction "<ns><method>" in quotes, Keep-Alive.
std::vector<std::string> clientHeaders(const std::string& soapAction);
// The text between "<MethodResult>" and "</MethodResult>" as the client takes it (not
// decoded); "<none>" when there is no opening tag.
std::string clientResult(const std::string& body, const std::string& method);

// One web-method call to a running simulator as the terminal's client makes it.
RawReply callSoap(Simulator& sim, const std::string& method, const Params& params = {},
                  long timeoutMs = 15000, Listener listener = Listener::Main);

} // namespace brokersim::test
