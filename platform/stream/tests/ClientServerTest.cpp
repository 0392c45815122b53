// The client library against the protocol server over TLS on loopback.

#include "EventRecorder.h"
#include "platform/stream/HVTClientAPI.h"
#include "platform/stream/StreamServer.h"
#include "platform/pki/Certificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace HVTCPP;
using namespace platform::stream;
using namespace platform::pki;
using platform::stream::test::kQuotes;
using platform::stream::test::EventRecorder;
using std::chrono::milliseconds;

namespace {

const char* const kUser = "trader";
const char* const kPassword = "test-password";
const char* const kGold = "\\RealTime\\VUKAFeed\\AUUSD";
// The ordering test also publishes FID47, which is not in this list, and expects it to arrive: the
// list does not filter what publish sends.
const char* const kFieldList = R"({"fids":["FID05","FID06"]})";

// One private CA for the whole suite, its certificate in a file for the CA setting.
struct Pki {
    CertificateAuthority ca{"Stream Test CA"};
    // Its certificate is never written to a file or given to a client, so a server certificate
    // issued by it has no trusted root there.
    CertificateAuthority otherCa{"Unrelated CA"};
    std::string caFile;

    Pki()
    {
        char dir[] = "/tmp/hvt-test-XXXXXX";
        // mkdtemp replaces the X characters in place, which is why dir is a writable array and not
        // a string literal. The unique directory keeps parallel test runs apart.
        caFile = std::string(mkdtemp(dir)) + "/ca.pem";
        ca.certificate().writeCertificatePem(caFile);
    }
    ~Pki()
    {
        // The file goes first, because rmdir removes a directory only when it is empty.
        std::remove(caFile.c_str());
        ::rmdir(caFile.substr(0, caFile.rfind('/')).c_str());
    }
};

Pki& pki()
{
    // Built on first use and shared by the tests that follow, so keys are generated once. Its
    // destructor runs at process exit and removes the file.
    static Pki instance;
    return instance;
}

// A server certificate from ca for the given names.
Certificate serverCertificate(const CertificateAuthority& ca, std::vector<std::string> dnsNames,
                              std::vector<std::string> ipAddresses)
{
    CertificateOptions options;
    options.dnsNames = std::move(dnsNames);
    options.ipAddresses = std::move(ipAddresses);
    return ca.issue(options);
}

// A started server whose submits can be awaited.
class TestServer
{
public:
    // Returns with the server already started, so a test can ask for its address at once. A failed
    // start is recorded as a test failure but does not end the test, because gtest's ASSERT macros
    // cannot be used in a constructor.
    explicit TestServer(const Certificate& cert, milliseconds pingInterval = milliseconds(5000),
                        milliseconds pingTimeout = milliseconds(15000))
    {
        StreamServerOptions o;
        o.certificateChainPem = cert.certificatePem();
        o.privateKeyPem = cert.privateKeyPem();
        o.pingInterval = pingInterval;
        o.pingTimeout = pingTimeout;
        // Short enough for the test of a client that never logs in to see the disconnect well
        // within its 10 s poll.
        o.loginTimeout = milliseconds(2000);
        server = std::make_unique<StreamServer>(o);
        server->setLoginCheck([](std::string_view u, std::string_view p) { return u == kUser && p == kPassword; });
        server->setSubmitHandler([this](ConnectionId, const std::vector<SubscriptionChange>&) {
            // The count changes under the same mutex that waitSubmits holds while it tests the
            // condition, so a submit cannot slip in between the test and the wait.
            std::lock_guard lock(m_mutex);
            ++m_submits;
            m_cv.notify_all();
        });
        std::string error;
        EXPECT_TRUE(server->start(&error)) << error;
    }

    // The options name no port, so the actual one is read from the running server.
    std::string address() const { return "localhost:" + std::to_string(server->port()); }

    // The count runs from the server's start and covers all its connections. A test that
    // subscribes, loses the connection and subscribes again must therefore wait for 2, not for 1
    // again. Gives false after 10 seconds.
    bool waitSubmits(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_submits >= count; });
    }

    std::unique_ptr<StreamServer> server;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_submits = 0;
};

