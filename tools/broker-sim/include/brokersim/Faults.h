#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace brokersim {

enum class FaultKind {
    Delay,             // answer only after `delay` (past the client's timeout)
    CloseAfterRead,    // read and record the request, then close the connection unanswered
    ServerError,       // HTTP 500 with a soap:Fault
    NoCharset,         // the normal reply with "Content-Type: text/xml" only
    UnclosedResult,    // the result element is opened and never closed
    SelfClosingResult, // the result element written as "<XResult />"
    BigBody,           // the normal reply padded to at least `size` bytes before the result
    MarkupInResult,    // `text` (default " & <tag>") appended to the result, escaped as XML
    ReplyText,         // the result text replaced by `text`
};

std::optional<FaultKind> faultKindFromName(const std::string& name);
const char* faultKindName(FaultKind kind);

struct Fault
{
    FaultKind kind = FaultKind::ServerError;
    std::chrono::milliseconds delay{35000};
    std::size_t size = 40000;
    std::string text;
    int times = -1;   // requests it applies to; -1: until cleared
    bool runMethod = false; // CloseAfterRead: run the method first, so only its reply is lost
};

// Fault switches per web method; "*" applies to every method without a switch of its own.
class FaultTable
{
public:
    void set(const std::string& method, const Fault& fault);
    void clear(const std::string& method);
    void clearAll();
    // The fault for one request; counts down a limited fault and drops it when used up.
    std::optional<Fault> take(const std::string& method);

private:
    std::mutex m_mutex;
    std::map<std::string, Fault> m_faults;
};

} // namespace brokersim
