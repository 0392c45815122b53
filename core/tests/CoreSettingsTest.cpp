/*
 * Checks how the core settings are put together from an INI file and environment variables. A test
 * writes a file into a temporary directory or names one that does not exist, fills a map that
 * stands in for the environment, and compares the loaded fields.
 */
#include "core/CoreSettingsLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

class CoreSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir = std::filesystem::temp_directory_path() / ("vuka-core-settings-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        file = dir / "core.ini";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // test loads it.
    void write(const std::string& text) { std::ofstream(file) << text; }
    EnvironmentLookup env()
    {
        // Gives null for a name that is not in the map; a returned pointer stays valid until that
        // entry of vars changes.
        return [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }

    std::filesystem::path dir, file;
    std::map<std::string, std::string> vars;
};

TEST_F(CoreSettingsTest, ReadsTheFileAndLetsTheEnvironmentOverride)
{
    write("[WebService]\nEndpoint=https://broker.test/Kendrove/Halvo.asmx\nNamespace=http://broker.test/Kendrove/\n"
          "CAFile=/etc/ca.pem\n[Streaming]\nServer=stream.test:443\nUser=feed\nPassword=secret\n");
    vars["VUKA_STREAM_SERVER"] = "127.0.0.1:9000";
    vars["VUKA_PROXY"] = "http://proxy:3128";
    const CoreSettings s = LoadCoreSettings(file, env());
    EXPECT_EQ(s.endpointUrl, L"https://broker.test/Kendrove/Halvo.asmx");
    EXPECT_EQ(s.soapNamespace, L"http://broker.test/Kendrove/");
    EXPECT_EQ(s.http.caFile, "/etc/ca.pem");
    EXPECT_EQ(s.http.proxy, "http://proxy:3128");
    EXPECT_EQ(s.stream.server, "127.0.0.1:9000");
    EXPECT_EQ(s.stream.user, "feed");
    EXPECT_EQ(s.stream.password, "secret");
    EXPECT_EQ(s.stream.caFile, "");
}

TEST_F(CoreSettingsTest, MissingOrBrokenFileGivesEmptySettings)
{
    CoreSettings s = LoadCoreSettings(dir / "none.ini", env());
    EXPECT_TRUE(s.endpointUrl.empty());
    EXPECT_TRUE(s.stream.password.empty());
    write(std::string("\x01\x02[[[\n=\n[Streaming\nUser", 22));
    s = LoadCoreSettings(file, env());
    EXPECT_TRUE(s.stream.user.empty());
    // The environment counts even when there is no file.
    vars["VUKA_STREAM_USER"] = "from-env";
    EXPECT_EQ(LoadCoreSettings(dir / "none.ini", env()).stream.user, "from-env");
}

} // namespace
