/*
 * Cuts delimited text into wide strings of its own: SplitList takes the records and has SplitText
 * cut each into fields. The pieces are copied, so the result does not depend on the input's
 * lifetime.
 */
#include "core/BrokerText.h"

#include "SplitPieces.h"

std::vector<std::wstring> SplitText(std::wstring_view text, std::wstring_view separator)
{
    std::vector<std::wstring> pieces;
    core_detail::forEachPiece(text, separator, [&pieces](std::wstring_view piece) {
        pieces.emplace_back(piece);
        return true;
    });
    return pieces;
}

std::vector<std::vector<std::wstring>> SplitList(std::wstring_view text)
{
    std::vector<std::vector<std::wstring>> records;
    core_detail::forEachPiece(text, kRecordSeparator, [&records](std::wstring_view record) {
        records.push_back(SplitText(record, kFieldSeparator));
        return true;
    });
    return records;
}
