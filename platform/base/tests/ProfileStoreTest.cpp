/*
 * Exercises a store of typed values under backslash-separated keys, kept in one file. Each test
 * works in its own temporary folder, and several open a second store on the same path to see what
 * reached the file. Covered are round trips, file permissions, listing and deleting keys, encoding
 * of user ids, damaged input and parallel writers.
 */
#include "platform/base/ProfileStore.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

using platform::ProfileStore;

TEST(ProfileStore, ValuesOfEachTypeRoundTrip)
{
    TempDir dir;
    // The folder "cfg" does not exist yet. Reading before the first write finds nothing, and the
    // first write has to create the folder.
    ProfileStore store(dir / "cfg" / "profile");
    EXPECT_FALSE(store.getString("Settings\\Default", "Language"));
    ASSERT_TRUE(store.setInt("Settings\\Default", "Language", 2));
    ASSERT_TRUE(store.setString("Settings\\Default", "LastUserID", "trader 1%\n"));
    // Zero, newline, space and percent are bytes that a line-based text file cannot hold as they
    // are, so they show that values are escaped on the way out and restored on the way in.
    std::vector<std::uint8_t> blob{0, 1, 2, 255, '\n', ' ', '%'};
    ASSERT_TRUE(store.setBinary("Workspace\\u1\\Layout", "Bars", blob));

    // A separate object on the same path, so the values cannot come from the first store's memory.
    ProfileStore again(dir / "cfg" / "profile");
    EXPECT_EQ(again.getInt("settings\\DEFAULT", "language"), 2) << "names compare case-insensitively";
    EXPECT_EQ(again.getString("Settings\\Default", "LastUserID"), "trader 1%\n");
    EXPECT_EQ(again.getBinary("Workspace\\u1\\Layout", "Bars"), blob);
    EXPECT_FALSE(again.getString("Settings\\Default", "Language")) << "type is kept";
    EXPECT_TRUE(again.keyExists("Workspace\\u1")) << "parents are created";
}

// Gives the permission bits with setuid, setgid and sticky, without the file type. The struct
// starts zeroed, so a failed stat gives 0 and also fails the caller's comparison.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(ProfileStore, OnlyItsOwnerMayReadIt)
{
    // Whatever the umask lets through, and whatever an older profile allowed.
    const mode_t saved = ::umask(0);
    TempDir dir;
    // With the umask at 0 nothing is masked off, so the 0600 and 0700 below must come from the
    // store itself.
    ProfileStore fresh(dir / "config" / "TarvelSecurities" / "profile");
    ASSERT_TRUE(fresh.setString("Settings\\Default", "LastUserID", "CLIENT1"));
    EXPECT_EQ(modeOf(fresh.file()), 0600u);
    EXPECT_EQ(modeOf(dir / "config" / "TarvelSecurities"), 0700u) << "a folder it creates";
    EXPECT_EQ(modeOf(dir / "config"), 0700u);

    const auto older = dir / "older" / "profile";
    std::filesystem::create_directories(older.parent_path());
    // The temporary stream closes at the end of the statement, leaving an empty file, which the
    // store must accept as a profile without values.
    std::ofstream(older) << "";
    ::chmod(older.c_str(), 0644);
    ProfileStore rewritten(older);
    ASSERT_TRUE(rewritten.setInt("Settings\\Default", "Language", 1));
    EXPECT_EQ(modeOf(older), 0600u) << "a readable profile is closed at its next write";
    ::umask(saved);
}

TEST(ProfileStore, SubkeysAndDelete)
{
    TempDir dir;
    ProfileStore store(dir / "profile");
    // A key without any values still exists and is listed below.
    ASSERT_TRUE(store.createKey("Workspace\\alice"));
    ASSERT_TRUE(store.setInt("Workspace\\bob\\Pane", "x", 1));
    ASSERT_TRUE(store.setInt("Settings\\Default", "x", 1));
    EXPECT_EQ(store.subkeys("Workspace"), (std::vector<std::string>{"alice", "bob"}));
    // The empty key is the root. Settings was created after Workspace but is expected first, so
    // the order is by name, not by creation.
    EXPECT_EQ(store.subkeys(""), (std::vector<std::string>{"Settings", "Workspace"}));
    EXPECT_EQ(store.valueNames("Workspace\\bob\\Pane"), std::vector<std::string>{"x"});
    // The value was stored as "x", so names ignore case here too. The second delete finds nothing
    // and says so.
    EXPECT_TRUE(store.deleteValue("Workspace\\bob\\Pane", "X"));
    EXPECT_FALSE(store.deleteValue("Workspace\\bob\\Pane", "X"));
    // Deleting a key takes its subkeys along: Pane goes with bob, while the sibling alice stays.
    EXPECT_TRUE(store.deleteKey("Workspace\\bob"));
    EXPECT_FALSE(store.keyExists("Workspace\\bob\\Pane"));
    EXPECT_EQ(store.subkeys("Workspace"), std::vector<std::string>{"alice"});
}

TEST(ProfileStore, UserIdIsOneSegment)
{
    TempDir dir;
    ProfileStore store(dir / "profile");
    std::string hostile = "..\\..\\Settings\\Default";
    // Encoding turns each backslash into %5C, so the joined key gains one level under Workspace
    // however many separators the id holds.
    std::string key = ProfileStore::joinKey("Workspace", ProfileStore::encodeSegment(hostile));
    ASSERT_TRUE(store.setInt(key, "FirstLogin", 1));
    EXPECT_EQ(store.subkeys("Workspace").size(), 1u);
    EXPECT_FALSE(store.getInt("Settings\\Default", "FirstLogin"));
    // The percent sign is escaped as well. Otherwise the ids "a\b" and "a%5Cb" would end up as the
    // same key.
    EXPECT_EQ(ProfileStore::encodeSegment("a\\b%c"), "a%5Cb%25c");
    // An empty id still gives a segment that is not empty.
    EXPECT_EQ(ProfileStore::encodeSegment(""), "%00");
}

TEST(ProfileStore, CorruptFileNeverCrashes)
{
    TempDir dir;
    // The explicit length is needed because the text holds a zero byte, where a plain literal
    // would end.
    TempDir::write(dir / "profile", std::string("K Settings\nV a i 12\nV b\nV c x 1\n\x00\xff junk\nK \nV d s e%4\n", 48));
    ProfileStore store(dir / "profile");
    EXPECT_EQ(store.getInt("Settings", "a"), 12);
    EXPECT_FALSE(store.getString("Settings", "c"));
    // Writing after a damaged load must keep the entries that could be read.
    ASSERT_TRUE(store.setInt("Settings", "z", 1));
    EXPECT_EQ(store.getInt("Settings", "a"), 12);
}

TEST(ProfileStore, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    std::vector<std::thread> threads;
    // Every thread opens its own store on the shared file and writes 20 values under its own key.
    // A writer that saved a stale copy would drop values of the others, and the counts below would
    // fall short of 20. The thread number is captured by copy because the loop goes on changing
    // it.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ProfileStore store(dir / "profile");
            for (int i = 0; i < 20; ++i)
                store.setInt(std::string("K").append(std::to_string(t)), std::string("v").append(std::to_string(i)), i);
        });
    for (auto& th : threads)
        th.join();
    ProfileStore store(dir / "profile");
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(store.valueNames(std::string("K").append(std::to_string(t))).size(), 20u);
}
