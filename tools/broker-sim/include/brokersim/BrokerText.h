#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brokersim {

inline constexpr std::string_view kRecordSeparator = "~%~";
inline constexpr std::string_view kFieldSeparator = "~:~";

// Builds a broker list text: every field is followed by "~:~", every record by "~%~".
class ListText
{
public:
    ListText& field(std::string_view value);
    ListText& field(long long value);
    ListText& endRecord();
    // A whole record of text fields.
    ListText& record(const std::vector<std::string>& fields);
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Splits at a separator the way the terminal reads broker text: only pieces that are
// followed by the separator count; text after the last one is dropped.
std::vector<std::string> splitTerminated(std::string_view text, std::string_view separator);

// Character data for an XML text node: "&", "<" and ">" as entity references.
std::string xmlEscape(std::string_view text);

// Local time now as "YYYY-MM-DD HH:MM:SS".
std::string nowText();

} // namespace brokersim
