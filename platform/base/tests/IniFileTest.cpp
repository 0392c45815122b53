/*
 * Checks IniFile against real files in a temporary folder: reading rules, edits in place, batches,
 * snapshots and failures. The tests put raw bytes on disk with TempDir::write, act through
 * IniFile, then compare what it reads back and often the exact bytes from TempDir::read. Where a
 * test opens a second IniFile on the same path, it shows that a change reached the disk and not
 * just the first object's memory. The expected strings therefore fix the file format itself, down
 * to line ends and blank lines.
 */
#include "platform/base/IniFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <thread>
#include <tuple>
#include <vector>

using platform::IniFile;

namespace {

// Several tests depend on details here: the repeated Type key, the CR LF line ends, the quoted
// value with a blank after it, and the empty line that ends the first section.
const char* kSample =
    "; chart settings\r\n"
    "[TypeID]\r\n"
    "Type=3\r\n"
    "points data = \"1,2,3\" \r\n"
    "line width=2\r\n"
    "Type=99\r\n"
    "\r\n"
    "[index params.0]\r\n"
    "ID=17\r\n"
    "SHORT=12\r\n"
    "[themes.3]\r\n"
    "name=Dark\r\n";

} // namespace

TEST(IniFile, ReadsWindowsProfileSemantics)
{
    TempDir dir;
    TempDir::write(dir / "Chart.ini", kSample);
    IniFile ini(dir / "Chart.ini");

    EXPECT_EQ(ini.readString("typeid", "TYPE"), "3") << "case-insensitive, first key wins";
    EXPECT_EQ(ini.readString("TypeID", "Points Data"), "1,2,3") << "blanks in key, quotes stripped";
    EXPECT_EQ(ini.readInt("TypeID", "line width", 0), 2);
    EXPECT_EQ(ini.readInt("INDEX PARAMS.0", "id", 0), 17) << "dots in section names";
    EXPECT_EQ(ini.readString("themes.3", "name"), "Dark");
    EXPECT_EQ(ini.readString("themes.3", "missing", "def"), "def");
    EXPECT_EQ(ini.readString("nosection", "name", "d"), "d");

    // Section and key names come back spelled as in the file and in file order, although lookups
    // ignore case.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"TypeID", "index params.0", "themes.3"}));
    // A repeated key is listed once, at its first place, so three names stand for the four lines
    // that sectionValues returns.
    EXPECT_EQ(ini.keys("TypeID"), (std::vector<std::string>{"Type", "points data", "line width"}));
    auto values = ini.sectionValues("TypeID");
    ASSERT_EQ(values.size(), 4u) << "a section read lists every line, duplicates too";
    EXPECT_EQ(values[3], (std::pair<std::string, std::string>{"Type", "99"}));
}

// The strict reader takes the text only if all of it is a number and otherwise returns the
// default. The lenient one reads the leading digits and gives 0 when there are none; it falls back
// to the default only for a missing key. So "12.5" gives 7 and 12, and "x" gives 7 and 0.
TEST(IniFile, IntegerForms)
{
    struct Case
    {
        const char* text;
        int strict;  // default 7
        int lenient; // default 7
    };
    // The strict reader also takes hexadecimal after $ or 0x: $1F is 16 + 15 = 31, and $FFFFFFFF
    // fills all 32 bits, which is -1 as an int. A decimal that is too large gives the default in
    // the strict reader and the largest int in the lenient one. Quotes are gone before either sees
    // the text.
    const Case cases[] = {
        {"42", 42, 42},        {"-42", -42, -42},     {" 37x", 7, 37},
        {"x", 7, 0},           {"$1F", 31, 0},        {"0x1f", 31, 0},
        {"", 7, 0},            {"12.5", 7, 12},       {"+5", 5, 5},
        {"99999999999", 7, 2147483647},               {"$FFFFFFFF", -1, 0},
        {"\"15\"", 15, 15},
    };
    TempDir dir;
    for (const auto& c : cases) {
        // The text as the file holds it.
        TempDir::write(dir / "n.ini", std::string("[N]\nv=") + c.text + "\n");
        IniFile ini(dir / "n.ini");
        EXPECT_EQ(ini.readInt("N", "v", 7), c.strict) << c.text;
        EXPECT_EQ(ini.readIntLenient("N", "v", 7), c.lenient) << c.text;
        EXPECT_EQ(ini.readIntLenient("N", "missing", 7), 7);
    }
}

