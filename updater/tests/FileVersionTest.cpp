#include "EmbeddedVersion.h"
#include "FileVersion.h"
#include "TempDir.h"
#include "TestPki.h"

#include "platform/base/ModulePath.h"

#include <gtest/gtest.h>

#include <algorithm>

VUKA_EMBED_FILE_VERSION(7, 8, 9, 10);

using namespace vukaupdate;

TEST(FileVersion, ReadsTheVersionEmbeddedAtBuildTime)
{
    EXPECT_EQ(GetFileVersionString(platform::executablePath()), "7.8.9.10");
}

TEST(FileVersion, ReadsANoteAndKeepsEveryNumberAsWritten)
{
    TempDir dir;
    testpki::writeFile(dir / "a", testpki::elfProgram("1.0.2.3"));
    testpki::writeFile(dir / "b", testpki::elfProgram("65535.0.20.300"));
    EXPECT_EQ(GetFileVersionString(dir / "a"), "1.0.2.3");
    EXPECT_EQ(GetFileVersionString(dir / "b"), "65535.0.20.300");
}

TEST(FileVersion, NoVersionReadsAsEmpty)
{
    TempDir dir;
    const std::string full = testpki::elfProgram("1.2.3.4");
    std::string badOffset = full;
    badOffset[40] = '\x7f'; // section headers far beyond the end
    std::string hugeNote = full;
    hugeNote[64] = '\xff';  // note name size larger than the section
    const std::pair<const char*, std::string> cases[] = {
        {"no note", testpki::elfProgram("")},
        {"not elf", "plain data file"},
        {"empty", ""},
        {"truncated", full.substr(0, 70)},
        {"bad offset", badOffset},
        {"bad note", hugeNote},
        {"script", "#!/bin/sh\necho\n"},
    };
    for (const auto& [name, bytes] : cases) {
        testpki::writeFile(dir / name, bytes);
        EXPECT_EQ(GetFileVersionString(dir / name), "") << name;
    }
    EXPECT_EQ(GetFileVersionString(dir / "missing"), "");
    EXPECT_EQ(GetFileVersionString(dir.path()), "");
}

TEST(FileVersion, IniVersionIsLastOfLastUpdate)
{
    TempDir dir;
    testpki::writeFile(dir / "lang_en.ini", "[LastUpdate]\r\nlast=1.0.20110216\r\n");
    testpki::writeFile(dir / "other.ini", "[Config]\nx=1\n");
    EXPECT_EQ(GetIniVersionString(dir / "lang_en.ini"), "1.0.20110216");
    EXPECT_EQ(GetIniVersionString(dir / "other.ini"), "");
    EXPECT_EQ(GetIniVersionString(dir / "missing.ini"), "");
}

namespace {

void put(std::string& f, std::size_t at, std::uint64_t v, int bytes)
{
    if (f.size() < at + static_cast<std::size_t>(bytes))
        f.resize(at + static_cast<std::size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        f[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// An ELF file whose section header table holds `count` entries `entrySize` apart, each a
// note section over the same 1 MiB of empty notes.
std::string repeatingNotes(std::uint64_t entrySize, std::uint64_t count)
{
    std::string f = testpki::elfProgram("");
    const std::uint64_t table = 4096;
    const std::uint64_t notes = table + std::max<std::uint64_t>(entrySize, 64) * count;
    f.resize(notes + (1u << 20), '\0');
    put(f, 40, table, 8);
    put(f, 58, entrySize, 2);
    put(f, 60, count, 2);
    for (std::uint64_t i = 0; i < std::max<std::uint64_t>(count * (entrySize ? 1 : 0), 1); ++i) {
        const std::uint64_t h = table + i * entrySize;
        put(f, h + 4, 7, 4);             // SHT_NOTE
        put(f, h + 0x18, notes, 8);      // the same region each time
        put(f, h + 0x20, 1u << 20, 8);
    }
    return f;
}

} // namespace

TEST(FileVersion, AHeaderTableThatRepeatsItselfIsReadAtMostOnce)
{
    // Entries of size 0 name the same header 65,535 times; entries that are real but all
    // point at one large note region make the reader go over it again and again. Both are
    // read within a fixed amount of work and give no version.
    TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"entry size 0", repeatingNotes(0, 65535)},
        {"entry size below a header", repeatingNotes(16, 65535)},
        {"65,535 headers over one region", repeatingNotes(64, 65535)},
    };
    for (const auto& [name, bytes] : cases) {
        testpki::writeFile(dir / name, bytes);
        EXPECT_EQ(GetFileVersionString(dir / name), "") << name;
    }
    // A well-formed file is still read.
    testpki::writeFile(dir / "good", testpki::elfProgram("3.1.4.1"));
    EXPECT_EQ(GetFileVersionString(dir / "good"), "3.1.4.1");
}
