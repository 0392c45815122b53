/*
 * Keeps the contract menu's captions and the index of the checked one. Captions are stored as
 * given, but lookups compare them with the ampersands stripped, so "&ABC" and "ABC" count as the
 * same symbol. The checked index is -1 or a valid position, which Remove has to restore after the
 * list shifts.
 */
#include "PContractMenuModel.h"

#include <algorithm>

std::string PContractMenuModel::StripAmpersands(const std::string& caption)
{
    std::string out;
    out.reserve(caption.size());
    for (char c : caption)
        if (c != '&')
            out.push_back(c);
    return out;
}

bool PContractMenuModel::Has(const std::string& symbol) const
{
    const std::string s = StripAmpersands(symbol);
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const std::string& item) { return StripAmpersands(item) == s; });
}

bool PContractMenuModel::Add(const std::string& symbol, bool unique)
{
    if (unique && Has(symbol))
        return false;
    m_items.push_back(symbol);
    return true;
}

void PContractMenuModel::Remove(const std::string& symbol, bool allBut)
{
    const std::string s = StripAmpersands(symbol);
    // The caption is saved before erasing because indexes move: with A, B, C and C checked at 2,
    // removing A leaves C checked at 1.
    const std::string checked = m_checked >= 0 ? m_items[static_cast<size_t>(m_checked)] : std::string();
    if (allBut) {
        // Duplicates of the symbol all stay, and a symbol that is not listed empties the menu.
        m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                     [&](const std::string& item) { return StripAmpersands(item) != s; }),
                      m_items.end());
    } else {
        auto it = std::find_if(m_items.begin(), m_items.end(),
                               [&](const std::string& item) { return StripAmpersands(item) == s; });
        if (it != m_items.end())
            m_items.erase(it);
    }
    // Nothing stays checked if the checked caption is gone. This search compares the stored text
    // exactly, ampersands included.
    m_checked = -1;
    if (!checked.empty()) {
        auto it = std::find(m_items.begin(), m_items.end(), checked);
        if (it != m_items.end())
            m_checked = static_cast<int>(it - m_items.begin());
    }
}

void PContractMenuModel::Check(const std::string& symbol)
{
    const std::string s = StripAmpersands(symbol);
    // Cleared first, so an unknown symbol leaves no item checked; among duplicates the first is
    // taken.
    m_checked = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (StripAmpersands(m_items[i]) == s) {
            m_checked = static_cast<int>(i);
            return;
        }
    }
}
