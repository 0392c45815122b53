#include "SafePath.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace vukaupdate;
namespace fs = std::filesystem;

namespace {

// An installation folder with links that stay inside, lead out, lead out and back, dangle,
// and a file where a position expects a folder.
class InsideResolverTest : public ::testing::Test
{
protected:
    InsideResolverTest()
    {
        fs::create_directories(install() / "Data");
        fs::create_directories(dir / "outside");
        TempDir::write(install() / "Data" / "a.dat", "a");
        TempDir::write(install() / "file.txt", "f");
        TempDir::write(dir / "outside" / "o.dat", "o");
        fs::create_symlink(install() / "Data" / "a.dat", install() / "Data" / "in.lnk");
        fs::create_symlink(dir / "outside" / "o.dat", install() / "Data" / "out.lnk");
        fs::create_symlink(dir / "outside" / "missing", install() / "Data" / "dangling");
        fs::create_directory_symlink(dir / "outside", install() / "Out");
        fs::create_directory_symlink(install() / "Data", install() / "Back");
        fs::create_directory_symlink(install(), install() / "Self");
        fs::create_symlink(install() / "Data" / "a.dat", dir / "outside" / "back.lnk");
    }

    fs::path install() const { return dir / "inst"; }

    TempDir dir;
};

struct ResolveCase
{
    const char* position; // relative, '/' separated
    const char* expected; // below the resolved installation folder; nullptr: refused
    bool exists;
};

const ResolveCase kCases[] = {
    {"Data/a.dat", "Data/a.dat", true},
    {"Data/new.dat", "Data/new.dat", false},
    {"New/Sub/n.dat", "New/Sub/n.dat", false},
    {"Data/in.lnk", "Data/a.dat", true},        // a link to a file inside: that file
    {"Data/out.lnk", nullptr, false},           // a link to a file outside
    {"Data/dangling", "Data/dangling", false},  // a link to nothing: the link itself
    {"Out/x.dat", nullptr, false},              // a folder that is a link outside
    {"Out/o.dat", nullptr, false},
    {"Out/back.lnk", "Data/a.dat", true},       // out through a folder and back through a link
    {"Back/a.dat", "Data/a.dat", true},         // a folder link that stays inside
    {"Back/b.dat", "Data/b.dat", false},
    {"Self/a.dat", "a.dat", false},
    {"Self", nullptr, false},                   // the folder itself
    {"file.txt/x", "file.txt/x", false},        // below a file
    {"Data/../../outside/o.dat", nullptr, false},
    {"Data/../Data/a.dat", "Data/a.dat", true},
};

TEST_F(InsideResolverTest, GivesWhatResolveInsideGivesAndWhetherTheTargetExists)
{
    const fs::path base = fs::canonical(install());
    InsideResolver resolver(install());
    EXPECT_EQ(resolver.folder(), base);
    // Twice over: the second round answers from the folders resolved in the first.
    for (int round = 0; round < 2; ++round) {
        for (const ResolveCase& c : kCases) {
            SCOPED_TRACE(std::string(c.position) + " round " + std::to_string(round));
            const fs::path relative(c.position);
            const auto reference = resolveInside(install(), relative);
            const auto got = resolver.resolve(relative);
            ASSERT_EQ(got.has_value(), c.expected != nullptr);
            ASSERT_EQ(reference.has_value(), c.expected != nullptr);
            if (!got)
                continue;
            EXPECT_EQ(got->path, base / c.expected);
            EXPECT_EQ(got->path, *reference);
            EXPECT_EQ(got->exists, c.exists);
        }
    }
}

TEST_F(InsideResolverTest, RefusesEverythingWithoutAFolderOrAPosition)
{
    InsideResolver resolver(install());
    EXPECT_FALSE(resolver.resolve(fs::path()));
    EXPECT_FALSE(resolver.resolve(install() / "Data" / "a.dat")) << "absolute";
    EXPECT_FALSE(resolver.resolve("Data/")) << "no file name";

    fs::create_symlink("loop", install() / "loop");
    InsideResolver looped(install() / "loop");
    EXPECT_TRUE(looped.folder().empty());
    EXPECT_FALSE(looped.resolve("Data/a.dat"));
}

} // namespace