Certificate localhostCertificate()
{
    // Covers the name and both loopback addresses, so a client can verify it whether it connects
    // to "localhost" or to an address.
    return serverCertificate(pki().ca, {"localhost"}, {"127.0.0.1", "::1"});
}

// An aggregate, so {server.address()} sets the server and leaves valid credentials and the private
// CA in place. A test then changes just the field it is about.
struct ClientOptions {
    std::string server;
    std::string user = kUser;
    std::string password = kPassword;
    std::string caFile = pki().caFile;
    int pingInterval = 0;
    int pingTimeout = 0;
};

// The client gets a pointer to the recorder, so declare the recorder before the client in a test:
// locals are destroyed in reverse order, and the client must go first. Settings are filled in
// here, before Open is called.
HVTRef<HVTClient> makeClient(EventRecorder& events, const ClientOptions& o)
{
    HVTRef<HVTClient> client(HVTDllCreateClient(&events, 0));
    EXPECT_TRUE(client);
    client->Prepare();
    HVTRef<HVTClientSettings> settings(client->GetSettings());
    settings->SetOption(0);
    settings->SetServer(o.server.c_str());
    settings->SetUser(o.user.c_str());
    settings->SetPassword(o.password.c_str());
    settings->SetCAFile(o.caFile.c_str());
    settings->SetConnectTimeout(5000);
    // Zero means that the test has no wish, and the client keeps its own ping setting.
    if (o.pingInterval) settings->SetPingInterval(o.pingInterval);
    if (o.pingTimeout) settings->SetPingTimeout(o.pingTimeout);
    return client;
}

int openError(HVTClient* client)
{
    HVTRef<HVTError> error(client->Open());
    // Open signals success with a null error object, which becomes 0 here, so tests can compare
    // one number for both outcomes.
    return error ? error->GetCode() : 0;
}

// Each call ends in one submit, which raises the server's submit count by one. With add 0 it
// removes the path and passes no field list. A failing ASSERT here leaves this helper but not the
// calling test.
void subscribe(HVTClient* client, const char* path, int add = 1)
{
    HVTRef<HVTError> e1(client->AddSubscribeRequest(path, add, add ? kFieldList : nullptr));
    ASSERT_FALSE(e1);
    HVTRef<HVTError> e2(client->SubmitRequest());
    ASSERT_FALSE(e2);
}

// Searches all statuses so far, so earlier events do not hide the wanted one. It uses the Locked
// accessor because it is called from waitFor predicates; code outside a predicate uses the plain
// accessors, such as messages().
bool hasStatus(const EventRecorder& r, int status, int code)
{
    for (const auto& s : r.statusesLocked())
        if (s.status == status && s.code == code) return true;
    return false;
}

} // namespace

TEST(StreamClientServer, LoginSucceedsAndTheServerKnowsTheUser)
{
    TestServer server(localhostCertificate());
    EventRecorder events;
    auto client = makeClient(events, {server.address()});
    EXPECT_EQ(openError(client.get()), 0);
    EXPECT_TRUE(client->IsOpen());
    EXPECT_TRUE(events.waitFor([](const EventRecorder& r) { return hasStatus(r, HVT_STATUS_CONNECTED, 0); }));
    // Events come on a thread other than the test's, so callbacks in these tests share data with
    // the test through atomics or a mutex.
    EXPECT_NE(events.lastThread(), std::this_thread::get_id());
    auto connections = server.server->connections();
    ASSERT_EQ(connections.size(), 1u);
    EXPECT_EQ(connections[0].user, kUser);
    // Open on an open client does nothing.
    EXPECT_EQ(openError(client.get()), 0);
    // A second connection here would mean that the repeated Open had logged in again.
    EXPECT_EQ(server.server->connections().size(), 1u);
    client->Close();
    EXPECT_FALSE(client->IsOpen());
}