TEST(IniFile, BooleansAndFloatsIgnoreLocale)
{
    TempDir dir;
    IniFile ini(dir / "b.ini");
    ASSERT_TRUE(ini.writeBool("S", "on", true));
    ASSERT_TRUE(ini.writeBool("S", "off", false));
    ASSERT_TRUE(ini.writeString("S", "two", "2"));
    EXPECT_EQ(TempDir::read(dir / "b.ini"), "[S]\non=1\noff=0\ntwo=2\n");
    EXPECT_TRUE(ini.readBool("S", "on", false));
    EXPECT_FALSE(ini.readBool("S", "off", true));
    EXPECT_TRUE(ini.readBool("S", "two", false)) << "any non-zero is true";

    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because the string setlocale returns may be overwritten by the next call to it.
    std::string saved = old ? old : "C";
    // Both locales write a decimal comma, so number code that follows the locale would show itself
    // in the checks below. If neither is installed, the locale stays as it was and the checks
    // still run.
    bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    ASSERT_TRUE(ini.writeDouble("S", "f", 1.3521f));
    // 1.3521f has no exact binary form; widened to double and written with 15 significant digits,
    // it shows the float's rounding error.
    EXPECT_EQ(ini.readString("S", "f"), "1.35210001468658");
    EXPECT_DOUBLE_EQ(ini.readDouble("S", "f", 0), 1.35210001468658);
    ASSERT_TRUE(ini.writeString("S", "comma", "1,5"));
    EXPECT_EQ(ini.readDouble("S", "comma", -1), -1) << "only a point is a decimal separator";
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, saved.c_str());
    if (!comma)
        GTEST_LOG_(INFO) << "no comma locale installed; ran under the C locale";
}

// An existing key changes on its first line only, so Type=99 stays. A new key goes after the last
// filled line of its section, before the empty line, and a new section gets an empty line in
// front. Added lines take the CR LF ends the file already uses.
TEST(IniFile, WritesInPlaceKeepingCommentsAndOrder)
{
    TempDir dir;
    TempDir::write(dir / "c.ini", kSample);
    IniFile ini(dir / "c.ini");
    ASSERT_TRUE(ini.writeString("TYPEID", "type", "5"));
    ASSERT_TRUE(ini.writeString("TypeID", "new key", "x"));
    ASSERT_TRUE(ini.writeString("brand new", "k", "v"));
    EXPECT_EQ(TempDir::read(dir / "c.ini"),
              "; chart settings\r\n"
              "[TypeID]\r\n"
              "Type=5\r\n"
              "points data = \"1,2,3\" \r\n"
              "line width=2\r\n"
              "Type=99\r\n"
              "new key=x\r\n"
              "\r\n"
              "[index params.0]\r\n"
              "ID=17\r\n"
              "SHORT=12\r\n"
              "[themes.3]\r\n"
              "name=Dark\r\n"
              "\r\n"
              "[brand new]\r\n"
              "k=v\r\n");
}

TEST(IniFile, EraseKeyAndSection)
{
    TempDir dir;
    TempDir::write(dir / "e.ini", kSample);
    IniFile ini(dir / "e.ini");
    // Removing only the first line would bring the later Type=99 to light as the value.
    ASSERT_TRUE(ini.eraseKey("typeid", "TYPE"));
    EXPECT_FALSE(ini.valueExists("TypeID", "Type")) << "every line of the key goes";
    EXPECT_EQ(ini.readString("TypeID", "line width"), "2");
    ASSERT_TRUE(ini.eraseSection("INDEX PARAMS.0"));
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"TypeID", "themes.3"}));
    // A new object has to load the file, so this shows that the erased section is gone from disk
    // too.
    IniFile again(dir / "e.ini");
    EXPECT_FALSE(again.sectionExists("index params.0"));
    EXPECT_TRUE(again.sectionExists("themes.3"));
}

// Reading a file that does not exist gives defaults and no sections. The first write creates both
// missing folders, and a new file gets plain LF line ends.
TEST(IniFile, MissingFileAndFoldersCreatedOnWrite)
{
    TempDir dir;
    auto path = dir / "a" / "b" / "new.ini";
    IniFile ini(path);
    EXPECT_EQ(ini.readInt("S", "k", 3), 3);
    EXPECT_TRUE(ini.sections().empty());
    ASSERT_TRUE(ini.writeInt("S", "k", 4));
    EXPECT_EQ(TempDir::read(path), "[S]\nk=4\n");
}

