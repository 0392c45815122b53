/*
 * Turns doubles into text and text into doubles or 64-bit integers, without shared state. The
 * format functions pick a precision and hand it to toChars, which like the parsers uses the
 * standard character conversions, so the decimal sign is a point in whatever locale. Reading comes
 * in two kinds: parseLeadingInt and parseLeadingDouble take the numeric start of a text and fall
 * back to 0 or a limit, while parseInt and parseDouble take the whole trimmed text or return
 * nothing.
 */
#include "platform/base/Numbers.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

namespace {

std::string toChars(double value, std::chars_format format, int precision)
{
    // The longest fixed text comes from a value just below 1e300 with 100 decimals: a sign, 300
    // digits, the point and 100 decimals, 402 characters. Raising either bound in formatFixed
    // needs a larger buffer here, or to_chars fails and the result is an empty string.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
    if (r.ec != std::errc())
        return {};
    return std::string(buf, r.ptr);
}

// Independent of the locale, and defined for negative char values, which std::isspace is not.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no hex digit; parseInt tests for the negative result.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Fifteen digits hide binary rounding: 0.1 + 0.2 gives 0.3, not 0.30000000000000004. The price is
// that the text may read back as a neighbouring double. The largest double,
// 1.7976931348623157e308, would round up to 1.79769313486232e+308, which parseDouble rejects.
std::string formatNumber(double value)
{
    std::string text = formatGeneral(value, 15);
    // Next to the largest double, 15 digits may round past it and would read back as an
    // overflow; there the 17 digits that name the value exactly are written.
    if (std::isfinite(value) && std::fabs(value) >= 1e308 && !parseDouble(text))
        text = toChars(value, std::chars_format::general, 17);
    return text;
}

std::string formatGeneral(double value, int significantDigits)
{
    if (significantDigits < 1)
        significantDigits = 1;
    return toChars(value, std::chars_format::general, significantDigits);
}

// Clamps decimals to 0 to 100 and leaves fixed notation from 1e300 upwards, so the text stays
// within the buffer of toChars.
std::string formatFixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 100)
        decimals = 100;
    if (std::isfinite(value) && std::fabs(value) >= 1e300)
        return toChars(value, std::chars_format::general, 17);
    return toChars(value, std::chars_format::fixed, decimals);
}

// Text after the digits is ignored, so " -12abc" gives -12; without digits the result is 0.
// Numbers out of range stop at the nearest limit.
long long parseLeadingInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned long long value = 0;
    // The magnitude is gathered unsigned because the negative side reaches one further, to 2^63.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
                 : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    bool saturated = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        unsigned d = static_cast<unsigned>(text[i] - '0');
        // Tests value * 10 + d > limit without computing the product, which could wrap. With the
        // positive limit 9223372036854775807 and value 922337203685477580, d = 7 still fits, but d
        // = 8 lowers the quotient to 922337203685477579 and saturates.
        if (saturated || value > (limit - d) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 + d;
    }
    if (saturated)
        return negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    // The magnitude 2^63 has no positive long long to negate, so the minimum is returned directly.
    if (negative)
        return value == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(value);
    return static_cast<long long>(value);
}

namespace {

// The power of ten of the first significant digit of an unsigned decimal number with
// an optional exponent ("0.05" gives -2, "12e3" gives 4). Only called for a number that
// does not fit a double, so it has a significant digit.
long long decimalExponent(std::string_view number)
{
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        bool negative = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negative = digits.front() == '-';
            digits.remove_prefix(1);
        }
        for (char c : digits)
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000LL); // saturates
        if (negative)
            exponent = -exponent;
    }
    // Without a point, the end of the mantissa stands in for it. For "120.5e-2", point is 3 and
    // first is 0, so the position is 2 and the result 0, as in 1.205.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return exponent;
    const long long position = first < point ? static_cast<long long>(point - first) - 1
                                             : -static_cast<long long>(first - point);
    return exponent + position;
}

} // namespace

// Marks out the number by hand before converting, since from_chars takes neither leading blanks
// nor a plus sign, and would accept "inf" and "nan".
double parseLeadingDouble(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point share one count, so ".5" and "5." are numbers while "."
    // and "-" give 0.
    if (digits == 0)
        return 0.0;
    // An exponent counts only if a digit follows: "2e+3m" gives 2000, but "2em" gives 2.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    std::string_view number = text.substr(start, i - start);
    bool negative = false;
    if (number.front() == '+' || number.front() == '-') {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    double value = 0.0;
    auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow or underflow; strtod semantics:
        // too small gives 0, too large infinity.
        value = decimalExponent(number) < 0 ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

// Takes a sign, then decimal digits, or hex digits after "$" or "0x": "-$1F" gives -31. A stray
// character or an overflow gives nullopt.
std::optional<long long> parseInt(std::string_view text)
{
    text = trimView(text);
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    unsigned long long value = 0;
    for (char c : text) {
        int d = base == 16 ? hexValue(c) : (isDigit(c) ? c - '0' : -1);
        if (d < 0)
            return std::nullopt;
        if (value > (std::numeric_limits<unsigned long long>::max() - static_cast<unsigned>(d)) /
                        static_cast<unsigned>(base))
            return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    // Hex text is a magnitude, not a bit pattern: "0xFFFFFFFFFFFFFFFF" fits value but exceeds
    // maxPos, so it gives nullopt and not -1.
    const auto maxPos = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (negative) {
        if (value > maxPos + 1)
            return std::nullopt;
        return value == maxPos + 1 ? std::numeric_limits<long long>::min() : -static_cast<long long>(value);
    }
    if (value > maxPos)
        return std::nullopt;
    return static_cast<long long>(value);
}

// A number too large or too small for a double gives nullopt here, where parseLeadingDouble gives
// infinity or 0. formatNumber relies on this to notice an overflow.
std::optional<double> parseDouble(std::string_view text)
{
    text = trimView(text);
    if (text.empty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.'))
        return std::nullopt; // no "inf", "nan" or a second sign
    double value = 0.0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The second test catches trailing text: on "1.5x" from_chars stops at the x without an error.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace platform
