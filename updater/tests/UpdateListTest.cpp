/*
 * Feeds hand-written index files to CUpdateList::Load and checks which entries it selects, how it
 * rewrites them and what it stores in the profile. The fixture lays out a small installation;
 * select() builds an index with one entry and hands it to load(), which writes the file, reads it
 * with a fresh list and returns the chosen entries. The names reported for display are collected
 * in rows, and the list stays in the fixture, so that a test can ask it for more after load().
 * Nothing is downloaded here.
 */
#include "TempDir.h"
#include "TestPki.h"
#include "UpdateList.h"

#include "platform/base/IniFile.h"
#include "platform/base/ProfileStore.h"

#include <gtest/gtest.h>

using namespace vukaupdate;
namespace fs = std::filesystem;

namespace {

// The installation offers one target for each version rule: programs with a version note, a file
// without one, an ini file with a LastUpdate section and one without.
class UpdateListTest : public ::testing::Test
{
protected:
    UpdateListTest() : profile(dir / "profile")
    {
        fs::create_directories(install() / "Update" / "Temp");
        testpki::writeFile(install() / "Update" / "VUKAupdate", testpki::elfProgram("1.0.2.3"));
        testpki::writeFile(install() / "VUKA", testpki::elfProgram("1.0.2.3"));
        testpki::writeFile(install() / "data.bin", "no version");
        testpki::writeFile(install() / "lang_en.ini", "[LastUpdate]\nlast=1.0.20110216\n");
        testpki::writeFile(install() / "plain.ini", "[Config]\nx=1\n");
    }

    fs::path install() const { return dir / "inst"; }

    // One entry; returns the selected entries.
    std::vector<UpdateFileEntry> select(const std::string& name, const std::string& position,
                                        const std::string& version, int needVersion, int iniVersion = 0)
    {
        // Values go into the index as they are, so an empty name or position becomes a key without
        // a value, which is a case of its own below.
        return load("[updateList]\ncount=1\nFileName0=" + name + "\nFilePosition0=" + position +
                    "\nFileVersion0=" + version + "\nNeedVersion0=" + std::to_string(needVersion) +
                    "\nIniVersion0=" + std::to_string(iniVersion) + "\nFileURL0=https://h/" + name + "\n");
    }

    // Starts over on each call, with empty rows and a new list, so one test may load several
    // indexes. The file is written to Update/Temp under the installation.
    std::vector<UpdateFileEntry> load(const std::string& index)
    {
        const fs::path file = install() / "Update" / "Temp" / "upgradeIndex.ini";
        testpki::writeFile(file, index);
        rows.clear();
        list = std::make_unique<CUpdateList>(
            UpdateListContext{install(), install() / "Update" / "VUKAupdate", "1.0.2.3", "VUKA", &profile,
                              install() / "Update" / "publisher-ca.pem"},
            [this](const std::string& n) { rows.push_back(n); });
        list->Load(file);
        // Load takes the index file with it: once read, it must not be left in the temporary
        // folder.
        EXPECT_FALSE(fs::exists(file));
        return list->files();
    }

