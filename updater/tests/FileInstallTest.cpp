/*
 * Exercises checkDownloaded and CInstallTransaction on real files in a temporary folder. Each test
 * puts downloads under temp, with a .sig beside those that are signed, and arranges the old files
 * under inst. The check is called directly in the first tests, and later runs as a callback inside
 * each transaction item, so the same rules apply in both. Results are read back from disk:
 * contents, modes, a snapshot of the tree, and whether a record is still pending. Table-driven
 * tests rebuild their folders for each row, so rows don't depend on each other.
 */
#include "FileInstall.h"
#include "InstallTransaction.h"
#include "TempDir.h"
#include "TestPki.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

using namespace vukaupdate;
namespace fs = std::filesystem;

namespace {

// 1 GiB, far above the size of these downloads, so the size bound can't be the reason for a
// refusal where this is passed.
constexpr std::uint64_t kAny = 1u << 30;

class FileInstallTest : public ::testing::Test
{
protected:
    // The checker gets the path before the CA file exists. The body writes that file, so it is in
    // place before a test makes its first check.
    FileInstallTest() : checker(dir / "ca.pem")
    {
        publisher.writeCa(dir / "ca.pem");
        fs::create_directories(dir / "temp");
        fs::create_directories(inst());
    }

    fs::path inst() const { return dir / "inst"; }

    // The signature covers exactly the bytes written and sits beside the download under its full
    // name plus ".sig".
    void download(const std::string& name, const std::string& bytes, bool sign)
    {
        testpki::writeFile(dir / "temp" / name, bytes);
        if (sign)
            testpki::writeFile(dir / "temp" / (name + ".sig"), publisher.sign(bytes));
    }
    void installed(const std::string& position, const std::string& bytes, bool executable)
    {
        testpki::writeFile(inst() / position, bytes);
        // Set explicitly so that the umask plays no part. The executable bit alone can make an old
        // file count as a program, as the table row with "data" over an executable "data" shows.
        fs::permissions(inst() / position, executable ? fs::perms(0755) : fs::perms(0644));
    }

    // Every file below the installation (links as links), with its bytes.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        // The iterator doesn't descend into linked folders, so files behind a link are not listed.
        // Links are tested first because is_regular_file follows them. Empty folders and modes are
        // not recorded.
        for (auto it = fs::recursive_directory_iterator(inst()); it != fs::recursive_directory_iterator(); ++it) {
            const std::string rel = fs::relative(it->path(), inst()).generic_string();
            if (it->is_symlink())
                files[rel] = "-> " + fs::read_symlink(it->path()).string();
            else if (it->is_regular_file())
                files[rel] = TempDir::read(it->path());
        }
        return files;
    }

    CInstallTransaction::Item item(const std::string& name, const std::string& position)
    {
        // The check runs when the transaction calls it, not here. Name and position are copied,
        // but the fixture is captured by pointer and must outlive the item.
        return CInstallTransaction::Item{fs::path(position), [this, name, position](std::string& why) {
                                             return checkDownloaded(dir / "temp" / name, inst() / position,
                                                                    checker, kAny, why);
                                         }};
    }

    // Declared first because checker's initializer uses it; being destroyed last, the folder
    // outlives the other members.
    TempDir dir;
    testpki::Publisher publisher;
    CCodeSignature checker;
};

// What may replace what: a program, and anything over a program, only as a program with a
// valid signature; a signature file never on its own.
struct KindCase
{
    const char* what;
    const char* newBytes;   // "ELF" for a program
    bool sign;
    const char* oldBytes;   // nullptr: no file there now; "ELF" for a program
    bool oldExecutable;
    const char* position;
    bool accepted;
    // Looked at only in accepted rows; a refused row leaves the loop before it.
    bool comesWithSignature;
};

// Rows differ in few points to isolate one rule. Signed text over a program is refused although
// its signature is valid, since the new file must itself be a program. A script counts as a
// program by its content, even at a.txt. The .SIG row shows that letter case doesn't matter and
// that no old file is needed.
const KindCase kKinds[] = {
    {"data over data", "text", false, "old text", false, "a.txt", true, false},
    {"data where nothing is", "text", false, nullptr, false, "a.txt", true, false},
    {"signed program over program", "ELF", true, "ELF", true, "VUKA", true, true},
    {"signed program over data", "ELF", true, "old", false, "a.bin", true, true},
    {"unsigned program", "ELF", false, nullptr, false, "VUKA", false, false},
    {"unsigned text over a program", "hello", false, "ELF", true, "VUKA", false, false},
    {"signed text over a program", "hello", true, "ELF", true, "VUKA", false, false},
    {"text over an executable script", "echo", false, "#!/bin/sh\n", true, "run.sh", false, false},
    {"text over any executable file", "data", false, "data", true, "tool", false, false},
    {"unsigned script", "#!/bin/sh\nrm -rf ~\n", false, "old", false, "a.txt", false, false},
    {"junk over a signature", "junk", false, "sig", false, "VUKA.sig", false, false},
    {"junk where a signature may go", "junk", false, nullptr, false, "new.SIG", false, false},
    {"signed program as a signature", "ELF", true, nullptr, false, "VUKA.sig", false, false},
};