TEST(IniFile, RefusesNamesThatWouldBreakTheFile)
{
    TempDir dir;
    IniFile ini(dir / "r.ini");
    // Written as they are, these names would read back as something else: "a=b" would split at the
    // first '=', and a key starting with '[' would look like a section header.
    EXPECT_FALSE(ini.writeString("S", "a=b", "v"));
    EXPECT_FALSE(ini.writeString("S]", "k", "v"));
    EXPECT_FALSE(ini.writeString("S", "", "v"));
    EXPECT_FALSE(ini.writeString("S", "[x", "v"));
    // Unlike a bad name, a value with line breaks is accepted, but its text must not end up on
    // lines of its own, where [Injected] would open a section.
    ASSERT_TRUE(ini.writeString("S", "k", "line1\n[Injected]\r\nk=v"));
    EXPECT_EQ(ini.sections(), std::vector<std::string>{"S"}) << "a value never starts a section";
}

TEST(IniFile, CorruptFileReadsAndSurvivesTheNextWrite)
{
    TempDir dir;
    // The length is given because the bytes start with a zero; without it the string would end
    // there and be empty.
    std::string junk("\x00\x01\xff\xfe[\x80\x81=\x00\n", 10);
    std::string longLine(100000, 'q');
    // Mixes binary bytes, a line of 100000 characters without '=', a value of the same length and
    // a last line without a line end. The readable entries between them must still be found.
    std::string content = junk + "[Keep]\nk=1\n" + longLine + "\n[Other]\nx=" + longLine +
                          "\n[Last]\nno newline=7";
    TempDir::write(dir / "bad.ini", content);
    IniFile ini(dir / "bad.ini");
    EXPECT_EQ(ini.readInt("Keep", "k", 0), 1);
    EXPECT_EQ(ini.readString("Other", "x").size(), 100000u);
    EXPECT_EQ(ini.readInt("Last", "no newline", 0), 7);
    ASSERT_TRUE(ini.writeString("Keep", "k", "2"));

    IniFile again(dir / "bad.ini");
    EXPECT_EQ(again.readInt("Keep", "k", 0), 2);
    EXPECT_EQ(again.readString("Other", "x"), longLine);
    EXPECT_EQ(again.readInt("Last", "no newline", 0), 7);
    EXPECT_NE(TempDir::read(dir / "bad.ini").find(longLine + "\n"), std::string::npos)
        << "unknown lines are kept verbatim";
}

// Writes inside a Batch report success at once but reach the disk when it ends. Object b was made
// before the file existed and must still notice it, and a must notice b's later write in turn.
TEST(IniFile, BatchWritesOnceAndSeesOtherWriters)
{
    TempDir dir;
    auto path = dir / "batch.ini";
    IniFile a(path);
    IniFile b(path);
    {
        IniFile::Batch batch(a);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(a.writeInt("index params.0", std::string("P").append(std::to_string(i)), i));
        EXPECT_FALSE(std::filesystem::exists(path)) << "nothing written before the batch ends";
    }
    EXPECT_EQ(b.readInt("index params.0", "P49", -1), 49) << "another object sees the change";
    ASSERT_TRUE(b.writeInt("index params.0", "P0", 100));
    EXPECT_EQ(a.readInt("index params.0", "P0", -1), 100);
}

// A Reading checks the file once: its reads keep what it began with; what another writer
// stored shows after it ends, and a write inside it keeps that other writer's change.
TEST(IniFile, ReadingChecksTheFileOnceAndWritesKeepOtherWriters)
{
    TempDir dir;
    auto path = dir / "reading.ini";
    TempDir::write(path, "[A]\nx=1\n");
    IniFile a(path);
    IniFile b(path);
    {
        IniFile::Reading reading(a);
        EXPECT_EQ(a.readInt("A", "x", -1), 1);
        ASSERT_TRUE(b.writeInt("A", "x", 2));
        {
            // An inner Reading does not look at the file again: the disk already holds x=2, yet a
            // keeps answering 1.
            IniFile::Reading inner(a);
            EXPECT_EQ(a.readInt("A", "x", -1), 1) << "read as the outer Reading began";
        }
        EXPECT_EQ(a.readInt("A", "x", -1), 1);
        ASSERT_TRUE(b.writeInt("A", "y", 3));
        // The copy a holds knows only x=1, while the file has x=2 and y=3. Storing that copy with
        // z added would wipe out b's changes, so the write has to load the file first.
        ASSERT_TRUE(a.writeInt("A", "z", 4));
        EXPECT_EQ(a.readInt("A", "y", -1), 3) << "a write starts from the file as it is";
    }
    // With the outer Reading over, a sees b's value.
    EXPECT_EQ(a.readInt("A", "x", -1), 2);
    ASSERT_TRUE(b.writeInt("A", "x", 5));
    EXPECT_EQ(a.readInt("A", "x", -1), 5) << "checked on every read again";
    IniFile c(path);
    EXPECT_EQ(c.readInt("A", "y", -1), 3);
    EXPECT_EQ(c.readInt("A", "z", -1), 4);
}

