#pragma once

#include <string>
#include <vector>

// The captions of the contract menu and which one is checked. Captions are symbols;
// they compare with every "&" (a menu accelerator mark) removed.
class PContractMenuModel {
public:
    static std::string StripAmpersands(const std::string& caption);

    // Appends the symbol; with unique set nothing happens when it is listed already.
    // True when an item was added.
    bool Add(const std::string& symbol, bool unique);
    // With allBut set: removes every item whose caption differs from the symbol.
    // Without: removes the first item whose caption equals it.
    void Remove(const std::string& symbol, bool allBut);
    // Checks the item equal to the symbol and unchecks every other one.
    void Check(const std::string& symbol);
    bool Has(const std::string& symbol) const;

    const std::vector<std::string>& Items() const { return m_items; }
    int CheckedItem() const { return m_checked; }
    bool IsChecked(int item) const { return item == m_checked; }

private:
    std::vector<std::string> m_items;
    int m_checked = -1;
};
