#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-8 <-> wide text. Invalid input never fails: each bad byte (or an unpaired
// surrogate) becomes U+FFFD.
std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);

// The 8-bit code pages of the Windows character sets the system uses:
// 0 = Windows-1252, 134 = GBK, 135 and 136 = Big5. Unknown charsets are treated as 0.
// Bytes that do not decode become U+FFFD; characters that cannot be encoded become '?'.
std::wstring codePageToWide(std::string_view text, int charset);
std::string wideToCodePage(std::wstring_view text, int charset);
std::string codePageToUtf8(std::string_view text, int charset);
std::string utf8ToCodePage(std::string_view text, int charset);

// ASCII-only helpers (no locale).
std::string toLowerAscii(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string_view trimView(std::string_view text); // blanks, tabs, CR, LF

} // namespace platform