TEST(StreamClientServer, RefusedLoginsFailOpenWithTheStatusEvent)
{
    TestServer server(localhostCertificate());
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        bool refuseNext;
    };
    // The last case uses the correct user and password, so its refusal can come only from
    // refuseNextLogin.
    const Case cases[] = {
        {"wrong password", kUser, "wrong", false},
        {"unknown user", "nobody", kPassword, false},
        {"server refuses the next login", kUser, kPassword, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refuseNext) server.server->refuseNextLogin();
        EventRecorder events;
        ClientOptions o{server.address()};
        o.user = c.user;
        o.password = c.password;
        auto client = makeClient(events, o);
        EXPECT_EQ(openError(client.get()), HVT_E_LOGIN_REFUSED);
        EXPECT_FALSE(client->IsOpen());
        EXPECT_TRUE(events.waitFor(
            [](const EventRecorder& r) { return hasStatus(r, HVT_STATUS_OPEN_FAILED, HVT_E_LOGIN_REFUSED); }));
        // After a failed Open, a submit must report an error at once instead of waiting for a
        // later connection.
        HVTRef<HVTError> submit(client->SubmitRequest());
        ASSERT_TRUE(submit);
        EXPECT_EQ(submit->GetCode(), HVT_E_NOT_CONNECTED);
    }
    // After the refusals a good login still works.
    EventRecorder events;
    // Uses the same credentials as the third case, which shows that refuseNextLogin applied to one
    // login and left no lasting state.
    auto client = makeClient(events, {server.address()});
    EXPECT_EQ(openError(client.get()), 0);
}

