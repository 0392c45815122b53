/*
 * Keeps the received requests in order of arrival and hands out copies made under the lock, so a
 * caller can go through them while add() appends more. redacted() also works on a copy and leaves
 * the request it was given unchanged.
 */
#include "brokersim/RequestLog.h"

#include <algorithm>

namespace brokersim {

// The first parameter of that name wins. A missing one gives an empty string, just like one that
// was sent empty.
std::string RecordedRequest::param(const std::string& name) const
{
    for (const auto& [n, v] : params)
        if (n == name)
            return v;
    return {};
}

std::vector<std::string> RecordedRequest::paramNames() const
{
    std::vector<std::string> names;
    for (const auto& p : params)
        names.push_back(p.first);
    return names;
}

// The names are compared exactly, including their case.
bool isSecretParam(const std::string& name)
{
    return name == "pwd" || name == "Opwd" || name == "Npwd" || name == "password";
}

RecordedRequest redacted(const RecordedRequest& request)
{
    RecordedRequest copy = request;
    for (auto& [name, value] : copy.params) {
        if (!isSecretParam(name))
            continue;
        value = "***";
        // Blank out the element's content in the raw body too.
        const std::string open = "<" + name + ">";
        const std::string close = "</" + name + ">";
        std::size_t at = 0;
        while ((at = copy.body.find(open, at)) != std::string::npos) {
            const auto start = at + open.size();
            const auto end = copy.body.find(close, start);
            if (end == std::string::npos)
                break;
            copy.body.replace(start, end - start, "***");
            // Goes on behind the opening tag just handled, so the same element is not found again
            // and a repeated one is still reached.
            at = start;
        }
    }
    return copy;
}

void RequestLog::add(RecordedRequest request)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
}

std::vector<RecordedRequest> RequestLog::all() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Filters under the lock and keeps the order of arrival; the method name must match exactly.
std::vector<RecordedRequest> RequestLog::forMethod(const std::string& method) const
{
    std::lock_guard lock(m_mutex);
    std::vector<RecordedRequest> out;
    std::copy_if(m_requests.begin(), m_requests.end(), std::back_inserter(out),
                 [&](const RecordedRequest& r) { return r.method == method; });
    return out;
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

} // namespace brokersim
