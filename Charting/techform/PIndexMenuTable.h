#pragma once

#include <string>
#include <vector>

// The indicator menu of the technical chart: one entry per indicator type, in seven
// groups, each entry running the command 4097 + its type id.
struct PIndexMenuEntry {
    int group = 0;        // 1..7: the group items IndexType1 .. IndexType7
    int typeId = 0;
    int tag = 0;          // the command: 4097 + typeId
    std::string name;     // object name: "MISelectIndex" + type id
};

namespace techmenu {

std::vector<PIndexMenuEntry> IndexMenuEntries();

// The period menu: the item checked for a period code ("" for codes that check none).
std::string CycleItemForPeriod(int periodCode);
// The command of a period item ("MI_CYC_DAY" -> 31 ...), 0 for an unknown name.
int CommandForCycleItem(const std::string& name);
// Every period item in menu order.
const std::vector<std::string>& CycleItems();

// The indicator type a lower pane gets by its number when panes are added: 1 VOL,
// 2 MACD, 3 RSI, 4 KDJ, 5 BIAS, 6 ASI, 7 OBV, 8 LW_R; 0 for any other number.
int DefaultPaneType(int pane);

} // namespace techmenu