TEST(StreamClientServer, CertificateOrHostThatDoesNotVerifyFailsOpen)
{
    struct Case {
        const char* name;
        Certificate cert;
        std::string caFile;
        std::string host;
    };
    const Case cases[] = {
        {"issued by an untrusted CA", serverCertificate(pki().otherCa, {"localhost"}, {"127.0.0.1"}),
         pki().caFile, "localhost"},
        {"issued for another host", serverCertificate(pki().ca, {"stream.example"}, {}), pki().caFile,
         "localhost"},
        {"issued for another IP address", serverCertificate(pki().ca, {"localhost"}, {"127.0.0.2"}),
         pki().caFile, "127.0.0.1"},
        {"private CA not configured", localhostCertificate(), "", "localhost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The certificate is fixed when the server is built, so each case needs its own server.
        TestServer server(c.cert);
        EventRecorder events;
        ClientOptions o{c.host + ":" + std::to_string(server.server->port())};
        o.caFile = c.caFile;
        auto client = makeClient(events, o);
        EXPECT_EQ(openError(client.get()), HVT_E_TLS);
        EXPECT_FALSE(client->IsOpen());
        EXPECT_TRUE(events.waitFor([](const EventRecorder& r) { return hasStatus(r, HVT_STATUS_OPEN_FAILED, HVT_E_TLS); }));
        // The client gives up during the TLS handshake, before it sends a login, so the server has
        // no logged-in connection to list.
        EXPECT_TRUE(server.server->connections().empty());
    }
}

TEST(StreamClientServer, BadSettingsOrNoServerFailOpen)
{
    struct Case {
        std::string server;
        int option;
        int code;
    };
    // A port that nothing listens on: bind one, note it, close it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    // The bind used port 0, which lets the kernel choose a free port; this call reads the chosen
    // number back into addr.
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // In turn: no address, no port, ports on either side of the range 1 to 65535, and a
    // well-formed address with a bad option, so that the option alone can be at fault. The last
    // row has valid settings and must get as far as a refused TCP connection, which gives a
    // different code.
    const Case cases[] = {
        {"", 0, HVT_E_INVALID_SETTING},
        {"localhost", 0, HVT_E_INVALID_SETTING},
        {"localhost:0", 0, HVT_E_INVALID_SETTING},
        {"localhost:70000", 0, HVT_E_INVALID_SETTING},
        {"localhost:443", 5, HVT_E_INVALID_SETTING},
        {"127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), 0, HVT_E_CONNECT_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        EventRecorder events;
        auto client = makeClient(events, {c.server});
        // Replaces the option 0 set by makeClient. The temporary HVTRef lives until the end of the
        // statement.
        HVTRef<HVTClientSettings>(client->GetSettings())->SetOption(c.option);
        EXPECT_EQ(openError(client.get()), c.code);
        EXPECT_TRUE(events.waitFor([&](const EventRecorder& r) { return hasStatus(r, HVT_STATUS_OPEN_FAILED, c.code); }));
    }
}

TEST(StreamClientServer, PublishedRecordsArriveInOrderWithUnterminatedCursors)
{
    TestServer server(localhostCertificate());
    EventRecorder events;
    auto client = makeClient(events, {server.address()});
    ASSERT_EQ(openError(client.get()), 0);
    subscribe(client.get(), kQuotes);
    // publish counts the subscriptions the server knows at that moment. Without this wait the
    // first publish could return 0 and fail the check below.
    ASSERT_TRUE(server.waitSubmits(1));
    auto info = server.server->connections();
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].paths, std::vector<std::string>{kQuotes});

    const int count = 2000;
    for (int i = 0; i < count; ++i) {
        std::string bid = std::to_string(i);
        // Record i carries i as its first value, so a lost, repeated or swapped record shows as a
        // mismatch at its index. The result is the number of connections reached, here one.
        ASSERT_EQ(server.server->publish(kQuotes, {{"FID05", bid}, {"FID47", "12:00:01"}}), 1u);
        server.server->publish(kGold, {{"FID05", "2000"}});   // nobody subscribed
    }
    ASSERT_TRUE(events.waitFor([&](const EventRecorder& r) { return r.messagesLocked().size() >= count; }));
    auto messages = events.messages();
    // The wait ended at 2000 or more messages; the exact size then rules out stray records, such
    // as those published for kGold.
    ASSERT_EQ(messages.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto& m = messages[std::size_t(i)];
        ASSERT_EQ(m.path, kQuotes);
        ASSERT_EQ(m.records.size(), 1u);
        EXPECT_EQ(m.records[0].kind, HVT_RECORD_FIELDS);
        ASSERT_EQ(m.records[0].fields.size(), 2u);
        EXPECT_EQ(m.records[0].fields[0].name, "FID05");
        ASSERT_EQ(m.records[0].fields[0].value, std::to_string(i));
        EXPECT_EQ(m.records[0].fields[1].value, "12:00:01");
        // Nothing ends a name or a value: the lengths are the only bounds.
        EXPECT_FALSE(m.records[0].fields[0].nameTerminated);
        EXPECT_FALSE(m.records[0].fields[0].valueTerminated);
        EXPECT_FALSE(m.records[0].fields[1].valueTerminated);
    }
}

TEST(StreamClientServer, UnsubscribeStopsTheData)
{
    TestServer server(localhostCertificate());
    EventRecorder events;
    auto client = makeClient(events, {server.address()});
    ASSERT_EQ(openError(client.get()), 0);
    subscribe(client.get(), kQuotes);
    subscribe(client.get(), kGold);
    ASSERT_TRUE(server.waitSubmits(2));
    EXPECT_EQ(server.server->publish(kQuotes, {{"FID05", "before"}}), 1u);

    subscribe(client.get(), kQuotes, 0);
    ASSERT_TRUE(server.waitSubmits(3));
    EXPECT_EQ(server.server->publish(kQuotes, {{"FID05", "after"}}), 0u);
    // Serves as an end marker. Records on one connection arrive in order, so if "after" had been
    // sent, it would stand before the marker and the size check below would see three messages.
    EXPECT_EQ(server.server->publish(kGold, {{"FID05", "marker"}}), 1u);
    ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return r.messagesLocked().size() >= 2; }));
    auto messages = events.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].records[0].fields[0].value, "before");
    EXPECT_EQ(messages[1].path, kGold);
}

