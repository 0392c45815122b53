/*
 * Turns GUIDs into dashed hexadecimal text and back, and prints result codes in hexadecimal. Both
 * formatters share one fixed-width digit writer, while parsing walks the text with a single index
 * and gives no value on bad input. Text made by toString is accepted again by parse.
 */
#include <platform/com/Guid.h>
#include <platform/com/HResult.h>

#include <cstdio>

namespace platform::com {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
const char kDigits[] = "0123456789ABCDEF";
void appendHex(std::string& s, std::uint64_t v, int digits)
{
    // The highest digit goes first and leading zeros stay: 0x2EBF with 4 digits is shifted by 12,
    // 8, 4 and 0.
    for (int k = digits - 1; k >= 0; --k) s.push_back(kDigits[(v >> (4 * k)) & 0xF]);
}
} // namespace

std::string Guid::toString() const
{
    std::string s = "{";
    appendHex(s, data1, 8);
    s += '-';
    appendHex(s, data2, 4);
    s += '-';
    appendHex(s, data3, 4);
    s += '-';
    appendHex(s, data4[0], 2);
    appendHex(s, data4[1], 2);
    s += '-';
    for (int k = 2; k < 8; ++k) appendHex(s, data4[k], 2);
    s += '}';
    return s;
}

std::optional<Guid> Guid::parse(std::string_view text)
{
    // Braces are dropped only as a pair; with just one the length is 37, which is refused below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    std::size_t i = 0;
    bool ok = true;
    // The length check keeps every read in range: 32 digits and 4 dashes use exactly 36
    // characters. A bad character only clears ok.
    auto take = [&](int digits) {
        std::uint64_t v = 0;
        for (int k = 0; k < digits; ++k) {
            const int h = hexValue(text[i++]);
            if (h < 0) ok = false;
            v = v * 16 + unsigned(h < 0 ? 0 : h);
        }
        return v;
    };
    auto dash = [&] { if (text[i++] != '-') ok = false; };
    Guid g;
    g.data1 = std::uint32_t(take(8));
    dash();
    g.data2 = std::uint16_t(take(4));
    dash();
    g.data3 = std::uint16_t(take(4));
    dash();
    g.data4[0] = std::uint8_t(take(2));
    g.data4[1] = std::uint8_t(take(2));
    dash();
    for (int k = 2; k < 8; ++k) g.data4[k] = std::uint8_t(take(2));
    if (!ok) return std::nullopt;
    return g;
}

std::string hresultText(HRESULT r)
{
    std::string s = "0x";
    appendHex(s, static_cast<std::uint32_t>(r), 8);
    return s;
}

} // namespace platform::com
