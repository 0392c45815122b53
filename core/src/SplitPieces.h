#pragma once

#include <string_view>

namespace core_detail {

// Calls `piece` with each part of the text that is followed by the separator, in
// order, without copying; text after the last separator is not a piece. Stops early
// when `piece` returns false.
template <typename Piece>
void forEachPiece(std::wstring_view text, std::wstring_view separator, Piece&& piece)
{
    if (text.empty() || separator.empty())
        return;
    const std::size_t n = separator.size();
    std::size_t start = 0;
    if (n == 1) {
        for (std::size_t i = text.find(separator[0]); i != std::wstring_view::npos; i = text.find(separator[0], start)) {
            if (!piece(text.substr(start, i - start)))
                return;
            start = i + 1;
        }
        return;
    }
    // The separators ("~:~", "~%~") start with a character that is frequent in the text
    // and have a rare one second: the search jumps from one occurrence of the second
    // character to the next (the library's search is vectorised) and checks the
    // separator around it. The first separator at or after `start` is found first.
    const wchar_t second = separator[1];
    for (std::size_t j = text.find(second, start + 1); j != std::wstring_view::npos; j = text.find(second, j + 1)) {
        const std::size_t i = j - 1;
        if (i < start || i + n > text.size() || text.compare(i, n, separator) != 0)
            continue;
        if (!piece(text.substr(start, i - start)))
            return;
        start = i + n;
        j = start; // the next search begins after the separator's first character
    }
}

} // namespace core_detail