TEST(StreamClientServer, PublishReachesEveryClientSubscribedToThePath)
{
    TestServer server(localhostCertificate());
    EventRecorder a, b, c;
    auto ca = makeClient(a, {server.address()});
    auto cb = makeClient(b, {server.address()});
    auto cc = makeClient(c, {server.address()});
    // All three clients are logged in before the first subscribe, so the publish counts below
    // depend on the subscriptions alone.
    for (auto* cl : {ca.get(), cb.get(), cc.get()}) ASSERT_EQ(openError(cl), 0);
    subscribe(ca.get(), kQuotes);
    subscribe(cb.get(), kQuotes);
    subscribe(cc.get(), kGold);
    ASSERT_TRUE(server.waitSubmits(3));
    // Clients a and b follow kQuotes and c follows kGold, so the two publishes must reach 2 and 1
    // connections.
    EXPECT_EQ(server.server->publish(kQuotes, {{"FID05", "1"}}), 2u);
    EXPECT_EQ(server.server->publish(kGold, {{"FID05", "2"}}), 1u);
    for (auto* r : {&a, &b, &c})
        EXPECT_TRUE(r->waitFor([](const EventRecorder& e) { return e.messagesLocked().size() == 1; }));
    EXPECT_EQ(c.messages()[0].path, kGold);
}

TEST(StreamClientServer, PublishToReachesOneConnectionWhateverItsSubscriptions)
{
    TestServer server(localhostCertificate());
    EventRecorder a, b;
    auto ca = makeClient(a, {server.address()});
    auto cb = makeClient(b, {server.address()});
    ASSERT_EQ(openError(ca.get()), 0);
    ASSERT_EQ(openError(cb.get()), 0);
    subscribe(ca.get(), kQuotes);
    subscribe(cb.get(), kQuotes);
    ASSERT_TRUE(server.waitSubmits(2));
    auto connections = server.server->connections();
    ASSERT_EQ(connections.size(), 2u);
    const StreamField fields[] = {{"FID05", "1.5"}};
    // Sent to the first connection only, on a path it never subscribed, then a normal publish.
    EXPECT_TRUE(server.server->publishTo(connections[0].id, kGold, fields));
    // An id that belongs to no connection must give false instead of reaching some other client.
    EXPECT_FALSE(server.server->publishTo(connections[1].id + 100, kGold, fields));
    // Goes to both clients and closes the sequence: once a client's last message is on kQuotes, an
    // earlier record on kGold has already arrived if it was sent there.
    EXPECT_EQ(server.server->publish(kQuotes, {{"FID05", "2"}}), 2u);
    for (auto* r : {&a, &b})
        ASSERT_TRUE(r->waitFor([](const EventRecorder& e) {
            return !e.messagesLocked().empty() && e.messagesLocked().back().path == kQuotes;
        }));
    // Exactly one client got it, and before the later publish.
    const auto gotGoldFirst = [](const EventRecorder& r) {
        const auto m = r.messages();
        return m.size() == 2 && m[0].path == kGold;
    };
    // The order of connections() does not tell whether a or b is connections[0]. Comparing the two
    // results for inequality demands that exactly one of them got the direct record, whichever it
    // is.
    EXPECT_NE(gotGoldFirst(a), gotGoldFirst(b));
    // One direct record plus two copies of the publish make three.
    EXPECT_EQ(a.messages().size() + b.messages().size(), 3u);
}

TEST(StreamClientServer, DroppedConnectionIsReportedAndOpenConnectsAgain)
{
    TestServer server(localhostCertificate());
    EventRecorder events;
    auto client = makeClient(events, {server.address()});
    ASSERT_EQ(openError(client.get()), 0);
    subscribe(client.get(), kQuotes);
    ASSERT_TRUE(server.waitSubmits(1));
    server.server->dropConnection(server.server->connections().at(0).id);
    // The drop is seen on the client's own thread, so the test waits for the event before it looks
    // at IsOpen.
    ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return r.lostLocked().size() == 1; }));
    EXPECT_EQ(events.lost()[0], HVT_E_CONNECTION_LOST);
    EXPECT_FALSE(client->IsOpen());

    // The same client opens again; subscriptions are asked for again, as after any login.
    ASSERT_EQ(openError(client.get()), 0);
    subscribe(client.get(), kQuotes);
    // Waits for 2 because the submit made before the drop is still counted.
    ASSERT_TRUE(server.waitSubmits(2));
    // One connection reached, not two: the dropped one no longer counts as a subscriber.
    EXPECT_EQ(server.server->publish(kQuotes, {{"FID05", "again"}}), 1u);
    EXPECT_TRUE(events.waitFor([](const EventRecorder& r) { return r.messagesLocked().size() == 1; }));
}

