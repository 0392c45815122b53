#include "WideNumbers.h"

#include "platform/base/Numbers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace core_detail {

namespace {

// Numbers are ASCII; anything else cannot be part of one and ends the number there.
std::string asciiPrefix(std::wstring_view text)
{
    std::string out;
    out.reserve(std::min<std::size_t>(text.size(), 64));
    for (wchar_t c : text) {
        if (c <= 0 || c > 0x7f)
            break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

} // namespace

int leadingInt32(std::wstring_view text)
{
    long long value = platform::parseLeadingInt(asciiPrefix(text));
    value = std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
    return static_cast<int>(value);
}

double leadingDouble(std::wstring_view text)
{
    return platform::parseLeadingDouble(asciiPrefix(text));
}

std::wstring intText(long long value)
{
    std::string digits = std::to_string(value); // integers carry no locale
    return std::wstring(digits.begin(), digits.end());
}

} // namespace core_detail
