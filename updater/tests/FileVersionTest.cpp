#include "EmbeddedVersion.h"
#include "FileVersion.h"
#include "TempDir.h"
#include "TestPki.h"

#include "platform/base/ModulePath.h"

#include <gtest/gtest.h>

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
