/*
 * Exercises a store that keeps parameter values per indicator type id and mirrors them in an ini
 * file. The usual path is to write ini text into a temporary folder, construct the store on that
 * path (which loads it), change it through Store or Erase, call Save, and compare the file byte
 * for byte or load it into a second store. Other cases feed in damaged or contradictory files and
 * fix what the loader makes of them. The fixture gives each test its own folder, while the final
 * test reads the process-wide instance.
 */
#include "PIndexParameterManager.h"

#include "TempDir.h"

#include <platform/base/IniFile.h>

#include "PModulePath.h"

#include <wkl/common/PSingletonHolder.h>

#include <gtest/gtest.h>

namespace {

// The four numbers are minimum, maximum, default and current value, in that order. The tests index
// the list by position, so LONG must stay at 0 and SHORT at 1.
PIndexParamList macdParams(int longValue, int shortValue, int m)
{
    return {{"LONG", {20, 100, 26, longValue}}, {"SHORT", {5, 40, 12, shortValue}}, {"M", {2, 60, 9, m}}};
}

PIndexParamList rsiParams(int n1, int n2, int n3)
{
    return {{"N1", {2, 100, 6, n1}}, {"N2", {2, 100, 12, n2}}, {"N3", {2, 100, 24, n3}}};
}

class PIndexParameterManagerTest : public ::testing::Test
{
protected:
    // Builds the path without creating the file. A test that wants a file has to write it before
    // it constructs the store, because the constructor does the loading.
    std::string iniPath() const { return (m_dir / "Chart.ini").string(); }
    TempDir m_dir;
};

TEST_F(PIndexParameterManagerTest, FirstStartWithoutFileHasNoValuesAndSavesCountZero)
{
    PIndexParameterManager store(iniPath());
    EXPECT_TRUE(store.GetValues().empty());
    PIndexParamList params = macdParams(26, 12, 9);
    // With nothing stored for type 17, Apply reports false and leaves the list as it was.
    EXPECT_FALSE(store.Apply(17, params));
    EXPECT_EQ(params[1].second.m_value, 12);

    ASSERT_TRUE(store.Save());
    // An empty store still writes its main section, so the next start finds an explicit count of
    // 0.
    EXPECT_EQ(TempDir::read(iniPath()), "[index params]\ncount=0\n");
}

TEST_F(PIndexParameterManagerTest, EveryLoadedNameCanBeSavedAgain)
{
    // A carriage return inside a line ends it: "LO\rNG=30" holds the names "LO" (no
    // value, not a key) and "NG".
    TempDir::write(iniPath(), "[index params]\ncount=1\n[index params.0]\nID=17\nLO\rNG=30\n[ index params.0 ]\nM=9\n");
    PIndexParameterManager store(iniPath());
    ASSERT_EQ(store.GetValues().count(17), 1u);
    ASSERT_TRUE(store.Save());
    PIndexParameterManager again(iniPath());
    // Comparing the whole maps covers whatever the loader made of the header with blanks, not just
    // the one name checked below.
    EXPECT_EQ(again.GetValues(), store.GetValues());
    EXPECT_EQ(again.GetValues().at(17).at("NG"), 30);
}

TEST_F(PIndexParameterManagerTest, SaveWritesTypesInAscendingOrderAndNamesInByteOrder)
{
    // Stored RSI first, MACD second: the file still numbers MACD (17) before RSI (31).
    TempDir::write(iniPath(), "[themes]\ncount=1\n");
    // The file holds a foreign section. Saving must keep it and put the store's own sections after
    // it.
    PIndexParameterManager store(iniPath());
    store.Store(31, rsiParams(7, 14, 28));
    store.Store(17, macdParams(30, 10, 9));
    ASSERT_TRUE(store.Save());
    // The names come out as LONG, M, SHORT although the list order is LONG, SHORT, M. Just the
    // values are written; limits and defaults stay with the definitions.
    EXPECT_EQ(TempDir::read(iniPath()),
              "[themes]\ncount=1\n\n"
              "[index params]\ncount=2\n\n"
              "[index params.0]\nID=17\nLONG=30\nM=9\nSHORT=10\n\n"
              "[index params.1]\nID=31\nN1=7\nN2=14\nN3=28\n");

    PIndexParameterManager again(iniPath());
    EXPECT_EQ(again.GetValues(), store.GetValues());
    PIndexParamList params = macdParams(26, 12, 9);
    EXPECT_TRUE(again.Apply(17, params));
    EXPECT_EQ(params[0].second.m_value, 30);
    EXPECT_EQ(params[1].second.m_value, 10);
    EXPECT_EQ(params[1].second.m_default, 12); // limits and default untouched
    EXPECT_EQ(params[1].second.m_min, 5);
}

TEST_F(PIndexParameterManagerTest, ApplySetsMatchingNamesOnlyAndIgnoresLimits)
{
    PIndexParameterManager store;
    // N1 is 500 against a maximum of 100, and X has no counterpart in the RSI list, so one call
    // sets up both cases.
    store.Store(31, {{"N1", {2, 100, 6, 500}}, {"X", {0, 0, 0, 3}}});
    PIndexParamList params = rsiParams(6, 12, 24);
    EXPECT_TRUE(store.Apply(31, params));
    EXPECT_EQ(params[0].second.m_value, 500); // outside the limit, applied as it is
    EXPECT_EQ(params[1].second.m_value, 12);
    EXPECT_EQ(store.GetValues().at(31).at("X"), 3); // unmatched names stay stored

    // N1 is stored under type 31, but the lookup goes by type id first, so a list for type 28 gets
    // nothing despite the matching name.
    PIndexParamList other = {{"N1", {0, 0, 1, 1}}};
    EXPECT_FALSE(store.Apply(28, other));
    EXPECT_EQ(other[0].second.m_value, 1);
}

TEST_F(PIndexParameterManagerTest, StoreReplacesAllValuesOfTheTypeAndLaterDuplicateWins)
{
    PIndexParameterManager store;
    store.Store(17, macdParams(30, 10, 9));
    // The second call replaces the first one's values instead of merging: LONG and M vanish, and
    // of the two SHORT entries 11 and 13 the later 13 stays.
    store.Store(17, {{"SHORT", {0, 0, 0, 11}}, {"SHORT", {0, 0, 0, 13}}});
    EXPECT_EQ(store.GetValues().at(17), (PIndexParameterManager::NameValues{{"SHORT", 13}}));
}

TEST_F(PIndexParameterManagerTest, EraseRemovesTheTypeAndTheNextSaveDropsItsSection)
{
    PIndexParameterManager store(iniPath());
    store.Store(17, macdParams(30, 10, 9));
    store.Store(31, rsiParams(7, 14, 28));
    ASSERT_TRUE(store.Save());

    // Erase returns the number of types removed, so repeating it gives 0 and does no harm.
    EXPECT_EQ(store.Erase(17), 1);
    EXPECT_EQ(store.Erase(17), 0);
    ASSERT_TRUE(store.Save());
    // Section 0 now belongs to RSI alone; no key of MACD and no section 1 are left.
    EXPECT_EQ(TempDir::read(iniPath()),
              "[index params]\ncount=1\n\n[index params.0]\nID=31\nN1=7\nN2=14\nN3=28\n");
    PIndexParameterManager again(iniPath());
    EXPECT_EQ(again.GetValues().count(17), 0u);
    EXPECT_EQ(again.GetValues().at(31).size(), 3u);
}

TEST_F(PIndexParameterManagerTest, LaterSectionWithTheSameIdReplacesTheEarlierOneEntirely)
{
    TempDir::write(iniPath(), "[index params]\ncount=2\n"
                              "[index params.0]\nID=17\nLONG=30\nSHORT=10\n"
                              "[index params.1]\nID=17\nM=5\n");
    // The result has no LONG or SHORT: a repeated ID swaps the whole value map rather than adding
    // M to it.
    PIndexParameterManager store(iniPath());
    EXPECT_EQ(store.GetValues().at(17), (PIndexParameterManager::NameValues{{"M", 5}}));
}

TEST_F(PIndexParameterManagerTest, TextThatIsNoIntegerReadsAsZero)
{
    TempDir::write(iniPath(), "[index params]\ncount=3\n"
                              "[index params.0]\nID=31\nN1=abc\nN2= 14 \nN3=12abc\nN1=8\n"
                              "[index params.1]\nN1=5\n"
                              "[index params.2]\nID=x17\nM=99999999999\n");
    // A number must fill the whole text: "12abc" gives 0, not 12, and 99999999999 does not fit an
    // int and gives 0 as well. N1 first reads "abc", then 8 from its later line.
    PIndexParameterManager store(iniPath());
    // A later key of the same name wins; blanks around a number are no fault.
    EXPECT_EQ(store.GetValues().at(31), (PIndexParameterManager::NameValues{{"N1", 8}, {"N2", 14}, {"N3", 0}}));
    // Both sections without a usable "ID" land under type id 0; the later one wins.
    EXPECT_EQ(store.GetValues().at(0), (PIndexParameterManager::NameValues{{"M", 0}}));
    // Three sections become two types, 31 and 0, because sections 1 and 2 share id 0.
    EXPECT_EQ(store.GetValues().size(), 2u);
}

TEST_F(PIndexParameterManagerTest, CountBeyondTheSectionsGivesAnEmptyMapUnderTypeZero)
{
    TempDir::write(iniPath(), "[index params]\ncount=2147483647\n"
                              "[index params.0]\nID=0\nN=1\n"
                              "[index params.1]\nID=31\nN1=7\n"
                              "[index params.7]\nID=28\nN=4\n"
                              "[index params.01]\nID=40\nN=4\n");
    // Loading has to cope with a count of 2147483647 although four numbered sections exist.
    PIndexParameterManager store(iniPath());
    EXPECT_EQ(store.GetValues().at(31).at("N1"), 7);
    // Section 7 is found although sections 2 to 6 are missing, so a gap does not end the loading.
    EXPECT_EQ(store.GetValues().at(28).at("N"), 4);
    EXPECT_EQ(store.GetValues().count(40), 0u); // not a name the store writes
    EXPECT_TRUE(store.GetValues().at(0).empty()); // the missing sections came after section 0
}

TEST_F(PIndexParameterManagerTest, ACountBelowTheSectionsReadsOnlyTheFirstOnes)
{
    TempDir::write(iniPath(), "[index params]\ncount=1\n"
                              "[index params.0]\nID=17\nM=5\n"
                              "[index params.1]\nID=31\nN1=7\n");
    // The count decides what is read: with count=1 section 0 is loaded and the complete section 1
    // is passed over.
    PIndexParameterManager store(iniPath());
    EXPECT_EQ(store.GetValues().size(), 1u);
    EXPECT_EQ(store.GetValues().count(31), 0u);
}

TEST_F(PIndexParameterManagerTest, WithoutAPathTheStoreWorksFromMemoryOnly)
{
    PIndexParameterManager store;
    // Without a path Load reports false, as there is nothing to read, while Save below counts as
    // success.
    EXPECT_FALSE(store.Load());
    store.Store(17, macdParams(30, 10, 9));
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.GetValues().size(), 1u);
}