TEST_F(FileInstallTest, OnlyASignedProgramReplacesAProgramOrGoesWhereOneIs)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.what);
        const std::string program = testpki::elfProgram("2.0.0.0", c.what);
        const std::string bytes = std::string(c.newBytes) == "ELF" ? program : c.newBytes;
        // A file.sig left by a signed row would otherwise lie beside the unsigned download of the
        // next one.
        fs::remove_all(dir / "temp");
        fs::remove_all(inst());
        fs::create_directories(inst());
        download("file", bytes, c.sign);
        if (c.oldBytes)
            installed(c.position, std::string(c.oldBytes) == "ELF" ? testpki::elfProgram("1.0.0.0") : c.oldBytes,
                      c.oldExecutable);
        std::string why;
        const auto checked = checkDownloaded(dir / "temp" / "file", inst() / c.position, checker, kAny, why);
        // An assertion, because the result is dereferenced below; a mismatch ends the whole test,
        // not just this row.
        ASSERT_EQ(checked.has_value(), c.accepted) << why;
        EXPECT_EQ(why.empty(), c.accepted) << why;
        if (!checked)
            continue;
        EXPECT_EQ(checked->bytes, bytes);
        EXPECT_EQ(checked->signature.has_value(), c.comesWithSignature);
        // needsSignature must agree with the check for the same pair of paths: false for data over
        // data, true for a program over data.
        EXPECT_EQ(needsSignature(dir / "temp" / "file", inst() / c.position), c.comesWithSignature);
    }
}

TEST_F(FileInstallTest, ADownloadLargerThanItsBoundOrALinkIsRefused)
{
    download("big", std::string(1000, 'b'), false);
    std::string why;
    // The bound is inclusive: 1000 bytes fail against 999 and pass against 1000.
    EXPECT_FALSE(checkDownloaded(dir / "temp" / "big", inst() / "big", checker, 999, why));
    EXPECT_TRUE(checkDownloaded(dir / "temp" / "big", inst() / "big", checker, 1000, why));
    // The link leads to the file just accepted, so being a link is the only reason left to refuse
    // it.
    fs::create_symlink(dir / "temp" / "big", dir / "temp" / "link");
    EXPECT_FALSE(checkDownloaded(dir / "temp" / "link", inst() / "big", checker, kAny, why));
}

