/*
 * Converts between wide text and numbers in a way that does not depend on the locale. NumberPrefix
 * narrows the leading number-like characters to bytes, the platform parsers read those, and
 * leadingInt32() then limits the result to 32 bits.
 */
#include "WideNumbers.h"

#include "platform/base/Numbers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace core_detail {

namespace {

// The text's leading run of characters that can be part of a number (blanks, sign,
// digits, point, exponent), narrowed to 8 bits; numbers are ASCII.
class NumberPrefix
{
public:
    explicit NumberPrefix(std::wstring_view text)
    {
        std::size_t n = 0;
        while (n < text.size() && canBeInNumber(text[n]))
            ++n;
        // Up to 64 characters fit in m_small and need no heap; a longer run goes to m_large.
        if (n > sizeof m_small)
            m_large.resize(n);
        char* out = n > sizeof m_small ? m_large.data() : m_small;
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<char>(text[i]);
        // The view points into this object's own buffer, so it holds only while the object lives;
        // the callers below use it within one expression.
        m_view = std::string_view(out, n);
    }
    std::string_view view() const { return m_view; }

private:
    static bool canBeInNumber(wchar_t c)
    {
        return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.' || c == L'e' || c == L'E' ||
               c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
    }

    char m_small[64];
    std::string m_large;
    std::string_view m_view;
};

} // namespace

int leadingInt32(std::wstring_view text)
{
    long long value = platform::parseLeadingInt(NumberPrefix(text).view());
    // A parsed 3000000000 becomes 2147483647.
    value = std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max());
    return static_cast<int>(value);
}

double leadingDouble(std::wstring_view text)
{
    return platform::parseLeadingDouble(NumberPrefix(text).view());
}

std::wstring intText(long long value)
{
    std::string digits = std::to_string(value); // integers carry no locale
    return std::wstring(digits.begin(), digits.end());
}

} // namespace core_detail
