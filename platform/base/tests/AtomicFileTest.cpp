#include "platform/base/AtomicFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// Every name of one file gives the same lock, asked once or again; another file its own.
TEST(MutexForPath, NamesOfOneFileShareOneLock)
{
    TempDir dir;
    fs::create_directories(dir / "real");
    TempDir::write(dir / "real" / "Chart.ini", "[A]\n");
    std::error_code ec;
    fs::create_directory_symlink(dir / "real", dir / "link", ec);
    ASSERT_FALSE(ec);
    const fs::path file = dir / "real" / "Chart.ini";
    std::mutex& lock = platform::mutexForPath(file);
    const fs::path names[] = {
        file,
        dir / "real" / "." / "Chart.ini",
        dir / "real" / ".." / "real" / "Chart.ini",
        dir / "link" / "Chart.ini",
        file, // asked again
        dir / "link" / "Chart.ini",
    };
    for (const fs::path& name : names)
        EXPECT_EQ(&platform::mutexForPath(name), &lock) << name;
    // A file not written yet, named through the link and straight.
    std::mutex& later = platform::mutexForPath(dir / "link" / "New.ini");
    EXPECT_EQ(&platform::mutexForPath(dir / "real" / "New.ini"), &later);
    EXPECT_NE(&later, &lock);
    EXPECT_NE(&platform::mutexForPath(dir / "real" / "Other.ini"), &lock);
}
