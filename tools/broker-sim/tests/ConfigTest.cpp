/*
 * Exercises loadConfig by writing small ini texts to a temporary file and checking the returned
 * result, and parseUserOption with plain strings. The fixture owns one path, which a test fills
 * through write and TearDown removes. loadConfig receives defaultSeed() as its starting point, so
 * the checks show which defaults the file replaces and which survive.
 */
#include "brokersim/Config.h"

#include "platform/base/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace brokersim {
namespace {

class ConfigFile : public ::testing::Test
{
protected:
    // The process id keeps test processes that run side by side from sharing a file. Tests within
    // one process reuse the name one after another.
    std::filesystem::path path = std::filesystem::temp_directory_path()
        / ("broker-sim-config-" + std::to_string(::getpid()) + ".ini");
    void TearDown() override { std::filesystem::remove(path); }
    void write(const std::string& text) { ASSERT_TRUE(platform::writeFileAtomically(path, text)); }
};

TEST_F(ConfigFile, ReplacesUsersAccountsContractsAndMergesRates)
{
    write("[service]\nnamespace=http://broker.test/Kendrove/\nstream_address=10.0.0.5\n"
          "[user:trader]\npassword=s3cret:x\ntype=1\naccounts=B1, B2\n"
          "[user:boss]\npassword=b\ntype=0\nsuspended=1\n"
          "[account:B1]\nname=Trader One\nae=AE9\napproval=1\nbalance.USD=1000,2,3\nbalance.BASE_HKD=7800\n"
          "[contract:XAU/USD]\ninfo=Gold\npips=0.01\nfeed=BL.XAUUSD\nlot=100\nbid=2000\noffer=2000.5\n"
          "[rates]\nUSD=7.75\n[margins]\nXAU/USD=2500\n");
    const auto r = loadConfig(path, defaultSeed());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.serviceNamespace, "http://broker.test/Kendrove/");
    EXPECT_EQ(r.seed.streamAddress, "10.0.0.5");
    ASSERT_EQ(r.seed.users.size(), 2u);
    EXPECT_EQ(r.seed.users[0].id, "trader");
    EXPECT_EQ(r.seed.users[0].password, "s3cret:x");
    EXPECT_EQ(r.seed.users[0].accounts, (std::vector<std::string>{"B1", "B2"}));
    EXPECT_TRUE(r.seed.users[1].suspended);
    ASSERT_EQ(r.seed.accounts.size(), 1u);
    EXPECT_TRUE(r.seed.accounts[0].needsApproval);
    // The third number of a balance is the adjustment, so "1000,2,3" gives 3.0, while a lone
    // "7800" fills balanceCf.
    EXPECT_DOUBLE_EQ(r.seed.accounts[0].balances.at("USD").adjustment, 3.0);
    EXPECT_DOUBLE_EQ(r.seed.accounts[0].balances.at("BASE_HKD").balanceCf, 7800.0);
    ASSERT_EQ(r.seed.contracts.size(), 1u);
    EXPECT_EQ(r.seed.contracts[0].lotSize, 100);
    EXPECT_DOUBLE_EQ(r.seed.rates.at("USD"), 7.75);
    // The file's rates set only USD, so JPY must keep its default. Users, by contrast, end up as
    // exactly the two from the file.
    EXPECT_DOUBLE_EQ(r.seed.rates.at("JPY"), defaultSeed().rates.at("JPY"));
    EXPECT_DOUBLE_EQ(r.seed.marginXau, 2500.0);
    EXPECT_DOUBLE_EQ(r.seed.marginXag, defaultSeed().marginXag);
}

TEST_F(ConfigFile, ReportsBadSections)
{
    const char* bad[] = {
        "[user:x]\ntype=1\n",                           // no password
        "[user:x]\npassword=p\ntype=5\n",
        "[contract:EUR/USD]\nfeed=F\nbid=2\noffer=1\n",  // offer below bid
    };
    for (const char* text : bad) {
        write(text);
        const auto r = loadConfig(path, defaultSeed());
        EXPECT_FALSE(r.ok) << text;
        EXPECT_FALSE(r.error.empty());
    }
    EXPECT_FALSE(loadConfig(path.string() + ".missing", defaultSeed()).ok);
}

TEST(ConfigUserOption, Forms)
{
    // Only the first two colons separate fields, so the rest, "pa:ss", stays whole as the
    // password.
    const auto u = parseUserOption("trader:2:pa:ss");
    ASSERT_TRUE(u.has_value());
    EXPECT_EQ(u->id, "trader");
    EXPECT_EQ(u->type, 2);
    EXPECT_EQ(u->password, "pa:ss");
    // Beyond missing fields, this covers an empty password, an empty id, the number 9 as type and
    // a type that is not a number.
    for (const char* bad : {"", "trader", "trader:1", "trader:1:", ":1:p", "trader:9:p", "trader:x:p"})
        EXPECT_FALSE(parseUserOption(bad).has_value()) << bad;
}

} // namespace
} // namespace brokersim