TEST_F(FileInstallTest, ASetOfFilesGoesInTogetherWithTheSignaturesAndModes)
{
    const std::string prog = testpki::elfProgram("2.0.0.0", "new");
    download("VUKA", prog, true);
    download("lang.ini", "[LastUpdate]\nlast=2\n", false);
    installed("VUKA", testpki::elfProgram("1.0.0.0", "old"), true);
    CInstallTransaction transaction(inst());
    std::string why;
    // Charting doesn't exist yet, so the install also has to create the folder for a new file.
    ASSERT_EQ(transaction.install({item("VUKA", "VUKA"), item("lang.ini", "Charting/lang.ini")}, why),
              CInstallTransaction::Outcome::Installed)
        << why;
    EXPECT_EQ(TempDir::read(inst() / "VUKA"), prog);
    EXPECT_EQ(checker.check(inst() / "VUKA"), CCodeSignature::Status::Valid);
    EXPECT_EQ(TempDir::read(inst() / "Charting" / "lang.ini"), "[LastUpdate]\nlast=2\n");
    EXPECT_FALSE(fs::exists(inst() / "Charting" / "lang.ini.sig"));
    struct stat st {};
    ASSERT_EQ(::stat((inst() / "VUKA").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((inst() / "Charting" / "lang.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Nothing of the install is left: no record, no new files beside the targets.
    EXPECT_EQ(snapshot().size(), 3u); // VUKA, VUKA.sig, Charting/lang.ini
    EXPECT_FALSE(transaction.pending());
}

TEST_F(FileInstallTest, ARefusalAnywhereInstallsNothing)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        std::vector<std::pair<std::string, std::string>> items; // temp name, position
    };
    // Each list starts with a valid replacement of a.txt, so installing item by item would show up
    // as a change. In the last row the signed VUKA would be accepted over a.txt on its own; only
    // the shared target makes the set fail.
    const Case cases[] = {
        {"the last file fails its check", [this] { download("bad", testpki::elfProgram("9.0.0.0"), false); },
         {{"a", "a.txt"}, {"VUKA", "VUKA"}, {"bad", "tools/bad"}}},
        {"a target is a link", [this] { fs::create_symlink(dir / "elsewhere", inst() / "l.txt"); },
         {{"a", "a.txt"}, {"a", "l.txt"}}},
        {"a folder on the way is a link",
         [this] {
             fs::create_directories(dir / "elsewhere");
             fs::create_directory_symlink(dir / "elsewhere", inst() / "Data");
         },
         {{"a", "a.txt"}, {"a", "Data/x.txt"}}},
        {"a target is a folder", [this] { fs::create_directories(inst() / "Folder" / "x"); },
         {{"a", "a.txt"}, {"a", "Folder"}}},
        {"two files for one place", [] {}, {{"a", "a.txt"}, {"VUKA", "a.txt"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(inst());
        fs::remove_all(dir / "elsewhere");
        fs::create_directories(inst());
        installed("a.txt", "old a", false);
        installed("VUKA", testpki::elfProgram("1.0.0.0", "old"), true);
        download("a", "new a", false);
        download("VUKA", testpki::elfProgram("2.0.0.0", "new"), true);
        c.arrange();
        // Taken after arrange, so the row's own links and folders belong to the expected state.
        const auto before = snapshot();
        std::vector<CInstallTransaction::Item> items;
        for (const auto& [name, position] : c.items)
            items.push_back(item(name, position));
        CInstallTransaction transaction(inst());
        std::string why;
        EXPECT_EQ(transaction.install(items, why), CInstallTransaction::Outcome::NothingChanged);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(transaction.pending());
        // Writing through the Data link would land here, outside inst, where the snapshot can't
        // see it.
        EXPECT_FALSE(fs::exists(dir / "elsewhere" / "x.txt"));
    }
}

TEST_F(FileInstallTest, TheNextStartFinishesOrRollsBackWhatTheRecordSays)
{
    using Recovery = CInstallTransaction::Recovery;
    struct Case
    {
        const char* what;
        // One state line, then a file line for each target, relative to the installation.
        const char* record;  // nullptr: none
        bool newFileThere;   // ".a.txt.vuka-new" beside a.txt
        Recovery expected;
        const char* aAfter;
    };
    // In the prepared row a.txt.sig has neither an old nor a new file, and rollback still
    // succeeds. A committed file without its new file counts as already moved, so a.txt keeps what
    // it holds.
    const Case cases[] = {
        {"nothing recorded", nullptr, false, Recovery::None, "old a"},
        {"prepared", "state=prepared\nfile=a.txt\nfile=a.txt.sig\n", true, Recovery::RolledBack, "old a"},
        {"committed", "state=committed\nfile=a.txt\n", true, Recovery::Finished, "new a"},
        {"committed and already moved", "state=committed\nfile=a.txt\n", false, Recovery::Finished, "old a"},
        {"a record that leads out", "state=committed\nfile=../outside/keep.txt\n", true, Recovery::Failed, "old a"},
        {"a record without a state", "file=a.txt\n", true, Recovery::Failed, "old a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // inst isn't created again here; the writes below rely on writeFile making missing
        // folders.
        fs::remove_all(inst());
        installed("a.txt", "old a", false);
        installed("Update/VUKAupdate", "updater", true);
        // Placed where the record with "../outside/keep.txt" would look for its new file.
        // Following that path would move it away, which the read at the end of the loop would
        // notice.
        testpki::writeFile(dir / "outside" / ".keep.txt.vuka-new", "outside");
        testpki::writeFile(dir / "outside" / "keep.txt", "outside");
        if (c.newFileThere)
            testpki::writeFile(inst() / ".a.txt.vuka-new", "new a");
        if (c.record)
            testpki::writeFile(inst() / "Update" / CInstallTransaction::kRecordName, c.record);
        CInstallTransaction transaction(inst());
        std::string why;
        EXPECT_EQ(transaction.recover(why), c.expected) << why;
        EXPECT_EQ(why.empty(), c.expected != Recovery::Failed) << why;
        EXPECT_EQ(TempDir::read(inst() / "a.txt"), c.aAfter);
        // Holds after a failure too: a record that can't be used doesn't stay pending.
        EXPECT_FALSE(transaction.pending());
        // After a failure the test leaves open whether the new file is still there.
        if (c.expected != Recovery::Failed) {
            EXPECT_FALSE(fs::exists(inst() / ".a.txt.vuka-new"));
        }
        EXPECT_EQ(TempDir::read(dir / "outside" / ".keep.txt.vuka-new"), "outside");
        EXPECT_EQ(TempDir::read(dir / "outside" / "keep.txt"), "outside");
    }
}

} // namespace