    // Must stay above profile, whose path is built from it.
    TempDir dir;
    platform::ProfileStore profile;
    std::vector<std::string> rows;
    std::unique_ptr<CUpdateList> list;
};

// One index entry and whether it is to be selected. what also becomes the name of the test, so it
// must be unique, even after its blanks and commas have turned into underscores.
struct RuleCase
{
    const char* what;
    const char* name;
    const char* position;
    const char* version;
    int needVersion;
    int iniVersion;
    bool selected;
};

// GoogleTest uses this to name the case in a failure, where it would otherwise print the bytes of
// the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.what; }

class SelectionRules : public UpdateListTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(SelectionRules, DecideWhichFilesAreFetched)
{
    const RuleCase& c = GetParam();
    const auto files = select(c.name, c.position, c.version, c.needVersion, c.iniVersion);
    EXPECT_EQ(files.size(), c.selected ? 1u : 0u) << c.what;
    // A refused entry must not show up as a row either.
    EXPECT_EQ(rows.size(), c.selected ? 1u : 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SelectionRules,
    ::testing::Values(
        RuleCase{"empty name", "", "new.bin", "1", 1, 0, false},
        RuleCase{"parked name", "updatemodule.tmp.zip", "x.zip", "1", 1, 0, false},
        RuleCase{"empty position", "a.bin", "", "1", 1, 0, false},
        RuleCase{"absolute position", "a.bin", "\\etc\\a.bin", "1", 1, 0, false},
        RuleCase{"slash-absolute position", "a.bin", "/etc/a.bin", "1", 1, 0, false},
        RuleCase{"drive position", "a.bin", "C:\\a.bin", "1", 1, 0, false},
        RuleCase{"dot-dot position", "a.bin", "sub\\..\\..\\a.bin", "1", 1, 0, false},
        RuleCase{"dot position", "a.bin", "sub\\.\\a.bin", "1", 1, 0, false},
        RuleCase{"empty part", "a.bin", "sub\\\\a.bin", "1", 1, 0, false},
        RuleCase{"name with dot-dot", "..", "a.bin", "1", 1, 0, false},
        RuleCase{"name with dot-dot inside", "a..b", "a.bin", "1", 1, 0, false},
        RuleCase{"name with slash", "x/a.bin", "a.bin", "1", 1, 0, false},
        RuleCase{"name with backslash", "x\\a.bin", "a.bin", "1", 1, 0, false},
        RuleCase{"missing target, need 0", "n.bin", "sub\\n.bin", "1.0.0.0", 0, 0, true},
        RuleCase{"missing target, need 1", "n.bin", "n.bin", "1.0.0.0", 1, 0, true},
        RuleCase{"existing, need 0, other version", "VUKA", "VUKA", "9.9.9.9", 0, 0, false},
        RuleCase{"existing, same version", "VUKA", "VUKA", "1.0.2.3", 1, 0, false},
        RuleCase{"version compared as text", "VUKA", "VUKA", "1.0.2.03", 1, 0, true},
        RuleCase{"newer version", "VUKA", "VUKA", "1.0.2.4", 1, 0, true},
        RuleCase{"unversioned target, listed version", "data.bin", "data.bin", "1.0.0.0", 1, 0, true},
        RuleCase{"unversioned target, empty version", "data.bin", "data.bin", "", 1, 0, false},
        RuleCase{"ini same last", "lang_en.ini", "lang_en.ini", "1.0.20110216", 1, 1, false},
        RuleCase{"ini other last", "lang_en.ini", "lang_en.ini", "1.0.20120101", 1, 1, true},
        RuleCase{"ini without LastUpdate", "plain.ini", "plain.ini", "1.0.20110216", 1, 1, true},
        RuleCase{"ini missing with empty version", "gone.ini", "gone.ini", "", 1, 1, false},
        RuleCase{"ini flag without need version", "lang_en.ini", "lang_en.ini", "2", 0, 1, false}),
    [](const ::testing::TestParamInfo<RuleCase>& param) {
        // Test names may hold letters, digits and underscores only: "missing target, need 0"
        // becomes missing_target__need_0. The cast is needed because isalnum is undefined for
        // negative char values.
        std::string n = param.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(UpdateListTest, TargetBehindALinkOutOfTheInstallationIsRefused)
{
    fs::create_directories(dir / "outside");
    // The position out\evil.bin looks harmless as text; only a look at the disk shows that it
    // leads out of the installation.
    fs::create_directory_symlink(dir / "outside", install() / "out");
    EXPECT_TRUE(select("evil.bin", "out\\evil.bin", "1", 1).empty());
}

TEST_F(UpdateListTest, EveryEntryInASharedFolderIsCheckedOnItsOwn)
{
    // Folders are resolved once for all their entries: a refused folder stays refused for
    // every later entry, and a link among plain files is refused too.
    fs::create_directories(dir / "outside");
    fs::create_directory_symlink(dir / "outside", install() / "out");
    fs::create_directories(install() / "Data");
    testpki::writeFile(dir / "outside" / "o.bin", "x");
    fs::create_symlink(dir / "outside" / "o.bin", install() / "Data" / "leak.bin");
    std::string index = "[updateList]\ncount=8\n";
    // Accepted and refused folders take turns, so an answer remembered for one folder would show
    // if it leaked into the next entry. Entries 0, 2 and 6 remain: the others go through the link
    // out, are a link themselves or lie in the updater's folder.
    const char* positions[] = {"Data\\a.bin",    "out\\b.bin",     "Data\\c.bin", "out\\d.bin",
                               "Data\\leak.bin", "Update\\qt.conf", "Data\\e.bin", "Update\\f.bin"};
    for (int i = 0; i < 8; ++i) {
        const std::string d = std::to_string(i);
        index += "FileName" + d + "=f" + d + "\n";
        index += "FilePosition" + d + "=" + positions[i] + "\n";
        // No NeedVersion is given. Entries 0, 2 and 6 are chosen because their targets do not
        // exist yet.
        index += "FileVersion" + d + "=1\n";
    }
    std::vector<std::string> chosen;
    for (const auto& f : load(index))
        chosen.push_back(f.FilePosition);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Data\\a.bin", "Data\\c.bin", "Data\\e.bin"}));
}

TEST_F(UpdateListTest, ThePublisherCaIsNeverReplaced)
{
    // The fixture has no such file, and a missing target would be fetched by the version rules
    // alone, so the refusal must come from the position. The second call uses another file name to
    // show that the name does not matter.
    EXPECT_TRUE(select("publisher-ca.pem", "Update\\publisher-ca.pem", "", 0).empty());
    EXPECT_TRUE(select("ca.pem", "Update\\publisher-ca.pem", "", 0).empty());
}

TEST_F(UpdateListTest, NothingButTheUpdaterItselfIsPlacedInTheUpdatersFolder)
{
    // A file there could decide where the updater loads native code from.
    for (const char* position : {"Update\\qt.conf", "Update\\platforms\\libqxcb.so", "Update\\libQt6Core.so.6",
                                 "update\\..\\Update\\qt.conf"}) {
        SCOPED_TRACE(position);
        EXPECT_TRUE(select("x", position, "", 0).empty());
    }
    EXPECT_EQ(select("qt.conf", "qt.conf", "", 0).size(), 1u); // the installation folder itself is not the updater's
}

TEST_F(UpdateListTest, OwnNewVersionIsParkedAndSetsTag)
{
    // The updater's own file is not a target as long as it runs: the entry keeps its name, for the
    // row and the download, but its position is changed to a parking place in Temp2. The Tag value
    // in the profile is set to 0 along with it.
    const auto files = select("VUKAupdate", "Update\\VUKAupdate", "1.0.2.4", 1);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].FilePosition, "Update\\Temp2\\updatemodule.tmp.zip");
    EXPECT_EQ(files[0].FileName, "VUKAupdate");
    EXPECT_EQ(rows, std::vector<std::string>{"VUKAupdate"});
    EXPECT_EQ(profile.getString("SOFTWARE\\VUKA\\VUKA\\UpgradeVersion", "Tag"), "0");
}

TEST_F(UpdateListTest, OwnSameVersionIsSkippedAndTagUntouched)
{
    EXPECT_TRUE(select("VUKAupdate", "Update\\VUKAupdate", "1.0.2.3", 1).empty());
    // Not even the key may appear, as Tag is written for a parked version only.
    EXPECT_FALSE(profile.keyExists("SOFTWARE\\VUKA\\VUKA\\UpgradeVersion"));
}

TEST_F(UpdateListTest, ReadsEntriesZeroToCountMinusOneAndNeedRestart)
{
    // Section and key names are given in mixed case on purpose, and FileName2 lies beyond the
    // count of 2 and must be left out.
    const auto files = load("[UPDATELIST]\ncount=2\nNeedRestart=1\n"
                            "FileName0=a.bin\nFilePosition0=a.bin\nFileURL0=u0\nIgnoreUsing0=1\n"
                            "filename1=b.bin\nfileposition1=sub\\b.bin\nFileURL1=u1\n"
                            "FileName2=c.bin\nFilePosition2=c.bin\n");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].FileName, "a.bin");
    EXPECT_EQ(files[0].IgnoreUsing, 1);
    EXPECT_EQ(files[1].FilePosition, "sub\\b.bin");
    EXPECT_EQ(files[1].FileURL, "u1");
    // A fresh entry starts unmarked; MarkDownloaded sets this later.
    EXPECT_FALSE(files[1].downloaded);
    EXPECT_EQ(list->countAtReading(), 2);
    EXPECT_EQ(list->needRestart(), 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(UpdateListTest, MissingSectionsAndHugeCountsGiveShortLists)
{
    // Without an updateList section there is nothing to select, and without an executeList section
    // nothing to run; neither is an error.
    EXPECT_TRUE(load("[other]\nx=1\n").empty());
    EXPECT_TRUE(list->executes().empty());
    // The count must not drive a loop or an allocation of that size. Entry 5 is found although 0
    // to 4 do not exist, while FileName007 is not the key of entry 7, which would be FileName7.
    const auto files = load("[updateList]\ncount=2147483647\nFileName5=a.bin\nFilePosition5=a.bin\n"
                            "FileName007=b.bin\nFilePosition007=b.bin\n");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].FileName, "a.bin");
}

