/*
 * Checks the indicator and period tables behind the menus and the list of contracts. Table lookups
 * answer an empty name or 0 when nothing matches, while the contract list keeps texts as they were
 * added and ignores ampersands when it compares them.
 */
#include "PContractMenuModel.h"
#include "PIndexMenuTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

TEST(PIndexMenuTableTest, GroupsHoldTheirTypesInOrderWithTheirCommands)
{
    const auto entries = techmenu::IndexMenuEntries();
    std::map<int, std::vector<int>> groups;
    for (const auto& e : entries) {
        groups[e.group].push_back(e.typeId);
        // Type 9, for example, has command 4106.
        EXPECT_EQ(4097 + e.typeId, e.tag);
        EXPECT_EQ("MISelectIndex" + std::to_string(e.typeId), e.name);
    }
    EXPECT_EQ((std::vector<int>{1, 9, 4, 77}), groups[1]);
    EXPECT_EQ(15u, groups[3].size());
    EXPECT_EQ(31, groups[3][9]);
    EXPECT_EQ((std::vector<int>{20}), groups[7]);
    EXPECT_EQ(56u, entries.size());
}

TEST(PIndexMenuTableTest, PeriodItems)
{
    EXPECT_EQ("MI_CYC_ANYMIN", techmenu::CycleItemForPeriod(4));
    EXPECT_EQ("MI_CYC_DAY", techmenu::CycleItemForPeriod(9));
    EXPECT_EQ("", techmenu::CycleItemForPeriod(1));
    EXPECT_EQ(43, techmenu::CommandForCycleItem("MI_CYC_ANYMIN"));
    EXPECT_EQ(0, techmenu::CommandForCycleItem("nothing"));
    EXPECT_EQ(13u, techmenu::CycleItems().size());
}

TEST(PContractMenuModelTest, UniqueAddRemoveAndCheckCompareWithoutAmpersands)
{
    PContractMenuModel m;
    EXPECT_TRUE(m.Add("EUR/&USD", false));
    EXPECT_FALSE(m.Add("EUR/USD", true));
    EXPECT_TRUE(m.Add("XAU/USD", true));
    EXPECT_TRUE(m.Add("XAG/USD", true));
    m.Check("EUR/USD");
    EXPECT_EQ(0, m.CheckedItem());
    m.Remove("XAU/USD", false);
    EXPECT_EQ((std::vector<std::string>{"EUR/&USD", "XAG/USD"}), m.Items());
    // True turns the call round: the other items go, and the check stays on the one named.
    m.Remove("EUR/USD", true);
    EXPECT_EQ((std::vector<std::string>{"EUR/&USD"}), m.Items());
    EXPECT_EQ(0, m.CheckedItem());
    // A doubled ampersand is no escape here; both characters are dropped.
    EXPECT_EQ("EUR/USD", PContractMenuModel::StripAmpersands("&EUR/&&USD"));
}
