/*
 * Converts text between UTF-8, wide strings and the code pages chosen by a charset number, and
 * offers small ASCII helpers for case and blanks. Wide conversions use the file's own UTF-8 coder,
 * while code pages go through iconv. Code page and wide text meet in UTF-8: codePageToWide and
 * wideToCodePage each chain two of the other functions. Bad input does not stop a conversion but
 * leaves a replacement character in the result; a converter that iconv cannot open gives an empty
 * string.
 */
#include "platform/base/Text.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks the shortest form by the size of c and puts six bits in each trailing byte. U+20AC needs
// three bytes: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; advances i. Overlong forms, surrogates and
// truncated sequences give U+FFFD and consume one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t c = 0;
    // Smallest value that needs a sequence of this length; anything below it is an overlong form.
    // C1 81 decodes to 0x41, below 0x80, so it is refused instead of passing as 'A'.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2; c = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3; c = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4; c = b0 & 0x07; min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + static_cast<std::size_t>(len) > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // Stepping over the lead byte alone keeps the byte that broke the sequence for the
            // next call: E2 41 42 gives U+FFFD, then 'A' and 'B'.
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(len);
    return c;
}

const char* iconvName(int charset)
{
    // 135 and 136 share one encoding, and a number not listed falls back to WINDOWS-1252, so there
    // is a name to open for whatever charset is passed.
    switch (charset) {
    case 134: return "GBK";
    case 135:
    case 136: return "BIG5";
    default: return "WINDOWS-1252";
    }
}

// Converts with iconv, replacing what cannot be converted. `replacement` is written in
// the target encoding for each byte (or character) that fails.
std::string convert(std::string_view in, const char* to, const char* from, std::string_view replacement,
                    std::size_t unit)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out;
    out.reserve(in.size() * 2);
    std::vector<char> buf(4096);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buf.data();
        std::size_t dstLeft = buf.size();
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), buf.size() - dstLeft);
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer is full but src and srcLeft already stand after the converted part, so
            // the next round goes on from there with an empty buffer. Nothing was invalid, so
            // nothing is skipped.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated input): skip one unit and write a replacement.
            std::size_t skip = std::min(unit, srcLeft);
            src += skip;
            srcLeft -= skip;
            out.append(replacement);
            // Puts the converter back in its initial state, so a failed sequence cannot affect the
            // text after it.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* dst = buf.data();
    std::size_t dstLeft = buf.size();
    // A call without input writes out whatever the converter still holds back.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf.data(), buf.size() - dstLeft);
    iconv_close(cd);
    return out;
}

} // namespace

std::wstring utf8ToWide(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
        out += static_cast<wchar_t>(decodeUtf8(text, i));
    return out;
}

std::string wideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text)
        appendUtf8(out, static_cast<char32_t>(w));
    return out;
}

std::string codePageToUtf8(std::string_view text, int charset)
{
    return convert(text, "UTF-8", iconvName(charset), "\xEF\xBF\xBD", 1);
}

std::string utf8ToCodePage(std::string_view text, int charset)
{
    // Normalise first so invalid UTF-8 becomes U+FFFD, which then encodes as '?'.
    std::string clean = wideToUtf8(utf8ToWide(text));
    std::string out;
    std::size_t i = 0;
    // Convert character by character runs; iconv reports unencodable characters as EILSEQ.
    iconv_t cd = iconv_open(iconvName(charset), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    char buf[16];
    while (i < clean.size()) {
        std::size_t start = i;
        // Used only to move i to the end of the character. Feeding iconv one whole character at a
        // time makes a failure cost exactly one '?', not one for each of its bytes.
        decodeUtf8(clean, i);
        char* src = clean.data() + start;
        std::size_t srcLeft = i - start;
        char* dst = buf;
        std::size_t dstLeft = sizeof buf;
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
            out += '?';
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(buf, sizeof buf - dstLeft);
        }
    }
    iconv_close(cd);
    return out;
}

std::wstring codePageToWide(std::string_view text, int charset)
{
    return utf8ToWide(codePageToUtf8(text, charset));
}

std::string wideToCodePage(std::wstring_view text, int charset)
{
    return utf8ToCodePage(wideToUtf8(text), charset);
}

// Only A to Z change, whatever the locale, so the bytes of multibyte UTF-8 characters stay intact.
std::string toLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// The result points into the caller's text and must not outlive it; text of blanks alone gives an
// empty view.
std::string_view trimView(std::string_view text)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace platform