TEST_F(UpdateListTest, ReadsTheIndexAsTheProfileFunctionsDo)
{
    // Line ends of every kind, comments, blanks around names and values, quotes, names in
    // any case; the first of duplicate keys and the first section of a name count.
    const std::string index = "; made by hand\r\n[ updateList ]\r\ncount = 3\r\n"
                              "FileName0 = \"a.bin\" \r\nFilePosition0=a.bin\rFileURL0=  https://h/a  \n"
                              "FILEURL0=https://h/second\n# a note\nFileSize0=1234\n"
                              "[other]\nFileName1=x.bin\nFilePosition1=x.bin\n"
                              "[UPDATELIST]\nFileName2=late.bin\nFilePosition2=late.bin\n"
                              "[updateList]\ncount=9\n";
    // Load removes the file it reads, so the profile reader gets a copy of its own. Both must give
    // the same values for the same text.
    testpki::writeFile(dir / "copy.ini", index);
    platform::IniFile profileReader(dir / "copy.ini");
    const auto files = load(index);
    // The count of the first section is 3, but just entry 0 is complete there: entry 1 stands in
    // another section, and entry 2 in a later section of the same name, which does not count.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].FileName, "a.bin");
    EXPECT_EQ(files[0].FileName, profileReader.readString("updateList", "FileName0"));
    EXPECT_EQ(files[0].FileURL, "https://h/a");
    EXPECT_EQ(files[0].FileURL, profileReader.readString("updateList", "fileurl0"));
    EXPECT_EQ(files[0].FileSize, 1234u);
    EXPECT_EQ(profileReader.readString("updateList", "FileName2"), "");
    EXPECT_EQ(profileReader.readInt("updateList", "count", 0), 3);
}