// Each write has to load the file, change it and store it as one step across objects. Four threads
// with their own IniFile add 25 keys each to one path; if two of these steps overlapped, one would
// store a copy without the other's key and a count would fall below 25.
TEST(IniFile, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    auto path = dir / "threads.ini";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            IniFile ini(path);
            for (int i = 0; i < 25; ++i)
                ini.writeInt(std::string("T").append(std::to_string(t)), std::string("k").append(std::to_string(i)), i);
        });
    }
    for (auto& th : threads)
        th.join();
    IniFile ini(path);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(ini.keys(std::string("T").append(std::to_string(t))).size(), 25u);
}

TEST(IniFile, FailedWriteIsReported)
{
    TempDir dir;
    // A plain file stands where the parent folder should be, so the write fails whatever rights
    // the user has, which a folder without write permission would not ensure for root.
    TempDir::write(dir / "plain", "not a folder");
    IniFile ini(dir / "plain" / "x.ini");
    EXPECT_FALSE(ini.writeInt("S", "k", 2));
    EXPECT_FALSE(ini.lastWriteOk());
    // The failed attempt must not harm the file that stood in the way.
    EXPECT_EQ(TempDir::read(dir / "plain"), "not a folder");
}

// Blanks around a section name are dropped when it is written and when it is looked up, so all
// these spellings lead to [Sec].
TEST(IniFile, ASectionNameWithBlanksAroundItIsOneSection)
{
    TempDir dir;
    IniFile ini(dir / "a.ini");
    // Repeating the write shows that the section is found again: if the lookup kept the blanks,
    // each round would add another section instead of changing k from 0 to 1 to 2.
    for (int round = 0; round < 3; ++round)
        ASSERT_TRUE(ini.writeInt(" Sec ", "k", round));
    EXPECT_EQ(ini.readInt(" Sec ", "k", -1), 2);
    EXPECT_EQ(ini.readInt("sec", "k", -1), 2);
    EXPECT_EQ(ini.readInt("\tSEC  ", "k", -1), 2);
    EXPECT_TRUE(ini.sectionExists(" Sec"));
    EXPECT_EQ(ini.keys(" sec "), std::vector<std::string>{"k"});
    EXPECT_EQ(ini.sections(), std::vector<std::string>{"Sec"});
    EXPECT_EQ(TempDir::read(dir / "a.ini"), "[Sec]\nk=2\n");
    ASSERT_TRUE(ini.eraseKey(" Sec ", "k"));
    ASSERT_TRUE(ini.eraseSection(" Sec "));
    EXPECT_FALSE(ini.sectionExists("Sec"));
}

// Every name the reader reports can be written back and read again unchanged.
TEST(IniFile, WhatIsReadCanBeWrittenBack)
{
    const char* files[] = {
        "[a]\nkey\rname=1\n",            // a lone CR ends a line, as LF and CR LF do
        "[sec\rtion]\nk=2\n",
        "[s]\r\rk=3\r\n",
        "[s]\n k \r k2 = 4\n",
        "[ s ]\n  spaced key  =  5  \n",
    };
    for (const char* text : files) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        TempDir dir;
        TempDir::write(dir / "r.ini", text);
        IniFile ini(dir / "r.ini");
        // Collected before the first write, so the list stays fixed while the file changes below.
        std::vector<std::tuple<std::string, std::string, std::string>> entries;
        for (const std::string& section : ini.sections())
            for (const auto& [key, value] : ini.sectionValues(section))
                entries.emplace_back(section, key, value);
        ASSERT_FALSE(entries.empty());
        for (const auto& [section, key, value] : entries) {
            EXPECT_EQ(ini.readString(section, key, "<none>"), value);
            // The added "x" makes each write a real change, so the reads after it cannot pass on
            // the old value.
            EXPECT_TRUE(ini.writeString(section, key, value + "x")) << section << "/" << key;
            EXPECT_EQ(ini.readString(section, key), value + "x");
        }
        IniFile again(dir / "r.ini");
        for (const auto& [section, key, value] : entries)
            EXPECT_EQ(again.readString(section, key), value + "x");
    }
}

