/*
 * Turns numbers, codes and the current time into display text, and splits delimited text into
 * pieces. Decimal values go through platform::formatFixed first; FormatNumber then passes the
 * result to FormatThousands for grouping and trimming. SplitRecords applies SplitByDelimiter
 * twice, first for records and then for fields.
 */
#include "app/Formatting.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <ctime>

std::wstring FormatInt(long long value)
{
    return std::to_wstring(value);
}

std::wstring FormatPrice(double value)
{
    return platform::utf8ToWide(platform::formatFixed(value, 5));
}

std::wstring FormatNumber(double value, int decimals)
{
    // Decimals are held to 0..15: -1 becomes 0 and 20 becomes 15.
    if (decimals < 0)
        decimals = 0;
    if (decimals > 15)
        decimals = 15;
    return FormatThousands(platform::utf8ToWide(platform::formatFixed(value, decimals)));
}

std::wstring FormatThousands(const std::wstring& text)
{
    std::wstring s;
    s.reserve(text.size() + text.size() / 3);
    // Old commas are dropped first, so text that is already grouped comes out the same.
    for (wchar_t c : text)
        if (c != L',')
            s.push_back(c);
    const std::size_t point = s.find(L'.');
    const std::ptrdiff_t intEnd = point == std::wstring::npos ? static_cast<std::ptrdiff_t>(s.size())
                                                              : static_cast<std::ptrdiff_t>(point);
    const std::ptrdiff_t signPos = (!s.empty() && s[0] == L'-') ? 1 : 0;
    // Works from right to left, so an insertion doesn't shift the positions still to come. "-1234"
    // gets its comma at 2; for "-123" the position would be 1, which equals signPos, so no comma
    // follows the sign.
    for (std::ptrdiff_t pos = intEnd - 3; pos > signPos; pos -= 3)
        s.insert(static_cast<std::size_t>(pos), 1, L',');
    // Without a point the zeros belong to the integer, so "1000" must not be trimmed.
    if (point == std::wstring::npos)
        return s;
    while (!s.empty() && s.back() == L'0')
        s.pop_back();
    if (!s.empty() && s.back() == L'.')
        s.pop_back();
    return s;
}

std::wstring OrderTypeName(int orderType)
{
    static const wchar_t* const names[] = {
        L"Market Order", L"Limit Order", L"Stop Order", L"Trailing Stop Order",
        L"Limit Order + Stop Loss", L"Limit Order + Stop Earn", L"Limit Order + OCO",
        L"Stop Order + Stop Loss", L"Stop Order + Stop Earn", L"Stop Order + OCO", L"OCO Order",
    };
    if (orderType < 0 || orderType > 10)
        return {};
    return names[orderType];
}

std::vector<std::wstring> SplitByDelimiter(const std::wstring& text, const std::wstring& delimiter)
{
    std::vector<std::wstring> pieces;
    // An empty delimiter would match at the same place forever, so it yields no pieces.
    if (text.empty() || delimiter.empty())
        return pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(delimiter, start);
        if (at == std::wstring::npos)
            break;
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
    return pieces;
}

std::vector<std::vector<std::wstring>> SplitRecords(const std::wstring& text)
{
    std::vector<std::vector<std::wstring>> records;
    // "a~:~b~:~~%~" gives one record with a and b; without the second "~:~", b would be lost.
    for (const auto& record : SplitByDelimiter(text, L"~%~"))
        records.push_back(SplitByDelimiter(record, L"~:~"));
    return records;
}

std::wstring LocalTimeString()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills the caller's own buffer, so threads don't share a result.
    localtime_r(&now, &local);
    char text[40] = {};
    std::strftime(text, sizeof(text), "%d/%m/%Y %H:%M:%S", &local);
    return platform::utf8ToWide(text);
}