TEST_F(UpdateListTest, LongTextsAreCutAt259Characters)
{
    // 400 characters go in and 259 come out: an overlong value is shortened, and its entry is
    // still selected.
    const std::string url(400, 'u');
    const auto files = load("[updateList]\ncount=1\nFileName0=a.bin\nFilePosition0=a.bin\nFileURL0=" + url + "\n");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].FileURL.size(), 259u);
}

TEST_F(UpdateListTest, ExecuteListKeepsOrderAndRefusesUnsafePositions)
{
    load("[executeList]\ncount=5\n"
         "FilePosition0=tools\\pre.sh\nExecuteBeforeOverwrite0=1\n"
         "FilePosition1=..\\evil\n"
         "FilePosition2=\nFinishExecute2=1\n"
         "FilePosition3=post\nFinishExecute3=1\n"
         "FilePosition4=\\abs\n");
    // Entries 0 and 3 are left, in the order of the index: 1 climbs out with "..", 2 has no
    // position and 4 is absolute. Flags that are not given read as 0, such as FinishExecute of the
    // first entry.
    const auto& ex = list->executes();
    ASSERT_EQ(ex.size(), 2u);
    EXPECT_EQ(ex[0].FilePosition, "tools\\pre.sh");
    EXPECT_EQ(ex[0].ExecuteBeforeOverwrite, 1);
    EXPECT_EQ(ex[0].FinishExecute, 0);
    EXPECT_EQ(ex[1].FilePosition, "post");
    EXPECT_EQ(ex[1].FinishExecute, 1);
}

TEST_F(UpdateListTest, MarkDownloadedMarksTheFirstUnmarkedEntryOfThatName)
{
    load("[updateList]\ncount=3\nFileName0=a.bin\nFilePosition0=a.bin\n"
         "FileName1=a.bin\nFilePosition1=sub\\a.bin\nFileName2=b.bin\nFilePosition2=b.bin\n");
    // Two entries share the name a.bin, so each call marks the next unmarked one, 0 and then 1.
    // The third call finds none left and returns false, just as an unknown name does.
    EXPECT_TRUE(list->MarkDownloaded("a.bin"));
    EXPECT_TRUE(list->files()[0].downloaded);
    EXPECT_FALSE(list->files()[1].downloaded);
    EXPECT_TRUE(list->MarkDownloaded("a.bin"));
    EXPECT_TRUE(list->files()[1].downloaded);
    EXPECT_FALSE(list->MarkDownloaded("a.bin"));
    EXPECT_FALSE(list->MarkDownloaded("none"));
}

} // namespace