TEST(IniFile, ASectionWithAnEmptyNameCanBeWrittenAsItIsRead)
{
    TempDir dir;
    // A lone '[' with neither name nor closing bracket opens a section whose name is empty.
    // Writing to "" must find that section and leave the same key in [sec] alone.
    TempDir::write(dir / "e.ini", "[\nk=1\n[sec]\nk=2\n");
    IniFile ini(dir / "e.ini");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"", "sec"}));
    EXPECT_EQ(ini.readInt("", "k", 0), 1);
    ASSERT_TRUE(ini.writeInt("", "k", 3));
    EXPECT_EQ(ini.readInt("", "k", 0), 3);
    EXPECT_EQ(ini.readInt("sec", "k", 0), 2);
}

// Of sections of one name, the first is the one read and written, whether its keys are
// looked up before or after whole sections are read.
TEST(IniFile, TheFirstOfRepeatedSectionsCounts)
{
    const char* text = "[A]\nx=1\n[B]\nx=5\n[a]\nx=2\ny=3\n";
    // Runs the same checks from two starting points, since what was read earlier must not decide
    // which of the repeated sections is found.
    for (const bool sectionFirst : {false, true}) {
        SCOPED_TRACE(sectionFirst ? "section read first" : "keys looked up first");
        TempDir dir;
        TempDir::write(dir / "d.ini", text);
        IniFile ini(dir / "d.ini");
        if (sectionFirst) {
            // [a] and [A] are one name, but their entries are not merged: only the first section's
            // x=1 is returned.
            EXPECT_EQ(ini.sectionValues("a"), (std::vector<std::pair<std::string, std::string>>{{"x", "1"}}));
            EXPECT_EQ(ini.sections(), (std::vector<std::string>{"A", "B"}));
        }
        EXPECT_EQ(ini.readInt("a", "x", 0), 1);
        EXPECT_EQ(ini.readInt("A", "y", 0), 0) << "a key of the repeated section is not read";
        EXPECT_EQ(ini.readInt("b", "x", 0), 5);
        // The later section already has y=3, yet y counts as new here and is added to the first
        // section; the repeated one keeps its lines.
        ASSERT_TRUE(ini.writeInt("A", "y", 4));
        EXPECT_EQ(ini.readInt("a", "y", 0), 4);
        EXPECT_EQ(TempDir::read(dir / "d.ini"), "[A]\nx=1\ny=4\n[B]\nx=5\n[a]\nx=2\ny=3\n");
    }
}

