/*
 * Completes typed account codes from a list and steps through it by row index. The row indexes,
 * the chosen code and the suppress flag are shared by textChanged, step and click. setItems does
 * not sort, so open has to follow it for the first match to be the lowest code. step works only
 * from a row that an earlier match or click has marked.
 */
#include "AccountSearchModel.h"

#include <algorithm>
#include <cwctype>

namespace {

wchar_t foldCase(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }

bool startsWithNoCase(const std::wstring& text, const std::wstring& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (foldCase(text[i]) != foldCase(prefix[i]))
            return false;
    return true;
}

} // namespace

void AccountSearchModel::setItems(std::vector<std::wstring> items)
{
    m_items = std::move(items);
    m_selected = m_mark = -1;
}

void AccountSearchModel::open()
{
    std::sort(m_items.begin(), m_items.end());
    m_selected = m_mark = -1;
    m_suppress = false;
}

std::optional<AccountSearchModel::EditUpdate> AccountSearchModel::textChanged(const std::wstring& text, int caret)
{
    if (m_suppress)
        return std::nullopt;
    // Set first, so the early returns below leave completion off; a match clears it again.
    m_suppress = true;
    m_typed = text;
    if (text.empty()) {
        m_selected = -1;
        return std::nullopt;
    }
    const int c = std::clamp(caret, 0, static_cast<int>(text.size()));
    // The mark itself stays, so after a search without a match step still moves on from the last
    // marked row.
    if (m_mark >= 0 && m_selected == m_mark)
        m_selected = -1;
    const std::wstring prefix = text.substr(0, c);
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const std::wstring& item) { return startsWithNoCase(item, prefix); });
    if (it == m_items.end())
        return std::nullopt; // stays suppressed until the next key
    m_selected = m_mark = static_cast<int>(it - m_items.begin());
    m_chosen = *it;
    m_suppress = false;
    // With "A10" listed, "a1" and caret 2 give "A10" with 2 to 3 selected, so the next typed
    // character replaces the completed tail.
    return EditUpdate{m_chosen, c, static_cast<int>(m_chosen.size())};
}

std::optional<AccountSearchModel::EditUpdate> AccountSearchModel::step(bool down)
{
    if (m_mark < 0 || m_items.empty())
        return std::nullopt;
    const int n = static_cast<int>(m_items.size());
    // Adding n keeps Up from going negative: with 3 rows, Up from row 0 gives (0 + 3 - 1) % 3 = 2.
    m_mark = down ? (m_mark + 1) % n : (m_mark + n - 1) % n;
    m_selected = m_mark;
    m_chosen = m_items[m_mark];
    m_suppress = true; // showing the code must not complete it again
    return EditUpdate{m_chosen, 0, static_cast<int>(m_chosen.size())};
}

std::optional<AccountSearchModel::EditUpdate> AccountSearchModel::click(int row)
{
    if (row < 0 || row >= static_cast<int>(m_items.size()))
        return std::nullopt;
    m_selected = m_mark = row;
    m_chosen = m_items[row];
    m_suppress = true;
    const int end = static_cast<int>(m_chosen.size());
    return EditUpdate{m_chosen, end, end};
}