TEST(StreamClientServer, KeepAliveDetectsASilentServer)
{
    TestServer server(localhostCertificate());
    EventRecorder events;
    ClientOptions o{server.address()};
    // With a 500 ms timeout, the 1200 ms sleep below spans more than two timeout periods. The
    // connection can outlive it only if the answers to the pings keep arriving.
    o.pingInterval = 100;
    o.pingTimeout = 500;
    auto client = makeClient(events, o);
    ASSERT_EQ(openError(client.get()), 0);
    // Pings are answered: the connection outlives several timeouts.
    std::this_thread::sleep_for(milliseconds(1200));
    EXPECT_TRUE(client->IsOpen());
    EXPECT_TRUE(events.lost().empty());

    server.server->stallConnection(server.server->connections().at(0).id);
    ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return !r.lostLocked().empty(); }));
    // The stalled server leaves the socket open, so the client has to notice the silence itself.
    // That gives HVT_E_TIMEOUT, where a closed connection gives HVT_E_CONNECTION_LOST.
    EXPECT_EQ(events.lost()[0], HVT_E_TIMEOUT);
    EXPECT_FALSE(client->IsOpen());
}

TEST(StreamClientServer, ServerDropsAClientThatNeverLogsIn)
{
    TestServer server(localhostCertificate());
    // A plain socket that sends nothing, neither a TLS handshake nor a login.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server.server->port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The server's login timeout is 2 s: it closes the socket, which reads as end of stream.
    pollfd p{fd, POLLIN, 0};
    // The 10 s limit is far above the login timeout, so a result of 1 means that the server acted
    // and the poll did not just run out.
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    char buf[16];
    // Accepts 0 for an orderly end of stream and -1 for a reset; a positive count would mean that
    // the server had sent data.
    EXPECT_LE(::recv(fd, buf, sizeof buf, 0), 0);
    ::close(fd);
    EXPECT_TRUE(server.server->connections().empty());
}

TEST(StreamClientServer, CloseAndReleaseInsideAnEventDoNotDeadlock)
{
    TestServer server(localhostCertificate());
    for (bool releaseToo : {false, true}) {
        SCOPED_TRACE(releaseToo ? "Close and last Release in OnData" : "Close in OnData");
        EventRecorder events;
        auto client = makeClient(events, {server.address()});
        // Kept because client is emptied in the second run, while the address is still needed for
        // the comparison in the callback.
        HVTClient* raw = client.get();
        std::atomic<int> dataEvents{0};
        events.onData = [&](HVTClient* c) {
            ++dataEvents;
            EXPECT_EQ(c, raw);
            // This callback runs on the client's own thread, so Open must refuse with an error
            // rather than wait for itself.
            HVTRef<HVTError> reopen(c->Open());   // not allowed from its own event
            ASSERT_TRUE(reopen);
            EXPECT_EQ(reopen->GetCode(), HVT_E_WRONG_THREAD);
            c->Close();
            EXPECT_FALSE(c->IsOpen());
            if (releaseToo) c->Release();   // the last reference: the client goes away here
        };
        ASSERT_EQ(openError(raw), 0);
        subscribe(raw, kQuotes);
        // Both runs share one server, so the submit of the first run is included in the count for
        // the second.
        ASSERT_TRUE(server.waitSubmits(releaseToo ? 2 : 1));
        if (releaseToo) {
            // The extra reference is taken before reset gives up the test's own, so the count
            // never reaches zero here. No data event can come before the first publish below, so
            // the hand-over does not race with the callback's Release.
            raw->AddRef();
            client.reset();   // from now on only the event holds the client
        }
        // The first record triggers the Close inside the callback. The others give the client
        // further data that it must not deliver.
        for (int i = 0; i < 50; ++i) server.server->publish(kQuotes, {{"FID05", std::to_string(i)}});
        ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return !r.messagesLocked().empty(); }));
        // Gives a wrongly delivered event time to arrive before the count is read.
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(dataEvents.load(), 1);   // nothing after the Close
        if (!releaseToo) client->Close();  // a second Close from outside joins the ended thread
    }
}

