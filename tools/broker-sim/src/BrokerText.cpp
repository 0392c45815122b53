/*
 * Builds and splits separator-terminated list texts, escapes text for XML and formats the local
 * time. ListText puts a separator after each field and another after each record, so separators
 * end pieces instead of standing between them, which is the form splitTerminated reads.
 */
#include "brokersim/BrokerText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace brokersim {

ListText& ListText::field(std::string_view value)
{
    m_text.append(value);
    m_text.append(kFieldSeparator);
    return *this;
}

ListText& ListText::field(long long value)
{
    return field(std::to_string(value));
}

ListText& ListText::endRecord()
{
    m_text.append(kRecordSeparator);
    return *this;
}

ListText& ListText::record(const std::vector<std::string>& fields)
{
    for (const auto& f : fields)
        field(f);
    return endRecord();
}

std::vector<std::string> splitTerminated(std::string_view text, std::string_view separator)
{
    std::vector<std::string> pieces;
    // An empty separator would match at start again and again without moving it, so the loop would
    // not end.
    if (separator.empty())
        return pieces;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        // Text after the last separator is dropped: "a;b;c" split at ";" gives "a" and "b".
        if (at == std::string_view::npos)
            break;
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return pieces;
}

// Quotes are left alone, so the result suits element content, not attribute values.
std::string xmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string nowText()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace brokersim
