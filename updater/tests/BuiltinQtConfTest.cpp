// Where the updater's Qt takes its plugin and library paths from: the qt.conf built
// into the program, never one that lies beside it (an update can write there). This
// program embeds the built-in qt.conf as VUKAupdate does.
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string pluginsPath()
{
    static int argc = 1;
    static char name[] = "qtconf-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    return QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString();
}

// Run by the test below in a copy of this program: prints the plugin path it uses.
TEST(BuiltinQtConf, PrintPluginsPath)
{
    if (!std::getenv("VUKA_PRINT_QT_PLUGINS"))
        GTEST_SKIP() << "only in the copy the next test runs";
    std::printf("plugins=%s\n", pluginsPath().c_str());
}

TEST(BuiltinQtConf, IsEmbeddedAndNamesTheQtThisWasBuiltAgainst)
{
    EXPECT_TRUE(QFile::exists(":/qt/etc/qt.conf"));
    EXPECT_EQ(fs::path(pluginsPath()), fs::path(VUKA_QT_PLUGINS));
}

TEST(BuiltinQtConf, AQtConfBesideTheProgramIsIgnored)
{
    TempDir dir;
    const fs::path copy = dir / "VUKAupdate";
    fs::copy_file("/proc/self/exe", copy);
    fs::permissions(copy, fs::perms::owner_all);
    std::ofstream(dir / "qt.conf") << "[Paths]\nPrefix=" << (dir / "evil").string() << "\nPlugins=plugins\n";
    const std::string command = "VUKA_PRINT_QT_PLUGINS=1 '" + copy.string() +
                                "' --gtest_filter=BuiltinQtConf.PrintPluginsPath 2>/dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string printed;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), out))
        if (std::string(line.data()).rfind("plugins=", 0) == 0)
            printed = std::string(line.data() + 8);
    EXPECT_EQ(::pclose(out), 0);
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r'))
        printed.pop_back();
    EXPECT_EQ(fs::path(printed), fs::path(VUKA_QT_PLUGINS));
}

} // namespace
