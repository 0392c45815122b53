#include "FileInstall.h"
#include "TempDir.h"
#include "TestPki.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vukaupdate;
namespace fs = std::filesystem;

namespace {

class FileInstallTest : public ::testing::Test
{
protected:
    FileInstallTest() : checker(dir / "ca.pem")
    {
        publisher.writeCa(dir / "ca.pem");
        fs::create_directories(dir / "temp");
        fs::create_directories(dir / "inst");
    }

    void download(const std::string& name, const std::string& bytes, bool sign)
    {
        testpki::writeFile(dir / "temp" / name, bytes);
        if (sign)
            testpki::writeFile(dir / "temp" / (name + ".sig"), publisher.sign(bytes));
    }

    std::size_t filesIn(const fs::path& folder)
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    TempDir dir;
    testpki::Publisher publisher;
    CCodeSignature checker;
};

TEST_F(FileInstallTest, ReplacesThroughATemporaryFileAndRename)
{
    testpki::writeFile(dir / "inst" / "a.txt", "old");
    ASSERT_TRUE(replaceFileAtomically(dir / "inst" / "a.txt", "new", false));
    EXPECT_EQ(TempDir::read(dir / "inst" / "a.txt"), "new");
    EXPECT_EQ(filesIn(dir / "inst"), 1u); // no temporary file left

    // A target that cannot be renamed over (a folder) fails and leaves nothing behind.
    fs::create_directories(dir / "inst" / "folder" / "x");
    EXPECT_FALSE(replaceFileAtomically(dir / "inst" / "folder", "data", false));
    EXPECT_TRUE(fs::is_directory(dir / "inst" / "folder"));
    EXPECT_EQ(filesIn(dir / "inst"), 2u);
}

TEST_F(FileInstallTest, SignedProgramIsInstalledWithItsSignatureAndMode)
{
    const std::string prog = testpki::elfProgram("2.0.0.0", "new");
    download("VUKA", prog, true);
    testpki::writeFile(dir / "inst" / "VUKA", testpki::elfProgram("1.0.0.0", "old"));
    ASSERT_EQ(installFile(dir / "temp" / "VUKA", dir / "inst" / "VUKA", checker, false), InstallResult::Copied);
    EXPECT_EQ(TempDir::read(dir / "inst" / "VUKA"), prog);
    EXPECT_EQ(checker.check(dir / "inst" / "VUKA"), CCodeSignature::Status::Valid);
    struct stat st{};
    ASSERT_EQ(::stat((dir / "inst" / "VUKA").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(FileInstallTest, ProgramFailingItsCheckIsNeverInstalled)
{
    const std::string old = testpki::elfProgram("1.0.0.0", "old");
    testpki::writeFile(dir / "inst" / "VUKA", old);
    download("VUKA", testpki::elfProgram("2.0.0.0", "new"), false);
    EXPECT_EQ(installFile(dir / "temp" / "VUKA", dir / "inst" / "VUKA", checker, false),
              InstallResult::SignatureFailed);
    // Signed, then changed after the download check: the copy checks again.
    download("VUKA", testpki::elfProgram("2.0.0.0", "new"), true);
    testpki::writeFile(dir / "temp" / "VUKA", testpki::elfProgram("2.0.0.0", "evil"));
    EXPECT_EQ(installFile(dir / "temp" / "VUKA", dir / "inst" / "VUKA", checker, false),
              InstallResult::SignatureFailed);
    EXPECT_EQ(TempDir::read(dir / "inst" / "VUKA"), old);
    EXPECT_FALSE(fs::exists(dir / "inst" / "VUKA.sig"));
}

TEST_F(FileInstallTest, ProgramsWaitWhileTheTerminalRunsButDataFilesDoNot)
{
    download("VUKA", testpki::elfProgram("2.0.0.0"), true);
    download("lang_en.ini", "[LastUpdate]\nlast=2\n", false);
    EXPECT_EQ(installFile(dir / "temp" / "VUKA", dir / "inst" / "VUKA", checker, true),
              InstallResult::CannotReplace);
    EXPECT_FALSE(fs::exists(dir / "inst" / "VUKA"));
    EXPECT_EQ(installFile(dir / "temp" / "lang_en.ini", dir / "inst" / "lang_en.ini", checker, true),
              InstallResult::Copied);
    EXPECT_FALSE(fs::exists(dir / "inst" / "lang_en.ini.sig"));
    EXPECT_EQ(installFile(dir / "temp" / "gone", dir / "inst" / "gone", checker, false),
              InstallResult::SourceMissing);
}

} // namespace