// Names written at the end of the file (a new key of the last section, a new section)
// are found by the next read, and so are the names before them and a section repeated
// later, whether the reads came first through keys or through sections.
TEST(IniFile, NamesWrittenAtTheEndReadBackAtOnce)
{
    for (const bool sectionFirst : {false, true}) {
        SCOPED_TRACE(sectionFirst ? "sections read first" : "keys looked up first");
        TempDir dir;
        // The last line has no line end, so adding a key after it must first finish that line, or
        // y would read as "2z=3".
        TempDir::write(dir / "d.ini", "[a]\nx=1\n[b]\ny=2");
        IniFile ini(dir / "d.ini");
        // Keeps the writes off the disk until commit, so the reads in between must be answered
        // from the changed text in memory.
        IniFile::Batch batch(ini);
        if (sectionFirst) {
            EXPECT_EQ(ini.sections(), (std::vector<std::string>{"a", "b"}));
        }
        EXPECT_EQ(ini.readInt("a", "x", 0), 1);
        ASSERT_TRUE(ini.writeInt("B", "z", 3));  // the last section grows
        ASSERT_TRUE(ini.writeInt("c", "w", 4));  // a new section at the end
        ASSERT_TRUE(ini.writeInt("c", "v", 5));
        // By now [c] follows, so q goes after z=3 and before the empty line, and the lines of [c]
        // and its keys move down. Names found earlier must still lead to the right lines.
        ASSERT_TRUE(ini.writeInt("b", "q", 6));  // no longer the last: inserted inside
        ASSERT_TRUE(ini.writeInt("A", "x", 7));  // an old key changed in place
        ASSERT_TRUE(ini.writeInt("d", "a", 8));
        const std::tuple<const char*, const char*, int> expected[] = {
            {"a", "x", 7}, {"b", "y", 2}, {"b", "z", 3}, {"b", "q", 6}, {"C", "W", 4}, {"c", "v", 5}, {"d", "a", 8},
        };
        for (const auto& [section, key, value] : expected) {
            EXPECT_EQ(ini.readInt(section, key, 0), value) << section << "." << key;
        }
        EXPECT_EQ(ini.sections(), (std::vector<std::string>{"a", "b", "c", "d"}));
        // Keys come back in the order they were written, not sorted.
        EXPECT_EQ(ini.sectionValues("c"), (std::vector<std::pair<std::string, std::string>>{{"w", "4"}, {"v", "5"}}));
        // Writes the file while the batch is still alive, so its bytes can be compared here.
        ASSERT_TRUE(batch.commit());
        EXPECT_EQ(TempDir::read(dir / "d.ini"), "[a]\nx=7\n[b]\ny=2\nz=3\nq=6\n\n[c]\nw=4\nv=5\n\n[d]\na=8\n");
    }
}

// A folder where the file should be reads as an empty file and refuses writes; nothing
// throws out of the reader.
TEST(IniFile, AFolderInPlaceOfTheFileReadsEmptyAndRefusesWrites)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Chart.ini");
    IniFile ini(dir / "Chart.ini");
    EXPECT_EQ(ini.readString("HotKeys", "Code7", "none"), "none");
    EXPECT_EQ(ini.readInt("HotKeys", "HotKey7", 5), 5);
    EXPECT_FALSE(ini.sectionExists("HotKeys"));
    // The result is not checked here; the failure is read from lastWriteOk instead.
    ini.writeString("HotKeys", "Code7", "NC");
    EXPECT_FALSE(ini.lastWriteOk());
    // The refused write must not have replaced the folder with a file.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Chart.ini"));
}

// Reading drops blanks around a value and one pair of quotes around it, so a value that would lose
// something that way is stored inside an extra pair. " leading" is therefore kept as v2=" leading"
// with its quotes, and reading takes off just those.
TEST(IniFile, EveryValueReadsBackAsWritten)
{
    const char* values[] = {
        "plain", "", " leading", "trailing ", "  both  ", "\t tab", "\"quoted\"", "\"", "\"\"", "\" half",
        "half \"", " \"blank and quotes\" ", "a = b", "; not a comment", "[not a section]", "\"a\" and \"b\"",
    };
    // Key names built without a temporary string (GCC 12 warns falsely about one in Release).
    const auto key = [](int i) {
        std::string name = "v";
        name += std::to_string(i);
        return name;
    };
    TempDir dir;
    {
        IniFile ini(dir / "v.ini");
        int k = 0;
        for (const char* v : values)
            ASSERT_TRUE(ini.writeString("Text", key(k++), v)) << v;
        k = 0;
        for (const char* v : values)
            EXPECT_EQ(ini.readString("Text", key(k++)), v);
    }
    // Loads the values from disk, so quoting that worked only in the first object's memory would
    // show up here.
    IniFile again(dir / "v.ini");
    int k = 0;
    for (const char* v : values) {
        EXPECT_EQ(again.readString("Text", key(k), "<none>"), v);
        // Writing what was read changes nothing on disk.
        EXPECT_TRUE(again.writeString("Text", key(k++), v));
    }
    // A value that reads back unchanged is stored as it is, without quotes.
    const std::string text = TempDir::read(dir / "v.ini");
    // The line end in the searched text makes sure nothing follows the value. In v12 only the
    // first '=' separates key and value, so "a = b" needs no quotes.
    EXPECT_NE(text.find("v0=plain\n"), std::string::npos) << text;
    EXPECT_NE(text.find("v12=a = b\n"), std::string::npos) << text;
    EXPECT_NE(text.find("v2=\" leading\"\n"), std::string::npos) << text;
}