TEST_F(PIndexParameterManagerTest, SetIniPathLoadsOverTheValuesInMemory)
{
    TempDir::write(iniPath(), "[index params]\ncount=1\n\n[index params.0]\nID=31\nN1=7\n");
    PIndexParameterManager store;
    store.Store(17, macdParams(30, 10, 9));
    // Loading adds to the map instead of clearing it: type 17 comes from memory and type 31 from
    // the file, and both are present afterwards.
    EXPECT_TRUE(store.SetIniPath(iniPath()));
    EXPECT_EQ(store.GetValues().count(17), 1u);
    EXPECT_EQ(store.GetValues().at(31).at("N1"), 7);
}

TEST_F(PIndexParameterManagerTest, AFailedSaveReportsFalseAndLeavesTheFileAsItWas)
{
    // The folder of the ini file is a plain file: nothing can be written there.
    TempDir::write(m_dir / "blocker", "x");
    // Construction has to get past the unreadable path too, since the store is used normally until
    // Save.
    PIndexParameterManager store((m_dir / "blocker" / "Chart.ini").string());
    store.Store(17, macdParams(30, 10, 9));
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(TempDir::read(m_dir / "blocker"), "x");
}

TEST(PIndexParameterManagerInstanceTest, TheModuleStoreUsesChartIniInTheControlsFolder)
{
    const std::string folder = *wkl::PSingletonHolder<PModulePath>::Instance();
    ASSERT_FALSE(folder.empty());
    // The file name is appended without a separator, so the folder string has to end with one.
    EXPECT_EQ(PIndexParameterManager::Instance().GetIniPath(), folder + "Chart.ini");
    EXPECT_EQ(&PIndexParameterManager::Instance(), &PIndexParameterManager::Instance());
}

} // namespace
