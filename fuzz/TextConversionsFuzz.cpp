// Text conversions of any bytes: valid UTF-8 comes back unchanged from a trip through
// wide text, any wide text comes back unchanged through UTF-8, and each code page reads
// the same whether it goes to UTF-8 directly or through wide text.
#include "FuzzSupport.h"

#include "platform/base/Text.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = platform::utf8ToWide(bytes);
    const std::string utf8 = platform::wideToUtf8(wide);
    if (wide.find(L'\xFFFD') == std::wstring::npos)
        vuka_fuzz::check(utf8 == bytes, "valid UTF-8 reads back");
    vuka_fuzz::check(platform::utf8ToWide(utf8) == wide, "wide text reads back through UTF-8");
    for (const int charset : {0, 134, 136}) {
        const std::wstring fromPage = platform::codePageToWide(bytes, charset);
        vuka_fuzz::check(platform::codePageToUtf8(bytes, charset) == platform::wideToUtf8(fromPage),
                         "a code page reads the same by both ways");
        const std::string back = platform::wideToCodePage(fromPage, charset);
        if (fromPage.find(L'\xFFFD') == std::wstring::npos && back.find('?') == std::string::npos)
            vuka_fuzz::check(platform::codePageToWide(back, charset) == fromPage, "code page text reads back");
        platform::utf8ToCodePage(bytes, charset);
    }
    return 0;
}
