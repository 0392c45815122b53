/*
 * Pins down the built-in command and hot key tables, the wizard's search order and the shortcut
 * lookup. The tests work on copies of the tables, so a change in one test does not reach another.
 */
#include "tagCmdAttr.h"

#include <gtest/gtest.h>

using namespace ChartCommands;

namespace {
// Turns indexes from matchCommands into codes, so a failure shows readable names. The indexes must
// come from the same table.
std::vector<std::string> codes(const std::vector<tagCmdAttr>& table, const std::vector<int>& found)
{
    std::vector<std::string> out;
    for (int i : found) out.push_back(table[std::size_t(i)].code);
    return out;
}
} // namespace

TEST(ChartCommands, TableHoldsElevenViewCommandsThenTheIndicators)
{
    const auto table = builtInCommands();
    ASSERT_EQ(table.size(), 66u);
    EXPECT_EQ(table[2].id, 7);
    EXPECT_EQ(table[2].name, "change to next cycle type");
    EXPECT_EQ(table[10].id, 45);
    EXPECT_EQ(table[11].id, 4106);
    EXPECT_EQ(table[11].name, "K-line");
    EXPECT_EQ(table[12].name, "Tower");
    EXPECT_EQ(table[65].code, "VOL");
    for (const tagCmdAttr& c : table) {
        EXPECT_EQ(c.flags, kFlagEnabled);
        // Ids below 4097 are the view commands, the only ones without a code.
        EXPECT_EQ(c.code.empty(), c.id < 4097) << c.id;
    }
    const auto keys = builtInHotKeys();
    ASSERT_EQ(keys.size(), 11u);
    // Virtual key plus modifier bits: 16503 is 0x4077 (Ctrl+F8), 8232 is 0x2028 (Shift+Down) and
    // 8230 is 0x2026 (Shift+Up).
    const int expected[] = {33, 34, 119, 16503, 120, 38, 40, 37, 39, 8232, 8230};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].command, int(i));
        EXPECT_EQ(keys[i].shortcut, expected[i]);
    }
}

TEST(ChartCommands, WizardListsExactCodeFirstThenTableOrder)
{
    const auto table = builtInCommands();
    EXPECT_EQ(codes(table, matchCommands(table, "MA")),
              (std::vector<std::string>{"MA", "MACD", "DMA", "EXPMA", "VMACD"}));
    EXPECT_EQ(codes(table, matchCommands(table, "K")),
              (std::vector<std::string>{"K", "KD", "KDJ", "SLOWKD", "MIKE"}));
    // The name is searched too ("Tower"), with case as stored.
    EXPECT_EQ(codes(table, matchCommands(table, "ower")), (std::vector<std::string>{"TWR"}));
    EXPECT_TRUE(matchCommands(table, "").empty());
    // View commands have no code and are never listed, whatever their names hold.
    EXPECT_TRUE(matchCommands(table, "change").empty());
}

TEST(ChartCommands, DisabledCommandsAreNotListed)
{
    auto table = builtInCommands();
    for (tagCmdAttr& c : table)
        if (c.code == "MACD") c.flags = 0;
    EXPECT_EQ(codes(table, matchCommands(table, "MA")), (std::vector<std::string>{"MA", "DMA", "EXPMA", "VMACD"}));
}

TEST(ChartCommands, FirstBindingWins)
{
    const auto table = builtInCommands();
    auto keys = builtInHotKeys();
    EXPECT_EQ(findShortcut(table, keys, 16503), 8);
    // Entry 2 now has the same value as entry 3, which belongs to command 8; the earlier entry
    // must win.
    keys[2].shortcut = 16503; // command 7 bound to Ctrl+F8 as well
    EXPECT_EQ(findShortcut(table, keys, 16503), 7);
    EXPECT_EQ(findShortcut(table, keys, 119), 0); // F8 is free now
    // No entry holds 0 here, so the result means "nothing found".
    EXPECT_EQ(findShortcut(table, keys, 0), 0);
}
