/*
 * Checks the simulator's TLS certificates as a client sees them, and how the files behind them are
 * kept. The first group shares one running simulator and makes the same heartbeat call to each
 * listener, with and without the CA file or verification. The others start their own simulators to
 * follow the CA through a restart, a temporary folder and a certificate supplied from outside.
 */
#include "RawClient.h"

#include "brokersim/Certificates.h"

#include "platform/base/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace brokersim::test {
namespace {

// One simulator serves the whole group, so its request log carries over from test to test.
class Certificates : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sim = new Simulator();
        sim->start();
    }
    static void TearDownTestSuite()
    {
        delete sim;
        sim = nullptr;
    }
    // Only the listener and the two switches vary, so a different result comes from the
    // certificate check and not from the request. Without the CA the file name stays empty.
    static RawReply heartbeat(Listener listener, bool withCa = true, bool verify = true)
    {
        RawRequest r;
        r.url = sim->urlOf(listener);
        r.body = clientEnvelope("GetHeartBeat", sim->serviceNamespace(), {});
        r.headers = clientHeaders(sim->serviceNamespace() + "GetHeartBeat");
        r.caFile = withCa ? sim->caFile().string() : std::string();
        r.verify = verify;
        return rawPost(r);
    }
    static Simulator* sim;
};
Simulator* Certificates::sim = nullptr;

TEST_F(Certificates, MainListenerPassesVerificationWithTheCaFile)
{
    const auto r = heartbeat(Listener::Main);
    ASSERT_EQ(r.code, CURLE_OK) << r.error;
    EXPECT_EQ(clientResult(r.body, "GetHeartBeat"), "T");
    // The same server without the private CA is untrusted.
    EXPECT_EQ(heartbeat(Listener::Main, false).code, CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(Certificates, ExpiredAndWrongHostListenersFailVerification)
{
    // The shared log may hold calls from another test, and the counts below must cover only this
    // one.
    sim->clearRequests();
    const auto expired = heartbeat(Listener::Expired);
    EXPECT_EQ(expired.code, CURLE_PEER_FAILED_VERIFICATION);
    // Tells an expired certificate from the other reasons that give the same curl code.
    EXPECT_NE(expired.error.find("expired"), std::string::npos) << expired.error;
    const auto wrongHost = heartbeat(Listener::WrongHost);
    EXPECT_EQ(wrongHost.code, CURLE_PEER_FAILED_VERIFICATION) << wrongHost.error;
    EXPECT_EQ(sim->requests().size(), 0u);  // nothing reached the service
    // Only the certificate is wrong: without verification both answer.
    EXPECT_EQ(clientResult(heartbeat(Listener::Expired, true, false).body, "GetHeartBeat"), "T");
    EXPECT_EQ(clientResult(heartbeat(Listener::WrongHost, true, false).body, "GetHeartBeat"), "T");
    const auto log = sim->requests();
    // Stops the test on a wrong count, since the next lines index the log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].listener, Listener::Expired);
    EXPECT_EQ(log[1].listener, Listener::WrongHost);
}

TEST(CertificateAuthority, KeptInTheStateFolderAndReused)
{
    // The process id keeps runs at the same time apart; the removal clears what an earlier run
    // with the same id may have left.
    const auto dir = std::filesystem::temp_directory_path() / ("broker-sim-ca-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string first;
    {
        SimulatorOptions options;
        options.stateDir = dir;
        options.extraListeners = false;
        Simulator a(options);
        a.start();
        EXPECT_EQ(a.caFile(), dir / "ca.pem");
        first = *platform::readWholeFile(a.caFile());
        struct stat st{};
        ASSERT_EQ(::stat((dir / "ca-key.pem").c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat((dir / "server-key.pem").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    {
        // The first simulator is gone by now, so all the second can share with it is the folder.
        SimulatorOptions options;
        options.stateDir = dir;
        options.extraListeners = false;
        Simulator b(options);
        b.start();
        // Equal contents show that the CA was loaded again; a newly made one would have another
        // key and so another file.
        EXPECT_EQ(*platform::readWholeFile(b.caFile()), first);
        EXPECT_EQ(clientResult(callSoap(b, "GetHeartBeat").body, "GetHeartBeat"), "T");
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "ca.pem"));  // a given folder is kept
    std::filesystem::remove_all(dir);
}

TEST(CertificateAuthority, TemporaryFolderRemovedAtStop)
{
    std::filesystem::path ca;
    {
        SimulatorOptions options;
        options.extraListeners = false;
        Simulator s(options);
        s.start();
        // The path is copied while the simulator runs, because the check after the block needs it
        // when the simulator no longer exists.
        ca = s.caFile();
        EXPECT_TRUE(std::filesystem::exists(ca));
    }
    // Looks for the folder and not just the file, so an empty folder left behind would fail too.
    EXPECT_FALSE(std::filesystem::exists(ca.parent_path()));
}

TEST(CertificateAuthority, GivenServerCertificateIsUsed)
{
    const auto dir = std::filesystem::temp_directory_path() / ("broker-sim-given-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Made outside the simulator, so the certificate below cannot come from a CA of its own.
    auto authority = TestAuthority::loadOrCreate(dir);
    const auto [cert, key] = authority.issue({"localhost", {"localhost"}, {"127.0.0.1"}}, "given");
    {
        SimulatorOptions options;
        options.extraListeners = false;
        options.certFile = cert;
        options.keyFile = key;
        options.caFile = authority.caFile();
        Simulator s(options);
        s.start();
        EXPECT_EQ(s.caFile(), authority.caFile());
        const auto r = callSoap(s, "GetHeartBeat");
        EXPECT_EQ(r.code, CURLE_OK) << r.error;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace brokersim::test
