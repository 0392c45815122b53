#include "core/BrokerText.h"

std::vector<std::wstring> SplitText(std::wstring_view text, std::wstring_view separator)
{
    std::vector<std::wstring> pieces;
    if (text.empty() || separator.empty())
        return pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::wstring_view::npos)
            break; // an unterminated tail is not a piece
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    return pieces;
}

std::vector<std::vector<std::wstring>> SplitList(std::wstring_view text)
{
    std::vector<std::vector<std::wstring>> records;
    for (const std::wstring& record : SplitText(text, kRecordSeparator))
        records.push_back(SplitText(record, kFieldSeparator));
    return records;
}
