/*
 * Checks the indicator definitions that a record loads by type id. The first tests compare each
 * definition with a golden text file and fix what a record looks like for ids that define nothing
 * or just a name. The later ones follow a user's value from one record through the process-wide
 * parameter store into records built afterwards. That store outlives a single test, so the fixture
 * for those cases removes what it stored.
 */
#include "CatalogueDump.h"
#include "PIndexParameterManager.h"
#include "PIndexParameters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// The fixture: one block per type id, blank-line separated, first line "<id> <name>".
std::map<int, std::string> goldenBlocks()
{
    // If the file cannot be opened, the loop below reads nothing and the map stays empty, which
    // the size check in the golden test then reports.
    std::ifstream in(CATALOGUE_FIXTURE_DIR "/catalogue.golden");
    std::map<int, std::string> blocks;
    std::string line, block;
    // std::stoi reads the leading digits and stops at the blank, so a block starting "17 MACD"
    // gets key 17. Empty blocks are skipped, which makes repeated blank lines harmless, and
    // emplace keeps the first block of a repeated id.
    auto flush = [&] {
        if (!block.empty())
            blocks.emplace(std::stoi(block), block);
        block.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty())
            flush();
        else
            block += line + '\n';
    }
    // The last block may end at the end of the file without a blank line, so it has to be added
    // here.
    flush();
    return blocks;
}

PIndexParameters freshRecord(int typeId)
{
    // Id 0 has no definition, so the name and lines in the dump come from InitByType alone.
    PIndexParameters record(0);
    record.m_kind = -1; // shows which definitions set no display kind
    record.InitByType(typeId);
    return record;
}

TEST(PIndexParametersTest, EveryDefinitionMatchesTheGoldenDump)
{
    const std::map<int, std::string> golden = goldenBlocks();
    // Stops early on a missing or shortened fixture; with an empty map the loop below would pass
    // without comparing anything.
    ASSERT_EQ(golden.size(), 58u);
    std::vector<int> goldenIds;
    for (const auto& [id, block] : golden) {
        goldenIds.push_back(id);
        EXPECT_EQ(catalogue_dump::dump(freshRecord(id)), block) << "type id " << id;
    }
    // The map is walked in ascending key order, so TypeIds must also list the ids in ascending
    // order, with none extra or absent.
    EXPECT_EQ(PIndexCatalogue::TypeIds(), goldenIds);
}

TEST(PIndexParametersTest, IdsWithoutDefinitionEmptyTheListsAndKeepNameAndKind)
{
    // The smallest int is written as a subtraction because the literal 2147483648 does not fit an
    // int.
    for (int id : {0, 1, 2, 3, 7, 8, 15, 43, 46, 49, 55, 59, 64, 70, 81, 4097, -1, -2147483647 - 1}) {
        PIndexParameters fresh(id);
        EXPECT_EQ(fresh.GetType(), id);
        EXPECT_EQ(fresh.GetName(), "");
        EXPECT_EQ(fresh.GetKind(), kPriceChart);
        EXPECT_TRUE(fresh.GetParams().empty());
        EXPECT_TRUE(fresh.GetLines().empty());

        // Starting from MACD shows what InitByType leaves alone: the old name and pane survive,
        // while the parameters and lines are emptied.
        PIndexParameters rebuilt(17);
        rebuilt.InitByType(id);
        EXPECT_EQ(rebuilt.GetType(), id);
        EXPECT_EQ(rebuilt.GetName(), "MACD");
        EXPECT_EQ(rebuilt.GetKind(), kOwnPane);
        EXPECT_TRUE(rebuilt.GetParams().empty());
        EXPECT_TRUE(rebuilt.GetLines().empty());
    }
}

TEST(PIndexParametersTest, NameOnlyIdsSetTheNameAndKeepTheKind)
{
    const std::pair<int, const char*> cases[] = {{78, "Tick Index"}, {79, "Time Index"}, {80, "Vol"}};
    for (const auto& [id, name] : cases) {
        // Type 40 is an overlay, which differs from the default kind, so an unchanged kind can be
        // told from a reset one.
        PIndexParameters record(40);
        record.InitByType(id);
        EXPECT_EQ(record.GetName(), name);
        EXPECT_EQ(record.GetKind(), kOverlay);
        EXPECT_TRUE(record.GetLines().empty());
        EXPECT_EQ(PIndexParameters(id).GetKind(), kPriceChart);
    }
}

TEST(PIndexParametersTest, DisplayKindOfAgreesWithANewRecord)
{
    // The range also takes in ids without a definition, such as 0 and 81.
    for (int id = -3; id <= 90; ++id)
        EXPECT_EQ(PIndexParameters::DisplayKindOf(id), PIndexParameters(id).GetKind()) << id;
}

TEST(PIndexParametersTest, EachConstructionBuildsItsOwnTrees)
{
    PIndexParameters a(17), b(17);
    ASSERT_EQ(a.GetLines().size(), 3u);
    // Both records are alive here, so differing addresses prove separate formula trees.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(a.GetLines()[i].m_formula.Get(), b.GetLines()[i].m_formula.Get());
    EXPECT_FALSE(a.GetLines()[0].m_color.IsInitialized());
}

class StoredValuesTest : public ::testing::Test
{
protected:
    // Runs even after a failed assertion, so stored values do not reach later tests in the same
    // process.
    void TearDown() override
    {
        PIndexParameterManager::Instance().Erase(17);
        PIndexParameterManager::Instance().Erase(31);
    }
};

TEST_F(StoredValuesTest, StoredValuesReachEveryLaterRecordOfTheirTypeOnly)
{
    PIndexParameters macd(17);
    macd.GetParams()[1].second.m_value = 10; // SHORT, as the dialog would set it
    // Must come before the next record is built, because stored values are applied during
    // construction.
    PIndexParameterManager::Instance().Store(17, macd.GetParams());

    PIndexParameters next(17);
    const PIndexParam& shortParam = next.GetParams()[1].second;
    EXPECT_EQ(next.GetParams()[1].first, "SHORT");
    EXPECT_EQ(shortParam.m_value, 10);
    EXPECT_EQ(shortParam.m_min, 5);
    EXPECT_EQ(shortParam.m_max, 40);
    EXPECT_EQ(shortParam.m_default, 12);

    PIndexParameters dma(12); // has a SHORT of its own
    EXPECT_EQ(dma.GetParams()[0].second.m_value, 10);
    EXPECT_EQ(dma.GetParams()[0].second.m_default, 10);
    // Type 21 also has a SHORT, and it reads 12 rather than the stored 10: values do not spread to
    // other types by name.
    PIndexParameters pri(21);
    EXPECT_EQ(pri.GetParams()[1].first, "SHORT");
    EXPECT_EQ(pri.GetParams()[1].second.m_value, 12);

    PIndexParameterManager::Instance().Erase(17);
    EXPECT_EQ(PIndexParameters(17).GetParams()[1].second.m_value, 12);
}

TEST_F(StoredValuesTest, AStoredValueOutsideTheLimitsIsAppliedUnchanged)
{
    // The zero limits passed here are not taken over; the record keeps the maximum of 100 from its
    // definition.
    PIndexParameterManager::Instance().Store(31, {{"N1", {0, 0, 0, 500}}});
    PIndexParameters rsi(31);
    EXPECT_EQ(rsi.GetParams()[0].second.m_value, 500);
    EXPECT_EQ(rsi.GetParams()[0].second.m_max, 100);
}

} // namespace
