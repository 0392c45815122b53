#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brokersim {

// Which listener received a request.
enum class Listener { Main, Expired, WrongHost };

// One request as the web service received it.
struct RecordedRequest
{
    Listener listener = Listener::Main;
    std::string method;                 // local name of the Body's first element; empty if unreadable
    std::string namespaceUri;           // that element's namespace
    std::string soapAction;             // the SOAPAction header as sent (quotes included)
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> params; // name, value in document order
    std::string body;                   // the raw request body

    // The value of the first parameter with that name; empty when absent.
    std::string param(const std::string& name) const;
    std::vector<std::string> paramNames() const;
};

// Parameter names whose values are secrets: shown as "***" wherever the log leaves the process.
bool isSecretParam(const std::string& name);
// A copy with the values of secret parameters replaced, in the list and in the raw body.
RecordedRequest redacted(const RecordedRequest& request);

class RequestLog
{
public:
    void add(RecordedRequest request);
    std::vector<RecordedRequest> all() const;
    std::vector<RecordedRequest> forMethod(const std::string& method) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
};

} // namespace brokersim
