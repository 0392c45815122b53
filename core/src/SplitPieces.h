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
    const wchar_t first = separator[0];
    std::size_t start = 0;
    for (std::size_t i = 0; i + n <= text.size();) {
        // A plain scan: the separators are three characters and the fields short, so
        // this beats the library's search, which pays a call per candidate.
        std::size_t k = 0;
        if (text[i] == first)
            while (k < n && text[i + k] == separator[k])
                ++k;
        if (k != n) {
            ++i;
            continue;
        }
        if (!piece(text.substr(start, i - start)))
            return;
        i += n;
        start = i;
    }
}

} // namespace core_detail
