/*
 * Implements the curl client and the SOAP text helpers that the tests use in place of a real
 * terminal. callSoap takes the URL, namespace and certificate file from a running simulator,
 * builds envelope and headers, and hands them to rawPost. rawPost and rawHttp create a new handle
 * per call, gather the body through collect and let finish read the status and release the handle.
 * Transfer failures come back in the reply's code and are not thrown.
 */
#include "RawClient.h"

namespace brokersim::test {
namespace {

// Called by curl once per received block, possibly several times for one reply. The data has no
// terminating zero, so the length must be given. Returning a count other than the one received
// would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

CURL* newHandle()
{
    // Set up on the first call, before any handle exists, and cleaned up at process exit.
    // Initialisation of a local static is thread-safe, so it happens once.
    static CurlGlobal global;
    return curl_easy_init();
}

// Must run after the transfer and only once per handle. The content type string belongs to the
// handle, so it is copied before the cleanup. It is null when the reply had no such header, and
// the status stays 0 when no HTTP response came.
void finish(CURL* curl, RawReply& reply)
{
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type)
        reply.contentType = type;
    curl_easy_cleanup(curl);
}

} // namespace

RawReply rawPost(const RawRequest& request)
{
    RawReply reply;
    CURL* curl = newHandle();
    // Zeroed so that the error text is empty when curl writes nothing into it.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const auto& h : request.headers)
        headers = curl_slist_append(headers, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps this pointer and does not copy the data, so the request must stay alive until the
    // transfer ends. The explicit size below lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, request.verify ? 1L : 0L);
    // The value 2 makes curl check that the certificate matches the host name in the URL.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, request.verify ? 2L : 0L);
    if (!request.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    // Keeps curl from using signals for timeouts, which do not mix well with other threads in the
    // process, such as those of the tests.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    reply.code = curl_easy_perform(curl);
    reply.error = errorBuffer;
    finish(curl, reply);
    // The list is only referenced by the handle, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    return reply;
}

RawReply rawHttp(const std::string& url, const std::string* formBody)
{
    RawReply reply;
    CURL* curl = newHandle();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Setting the post fields is what turns the request into a POST, so a null pointer leaves a
    // GET. An empty string still posts, with a length of 0.
    if (formBody) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, formBody->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(formBody->size()));
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    reply.code = curl_easy_perform(curl);
    finish(curl, reply);
    return reply;
}

std::string clientEnvelope(const std::string& method, const std::string& ns, const Params& params)
{
    // Builds a new string character by character, so an ampersand that belongs to an entity just
    // added is not escaped again.
    const auto escape = [](const std::string& v) {
        std::string out;
        for (char c : v) {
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
    };
    std::string e = "<?xml version=\"1.0\" encoding=\"utf-8\"?> \r\n"
                    "<soap:Envelope  xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                    " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" > \r\n"
                    "<soap:Body>\r\n";
    // Only values are escaped. The method, namespace and parameter names go in as given and must
    // already be valid XML.
    e += "<" + method + " xmlns=\"" + ns + "\">\r\n";
    for (const auto& [name, value] : params)
        e += "<" + name + ">" + escape(value) + "</" + name + ">\r\n";
    e += "</" + method + ">\r\n</soap:Body>\r\n</soap:Envelope>\r\n";
    return e;
}

std::vector<std::string> clientHeaders(const std::string& soapAction)
{
    return {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"" + soapAction + "\"",
            "Connection: Keep-Alive"};
}

std::string clientResult(const std::string& body, const std::string& method)
{
    const std::string open = "<" + method + "Result>";
    const std::string close = "</" + method + "Result>";
    // Only the plain opening tag matches, so a self-closing result counts as absent. For
    // GetHeartBeat that tag has 20 characters: found at offset 300, the value begins at 320.
    const auto start = body.find(open);
    if (start == std::string::npos)
        return "<none>";
    const auto begin = start + open.size();
    const auto end = body.find(close);
    // The closing tag is searched from the start of the body, so it could turn up before the
    // value. That case is treated like a missing tag, and the rest of the body is returned.
    return end == std::string::npos || end < begin ? body.substr(begin) : body.substr(begin, end - begin);
}

RawReply callSoap(Simulator& sim, const std::string& method, const Params& params, long timeoutMs, Listener listener)
{
    RawRequest request;
    request.url = sim.urlOf(listener);
    request.body = clientEnvelope(method, sim.serviceNamespace(), params);
    // The action repeats the namespace and method used in the body, because the service answers a
    // mismatch with a fault.
    request.headers = clientHeaders(sim.serviceNamespace() + method);
    request.caFile = sim.caFile().string();
    request.timeoutMs = timeoutMs;
    return rawPost(request);
}

} // namespace brokersim::test
