/*
 * Holds the fixed tables behind the indicator and period menus and the lookups on them. A period
 * code leads to an item name, and the name leads to a command number, so the two period lookups
 * can be chained. Unknown input gives an empty string or 0 instead of an error.
 */
#include "PIndexMenuTable.h"

#include <array>
#include <utility>

namespace techmenu {

std::vector<PIndexMenuEntry> IndexMenuEntries()
{
    // The position of a row gives the group number and the order within it gives the menu order.
    // Type 77 in the first row becomes group 1, tag 4174 and name MISelectIndex77.
    static const std::vector<std::vector<int>> groups = {
        {1, 9, 4, 77},
        {5, 6, 16, 10, 17, 11, 12, 13, 14, 18, 21, 22, 74, 76},
        {24, 23, 25, 26, 38, 28, 29, 37, 30, 31, 33, 34, 27, 71, 73},
        {19, 32, 51, 41, 42, 44, 45, 40, 39, 75, 52},
        {53, 54, 58, 56, 57, 35, 36, 72},
        {47, 48, 50},
        {20},
    };
    std::vector<PIndexMenuEntry> out;
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int type : groups[g]) {
            PIndexMenuEntry e;
            e.group = static_cast<int>(g) + 1;
            e.typeId = type;
            e.tag = 4097 + type;
            e.name = "MISelectIndex" + std::to_string(type);
            out.push_back(e);
        }
    }
    return out;
}

namespace {
// Period item, its command and the period code it selects.
struct CycleItem {
    const char* name;
    int command;
    int period;
};
// Row order is the menu order that CycleItems returns. The size must equal the number of rows: a
// spare slot would have a null name, which the string comparison and copy below cannot take.
constexpr std::array<CycleItem, 13> kCycles = {{
    {"MI_CYC_DAY", 31, 9},
    {"MI_CYC_WEEK", 32, 10},
    {"MI_CYC_MONTH", 33, 11},
    {"MI_CYC_SEASON", 34, 12},
    {"MI_CYC_YEAR", 35, 13},
    {"MI_CYC_ANYDAY", 36, 14},
    {"MI_CYC_1MIN", 37, 2},
    {"MI_CYC_3MIN", 38, 3},
    {"MI_CYC_5MIN", 39, 5},
    {"MI_CYC_15MIN", 40, 6},
    {"MI_CYC_30MIN", 41, 7},
    {"MI_CYC_60MIN", 42, 8},
    {"MI_CYC_ANYMIN", 43, 4},
}};
} // namespace

std::string CycleItemForPeriod(int periodCode)
{
    // Codes are unique, so the first match is the only one: 4 gives MI_CYC_ANYMIN, while 1 has no
    // row and gives "".
    for (const auto& c : kCycles)
        if (c.period == periodCode)
            return c.name;
    return std::string();
}

int CommandForCycleItem(const std::string& name)
{
    for (const auto& c : kCycles)
        if (name == c.name)
            return c.command;
    return 0;
}

const std::vector<std::string>& CycleItems()
{
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        for (const auto& c : kCycles)
            v.emplace_back(c.name);
        return v;
    }();
    return items;
}

int DefaultPaneType(int pane)
{
    // Slot 0 only fills the place of the price pane, so the pane number can index directly. Slots
    // 1 and 2 match the types PTechChart::BuildDefaultPanes uses.
    static constexpr std::array<int, 9> kTypes = {0, 77, 17, 31, 28, 23, 53, 56, 29};
    return pane >= 1 && pane <= 8 ? kTypes[static_cast<size_t>(pane)] : 0;
}

} // namespace techmenu
