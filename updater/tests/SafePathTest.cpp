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
    bool accepted;        // the place is folder / position
    bool exists;
};

// Only real folders lead to a target, and a target is a regular file or nothing yet:
// a link is refused wherever it stands, also one that stays inside.
const ResolveCase kCases[] = {
    {"Data/a.dat", true, true},
    {"Data/new.dat", true, false},
    {"New/Sub/n.dat", true, false},
    {"Data/in.lnk", false, false},     // a link to a file inside
    {"Data/out.lnk", false, false},    // a link to a file outside
    {"Data/dangling", false, false},   // a link to nothing
    {"Out/x.dat", false, false},       // a folder that is a link outside
    {"Out/back.lnk", false, false},
    {"Back/a.dat", false, false},      // a folder link that stays inside
    {"Self/a.dat", false, false},
    {"Self", false, false},            // a link to the folder itself
    {"Data", false, false},            // a folder is not a file
    {"file.txt/x", false, false},      // below a file
    {"Data/../../outside/o.dat", false, false},
    {"Data/../Data/a.dat", false, false},
    {"./Data/a.dat", false, false},
};

TEST_F(InsideResolverTest, TakesOnlyRealFoldersAndRegularFiles)
{
    const fs::path base = fs::canonical(install());
    InsideResolver resolver(install());
    EXPECT_EQ(resolver.folder(), base);
    // Twice over: the second round answers from the folders looked at in the first.
    for (int round = 0; round < 2; ++round) {
        for (const ResolveCase& c : kCases) {
            SCOPED_TRACE(std::string(c.position) + " round " + std::to_string(round));
            const fs::path relative(c.position);
            std::string why;
            const auto reference = resolveInside(install(), relative, &why);
            const auto got = resolver.resolve(relative);
            ASSERT_EQ(got.has_value(), c.accepted);
            ASSERT_EQ(reference.has_value(), c.accepted);
            EXPECT_EQ(why.empty(), c.accepted) << why;
            if (!got)
                continue;
            EXPECT_EQ(got->path, base / c.position);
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

TEST_F(InsideResolverTest, OpensRealFoldersOnlyAndMakesMissingOnes)
{
    struct Case
    {
        const char* folder;
        bool create;
        bool opened;
    };
    const Case cases[] = {
        {"Data", false, true},
        {"Made/Deeper", true, true},
        {"Missing/Deeper", false, false},
        {"Out", true, false},          // a link outside, also when asked to make it
        {"Out/New", true, false},
        {"Back", false, false},        // a link that stays inside
        {"file.txt", true, false},
        {"Data/../Data", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string why;
        const FolderHandle folder = openRealFolder(install(), c.folder, c.create, &why);
        EXPECT_EQ(folder.valid(), c.opened) << why;
        EXPECT_EQ(why.empty(), c.opened) << why;
    }
    EXPECT_TRUE(fs::is_directory(install() / "Made" / "Deeper"));
    EXPECT_FALSE(fs::exists(dir / "outside" / "New")); // nothing was made through the link
}

} // namespace