TEST(StreamClientServer, NoEventArrivesAfterCloseReturns)
{
    TestServer server(localhostCertificate());
    for (int round = 0; round < 5; ++round) {
        EventRecorder events;
        std::atomic<bool> closed{false};
        std::atomic<int> late{0};
        events.onData = [&](HVTClient*) {
            // closed is set after Close has returned, so a callback that sees it true has started
            // too late.
            if (closed) ++late;
            std::this_thread::sleep_for(std::chrono::microseconds(200));   // widen the window
        };
        auto client = makeClient(events, {server.address()});
        ASSERT_EQ(openError(client.get()), 0);
        subscribe(client.get(), kQuotes);
        // The server lives across the rounds, so round 0 waits for 1 submit and round 4 for 5.
        ASSERT_TRUE(server.waitSubmits(round + 1));
        std::atomic<bool> publishing{true};
        std::thread publisher([&] {
            while (publishing) server.server->publish(kQuotes, {{"FID05", "1"}});
        });
        // Makes sure that Close is called while events are flowing, not before the first one.
        ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return r.messagesLocked().size() > 10; }));
        client->Close();
        closed = true;
        // The publisher is still running during this pause, so a client that had not really
        // stopped would get more data to report.
        std::this_thread::sleep_for(milliseconds(50));
        publishing = false;
        // The thread uses publishing and server by reference, so it must end before the round's
        // locals are destroyed.
        publisher.join();
        EXPECT_EQ(late.load(), 0);
    }
}

TEST(StreamClientServer, ServerDropsAClientThatStopsAnswering)
{
    // A client whose event blocks cannot answer the server's pings.
    TestServer server(localhostCertificate(), milliseconds(100), milliseconds(400));
    EventRecorder events;
    // 1500 ms is well over the server's 400 ms ping timeout, so the server gives up while the
    // callback still sleeps.
    events.onData = [](HVTClient*) { std::this_thread::sleep_for(milliseconds(1500)); };
    auto client = makeClient(events, {server.address()});
    ASSERT_EQ(openError(client.get()), 0);
    subscribe(client.get(), kQuotes);
    ASSERT_TRUE(server.waitSubmits(1));
    server.server->publish(kQuotes, {{"FID05", "1"}});
    ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return !r.lostLocked().empty(); }));
    // The server ended the connection, so the client reports a loss and not a timeout of its own.
    EXPECT_EQ(events.lost()[0], HVT_E_CONNECTION_LOST);
    EXPECT_TRUE(server.server->connections().empty());
}

TEST(StreamClientServer, ServerDropsAClientThatFallsTooFarBehind)
{
    // Builds the server directly because TestServer has no parameter for the queue limit.
    StreamServerOptions o;
    auto cert = localhostCertificate();
    o.certificateChainPem = cert.certificatePem();
    o.privateKeyPem = cert.privateKeyPem();
    // 262144 bytes, which is about 262 of the 1000-byte values used below, so the limit is reached
    // quickly once the sockets are full.
    o.maxQueuedBytes = 256 * 1024;
    StreamServer server(o);
    server.setLoginCheck([](std::string_view, std::string_view) { return true; });
    std::atomic<int> submits{0};
    server.setSubmitHandler([&](ConnectionId, const std::vector<SubscriptionChange>&) { ++submits; });
    ASSERT_TRUE(server.start());

    // The callback uses these by reference, so they are declared before the recorder and the
    // client and outlive both.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    EventRecorder events;
    events.onData = [&](HVTClient*) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    };
    auto client = makeClient(events, {"localhost:" + std::to_string(server.port())});
    ASSERT_EQ(openError(client.get()), 0);
    subscribe(client.get(), kQuotes);
    while (submits == 0) std::this_thread::sleep_for(milliseconds(5));

    // The client is stuck in its first event; the sockets and then the queue fill up.
    std::string value(1000, 'x');
    // Starts at 1 so that the loop is entered. publish returns 0 once the server has dropped its
    // one client, which ends the loop. The bound of 100000 rounds, about 100 MB of values, makes a
    // server that never drops the client fail the check instead of running forever.
    std::size_t reached = 1;
    for (int i = 0; i < 100000 && reached; ++i) reached = server.publish(kQuotes, {{"FID05", value}});
    EXPECT_EQ(reached, 0u);
    {
        // Setting the flag under the lock keeps the waiting callback from missing it. It stays
        // true, so events still to be delivered pass straight through, and the client can get to
        // the point of reporting the loss.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(events.waitFor([](const EventRecorder& r) { return !r.lostLocked().empty(); }));
    EXPECT_TRUE(server.connections().empty());
}

TEST(StreamClientServer, CloseAbandonsAnOpenInProgress)
{
    // A peer that accepts TCP connections but never answers the TLS handshake.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes TCP connections for a listening socket without an accept call. The
    // client therefore connects and then waits for a handshake answer that never comes.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

    EventRecorder events;
    auto client = makeClient(events, {"127.0.0.1:" + std::to_string(ntohs(addr.sin_port))});
    // Replaces the 5 s set by makeClient, so that the timeout cannot end the Open before Close
    // does.
    HVTRef<HVTClientSettings>(client->GetSettings())->SetConnectTimeout(60000);
    // -1 stands for an Open that has not returned yet.
    std::atomic<int> code{-1};
    std::thread opener([&] { code = openError(client.get()); });
    // Gives the other thread time to get into Open, so that Close interrupts a running attempt.
    std::this_thread::sleep_for(milliseconds(300));
    client->Close();
    // Returns soon only if Close made Open give up; otherwise the test would hang here until the
    // 60 s timeout. The code is read after the join, when it is final.
    opener.join();
    EXPECT_EQ(code.load(), HVT_E_CONNECT_FAILED);   // abandoned, not timed out
    EXPECT_FALSE(client->IsOpen());
    ::close(listener);
}

TEST(StreamClientServer, RemovingAllOfAFolderEndsEverySubscriptionInIt)
{
    TestServer server(localhostCertificate());
    EventRecorder events;
    auto client = makeClient(events, {server.address()});
    ASSERT_EQ(openError(client.get()), 0);
    const char* orderA = "\\RealTime\\Wendamo\\KEY1";
    const char* orderB = "\\RealTime\\Wendamo\\KEY2";
    for (const char* path : {orderA, orderB, kQuotes}) {
        HVTRef<HVTError> e(client->AddSubscribeRequest(path, 1, R"({"fids":["P1"]})"));
        ASSERT_FALSE(e);
    }
    // The three requests above travel in one submit, so the server's count rises by one, not by
    // three.
    HVTRef<HVTError> s1(client->SubmitRequest());
    ASSERT_TRUE(server.waitSubmits(1));
    // With add 0, ALL as the last part of the path removes what is subscribed under
    // \RealTime\Wendamo, here KEY1 and KEY2, without naming either.
    HVTRef<HVTError> e(client->AddSubscribeRequest("\\RealTime\\Wendamo\\ALL", 0, nullptr));
    HVTRef<HVTError> s2(client->SubmitRequest());
    ASSERT_TRUE(server.waitSubmits(2));
    // kQuotes was subscribed in the same submit but lies outside the folder, so it must be the one
    // path left.
    EXPECT_EQ(server.server->connections().at(0).paths, std::vector<std::string>{kQuotes});
    EXPECT_EQ(server.server->publish(orderA, {{"P1", "x"}}), 0u);
    EXPECT_EQ(server.server->publish(orderB, {{"P1", "x"}}), 0u);
}
