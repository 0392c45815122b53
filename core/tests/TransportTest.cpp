/*
 * Runs the HTTPS client and the SOAP layer above it against real loopback servers and checks both
 * sides: what the caller gets back and what reached the server. Most tests register a handler on a
 * TLS server, start it, point a client at its URL and compare the reply, status and attempt count.
 * Certificates come from one shared CA whose PEM file is the extra trust anchor. Raw socket
 * servers stand in where a connection must be dropped or tunnelled at a chosen moment. Handlers
 * run on server threads, so what they share with a test is locked or atomic, and is declared
 * before the server that uses it.
 */
#include "core/SoapInterface.h"
#include "core/WinHttpClient.h"

#include "RawSockets.h"
#include "RawTlsServer.h"
#include "TempDir.h"
#include "platform/pki/Certificates.h"
#include "TlsTestServer.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vuka_test;
using namespace platform::pki;

namespace {

// Starts with a slash because urlFor() puts it directly after the port number.
const std::string kPath = "/Kendrove/Halvo.asmx";

// One CA and its files for the whole program: key generation is the slow part.
struct Pki
{
    // Declaration order matters here: server is issued by ca and caFile is built from dir, so each
    // must follow what its initialiser uses. The constructor body writes the PEM file once the
    // members exist.
    CertificateAuthority ca;
    Certificate server = ca.issue();
    TempDir dir;
    std::string caFile = (dir / "ca.pem").string();
    Pki() { ca.certificate().writeCertificatePem(caFile); }
};

Pki& pki()
{
    // Built on the first call and kept until the program exits, so the CA file stays on disk for
    // each client that is given its path.
    static Pki instance;
    return instance;
}

// Settings under which the shared CA's certificates are accepted. A test that wants the CA to be
// unknown passes a default HttpSettings instead.
HttpSettings trusting()
{
    HttpSettings settings;
    settings.caFile = pki().caFile;
    return settings;
}

HttpTimeouts shortTimeouts()
{
    HttpTimeouts t;
    t.connectMs = 3000;
    t.sendMs = 3000;
    // Far below the other two limits so that the late-reply test fails quickly: its handler holds
    // the answer for up to 5 seconds. A test that moves a lot of data has to raise this value.
    t.receiveMs = 400;
    return t;
}

// What the test server saw of the requests it answered.
struct Seen
{
    // Guards the fields below, which a server thread writes while the test thread may read.
    // count() takes it itself, so calling count() while holding it would deadlock; tests that read
    // body, headers or method lock it directly.
    std::mutex lock;
    int requests = 0;
    std::string body;
    httplib::Headers headers;
    std::string method;

    void record(const httplib::Request& req)
    {
        std::lock_guard<std::mutex> guard(lock);
        ++requests;
        // The body, headers and method of the latest request replace the earlier ones, while
        // requests keeps adding up.
        body = req.body;
        headers = req.headers;
        method = req.method;
    }
    int count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return requests;
    }
};

// The result is pasted in without escaping, so the caller passes XML text that is already escaped:
// "P&amp;Q" here is the value P&Q to a reader of the reply.
std::string soapReply(const std::string& method, const std::string& result)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
           method + "Response xmlns=\"http://broker.test/Kendrove/\"><" + method + "Result>" + result + "</" + method +
           "Result></" + method + "Response></soap:Body></soap:Envelope>";
}

} // namespace

TEST(TransportTest, PostsBodyAndHeadersAndReadsUtf8Reply)
{
    Seen seen;
    TlsTestServer server(pki().server);
    // The handler holds seen by reference. As seen is declared before server, it is destroyed
    // after it.
    server.server().Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        seen.record(req);
        res.set_content("ok \xe4\xb8\xad", "text/xml; charset=utf-8");
    });
    ASSERT_TRUE(server.start());

    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    client.SetRequestBody("<x>\xc3\xa9</x>");
    // Header lines are passed as one string, each ended by CRLF. The quotes around the SOAPAction
    // value are part of it and must arrive unchanged.
    client.SetAdditionalRequestHeaders(L"Content-Type: text/xml; charset=utf-8\r\nSOAPAction: \"ns/M\"\r\n");
    ASSERT_TRUE(client.Send());
    // The three bytes e4 b8 ad are one UTF-8 character, so a reply of six bytes becomes four wide
    // characters.
    EXPECT_EQ(client.GetResponseContent(), L"ok \u4e2d");
    EXPECT_EQ(client.GetResponseCharset(), L"utf-8");
    EXPECT_EQ(client.GetResponseStatus(), 200);
    EXPECT_EQ(client.GetAttemptCount(), 1);

    std::lock_guard<std::mutex> guard(seen.lock);
    EXPECT_EQ(seen.requests, 1);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "<x>\xc3\xa9</x>");
    EXPECT_EQ(httplib::detail::get_header_value(seen.headers, "SOAPAction", 0, ""), std::string("\"ns/M\""));
    EXPECT_EQ(httplib::detail::get_header_value(seen.headers, "Content-Type", 0, ""),
              std::string("text/xml; charset=utf-8"));
    EXPECT_EQ(httplib::detail::get_header_value(seen.headers, "User-Agent", 0, ""), std::string("WinHttpClient"));
    EXPECT_EQ(seen.headers.count("Expect"), 0u);
    // The caller's Content-Type has to be the sole one; a default added beside it would make this
    // 2.
    EXPECT_EQ(seen.headers.count("Content-Type"), 1u);
}

struct CharsetCase
{
    // Becomes the suffix of the test's name, so it must be unique among the cases and hold nothing
    // but letters, digits and underscores.
    const char* name;
    const char* contentType;
    std::string bytes;
    // The name exactly as the header spells it, not a normalised form: "UTF-8" is expected back in
    // capitals.
    std::wstring charset;
    std::wstring text;
};

class CharsetTest : public ::testing::TestWithParam<CharsetCase>
{
};

TEST_P(CharsetTest, DecodesByTheNamedCharset)
{
    const CharsetCase& c = GetParam();
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(c.bytes, c.contentType);
    });
    ASSERT_TRUE(server.start());
    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetResponseCharset(), c.charset);
    EXPECT_EQ(client.GetResponseContent(), c.text);
}

// The same word is sent in two encodings: é is c3 a9 in UTF-8 and the single byte e9 in Latin-1.
// The expected texts fix the rule for choosing: capitals and the longer name "utf-8x" still decode
// as UTF-8, while a missing or empty charset decodes e9 as é. An empty body still reports its
// charset.
INSTANTIATE_TEST_SUITE_P(Cases, CharsetTest,
    ::testing::Values(
        CharsetCase{"utf8", "text/xml; charset=utf-8", "caf\xc3\xa9", L"utf-8", L"caf\u00e9"},
        CharsetCase{"capitals", "text/xml; CHARSET=UTF-8", "caf\xc3\xa9", L"UTF-8", L"caf\u00e9"},
        CharsetCase{"utf8Suffix", "text/xml; charset=utf-8x", "caf\xc3\xa9", L"utf-8x", L"caf\u00e9"},
        CharsetCase{"none", "text/xml", "caf\xe9", L"", L"caf\u00e9"},
        CharsetCase{"latin1", "text/xml; charset=iso-8859-1", "caf\xe9", L"iso-8859-1", L"caf\u00e9"},
        CharsetCase{"emptyName", "text/xml; charset=", "caf\xe9", L"", L"caf\u00e9"},
        CharsetCase{"emptyBody", "text/xml; charset=utf-8", "", L"utf-8", L""}),
    [](const ::testing::TestParamInfo<CharsetCase>& p) { return std::string(p.param.name); });

TEST(TransportTest, LargeBodyArrivesCompleteAndTheBufferDoubles)
{
    std::string body(30000, 'a');
    // Puts a digit at each 97th position, for example '7' at 97 and '4' at 194, so that a lost,
    // repeated or swapped block changes the text. With nothing but 'a' a swap would go unnoticed.
    for (std::size_t i = 0; i < body.size(); i += 97)
        body[i] = static_cast<char>('0' + i % 10);
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "text/xml; charset=utf-8");
    });
    ASSERT_TRUE(server.start());
    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    ASSERT_TRUE(client.Send());
    // Widening byte by byte equals decoding here because the body is plain ASCII.
    EXPECT_EQ(client.GetResponseContent(), std::wstring(body.begin(), body.end()));
    // Growth by doubling passes 20480, which is too small for 30000 bytes, and stops at 40960, the
    // next size.
    EXPECT_EQ(client.GetResponseBufferSize(), 40960u);
}

TEST(TransportTest, ServerErrorBodyIsTheResponse)
{
    const std::string fault = "<soap:Envelope><soap:Body><soap:Fault><faultstring>boom</faultstring>"
                              "</soap:Fault></soap:Body></soap:Envelope>";
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(fault, "text/xml; charset=utf-8");
    });
    ASSERT_TRUE(server.start());
    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    // Send() reports whether a reply arrived, not whether its status was a success. A 500
    // therefore returns true, and the caller can read the fault text.
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetResponseStatus(), 500);
    EXPECT_EQ(client.GetResponseContent(), std::wstring(fault.begin(), fault.end()));
}

TEST(TransportTest, ReplyLaterThanTheReceiveTimeoutFailsWithoutResending)
{
    Seen seen;
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        seen.record(req);
        std::unique_lock<std::mutex> guard(lock);
        // The client gives up after 400 ms, long before this wait ends. The 5 second bound lets
        // the handler finish even if nobody releases it, and the predicate covers spurious
        // wake-ups and a notification sent before the wait began.
        wake.wait_for(guard, std::chrono::seconds(5), [&] { return release; });
        res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server.start());
    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    client.SetRequestBody("order");
    EXPECT_FALSE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"");
    // The server already had the request when the time ran out, so a repeat could carry out the
    // same order twice.
    EXPECT_EQ(client.GetAttemptCount(), 1);
    EXPECT_EQ(seen.count(), 1);
    {
        // Setting the flag under the lock keeps it from changing between the handler's check and
        // its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    wake.notify_all();
}

namespace {

// A TLS server that reads each request completely and closes without answering.
class SilentTlsServer
{
public:
    explicit SilentTlsServer(const Certificate& certificate)
        : m_server(certificate, [this](SSL* ssl, int fd, int) {
              // Counts just those requests that were read to their end; returning without a write
              // is what leaves the client with no answer.
              if (m_server.readRequest(ssl, fd))
                  ++m_requests;
          })
    {
    }
    int port() const { return m_server.port(); }
    int connections() const { return m_server.connections(); }
    int requests() const { return m_requests; }

private:
    // Declared before m_server, so it is ready before the server's handler can run and is
    // destroyed after the server.
    std::atomic<int> m_requests{0};
    RawTlsServer m_server;
};

std::wstring urlFor(int port)
{
    std::string text = "https://127.0.0.1:" + std::to_string(port) + kPath;
    return std::wstring(text.begin(), text.end());
}

} // namespace

namespace {

// A TLS server that answers every request with keep-alive on one connection at a time;
// on its first connection it answers `answered` requests and then reads the next one
// and closes without answering (a kept-alive connection the server dropped).
class KeepAliveTlsServer
{
public:
    // With answered = 1 the first connection gets one reply, and its second request is read and
    // dropped. Later connections are answered without such a limit.
    KeepAliveTlsServer(const Certificate& certificate, int answered)
        : m_answeredOnFirst(answered),
          m_server(certificate, [this](SSL* ssl, int fd, int connection) { serve(ssl, fd, connection); })
    {
    }
    int port() const { return m_server.port(); }
    int connections() const { return m_server.connections(); }
    int requests() const { return m_requests; }

private:
    // Handles one connection until readRequest() fails or the planned drop is reached. served
    // counts the replies on this connection, whereas m_requests runs across all connections.
    void serve(SSL* ssl, int fd, int connection)
    {
        for (int served = 0; m_server.readRequest(ssl, fd); ++served) {
            // Counted before the drop test, so requests() includes the request that gets no
            // answer.
            ++m_requests;
            if (connection == 1 && served == m_answeredOnFirst)
                return; // drop the kept-alive connection without an answer
            const std::string body = "alive";
            // Content-Length tells the client where the reply ends. Without it the end would be
            // marked by closing the connection, and nothing could be reused.
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                      "Connection: keep-alive\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body;
            SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        }
    }

    // Both this and the counter are used by serve() on the server's side, so m_server stays the
    // last member: built last, destroyed first.
    const int m_answeredOnFirst;
    std::atomic<int> m_requests{0};
    RawTlsServer m_server;
};

} // namespace

// Read-only requests share one kept-alive connection; every other request has a
// connection of its own, and the kept-alive one survives it.
TEST(TransportTest, ReadOnlyRequestsShareAKeptAliveConnection)
{
    // Far more answers than the test asks for, so the planned drop never happens here.
    KeepAliveTlsServer server(pki().server, 1000);
    WinHttpClient client(urlFor(server.port()), trusting(), shortTimeouts());
    client.SetRequestBody("beat");
    client.SetReuseConnection(true);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.Send());
        EXPECT_EQ(client.GetResponseContent(), L"alive");
    }
    EXPECT_EQ(server.connections(), 1);
    client.SetReuseConnection(false);
    client.SetRequestBody("order");
    ASSERT_TRUE(client.Send());
    ASSERT_TRUE(client.Send());
    // One shared connection for the three beats plus one for each of the two orders.
    EXPECT_EQ(server.connections(), 3);
    client.SetReuseConnection(true);
    client.SetRequestBody("beat");
    ASSERT_TRUE(client.Send());
    // Three beats, two orders and a last beat: 6 requests, none of them repeated.
    EXPECT_EQ(server.requests(), 6);
    // The last beat may go over the first connection again, which leaves 3, or over a new one,
    // which makes 4. Both are accepted.
    EXPECT_LE(server.connections(), 4);
}

// The server drops the kept-alive connection after one answer: the next read-only
// request goes once more on a new connection and is answered.
TEST(TransportTest, ReadOnlyRequestOnADroppedKeptAliveConnectionIsSentAgainFresh)
{
    KeepAliveTlsServer server(pki().server, 1);
    WinHttpClient client(urlFor(server.port()), trusting(), shortTimeouts());
    client.SetRequestBody("beat");
    client.SetReuseConnection(true);
    ASSERT_TRUE(client.Send());
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"alive");
    // The first connection carries the answered request and the dropped one, the second carries
    // the repetition. The caller sees none of this: its second Send() simply succeeds.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(server.requests(), 3); // the dropped one and its repetition
}

// A request that changes something is never sent over a kept-alive connection, so a
// dropped connection never makes it arrive twice.
TEST(TransportTest, ChangingRequestAfterReadOnlyOnesHasItsOwnConnection)
{
    KeepAliveTlsServer server(pki().server, 1);
    WinHttpClient client(urlFor(server.port()), trusting(), shortTimeouts());
    client.SetRequestBody("beat");
    client.SetReuseConnection(true);
    ASSERT_TRUE(client.Send());
    client.SetReuseConnection(false);
    client.SetRequestBody("order");
    // On the kept-alive connection this would be the second request and would be dropped
    // unanswered. Success with one attempt and two requests in total shows that it went over a
    // connection of its own.
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetAttemptCount(), 1);
    EXPECT_EQ(server.requests(), 2);
}

TEST(TransportTest, ConnectionClosedAfterTheRequestFailsAndTheRequestArrivedOnce)
{
    SilentTlsServer server(pki().server);
    WinHttpClient client(urlFor(server.port()), trusting(), shortTimeouts());
    client.SetRequestBody(std::string(5000, 'o'));
    // The announced length matches the 5000 bytes of the body set above.
    client.SetAdditionalRequestHeaders(L"Content-Length: 5000\r\n");
    EXPECT_FALSE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"");
    // The server has read the whole request, so the client can't tell whether it was acted on and
    // must not send it again. Compare the certificate test, where nothing was sent and further
    // attempts are allowed.
    EXPECT_EQ(client.GetAttemptCount(), 1);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(server.connections(), 1);
}

struct BadCertCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the case list can't capture. It is called in the
    // test body, which means that listing the cases generates no keys.
    Certificate (*make)();
};

class BadCertificateTest : public ::testing::TestWithParam<BadCertCase>
{
};

TEST_P(BadCertificateTest, IsRejectedBeforeAnythingIsSent)
{
    Seen seen;
    TlsTestServer server(GetParam().make());
    server.server().Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        seen.record(req);
        res.set_content("should not be read", "text/plain");
    });
    ASSERT_TRUE(server.start());
    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    client.SetRequestBody("secret order");
    EXPECT_FALSE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"");
    // The certificate is refused during the handshake, before the request with its body is
    // written, so the handler never runs.
    EXPECT_EQ(seen.count(), 0);
    // As no request has left the client, repeating can do no harm and the attempts are used up.
    EXPECT_EQ(client.GetAttemptCount(), WinHttpClient::kMaxAttempts);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCertificateTest,
    ::testing::Values(
        BadCertCase{"expired", [] {
                        CertificateOptions o;
                        // 86400 seconds are one day: the validity runs from ten days ago to one
                        // day ago. The issuer is the trusted CA, so the dates alone must cause the
                        // refusal.
                        o.validFromSeconds = -10 * 86400;
                        o.validUntilSeconds = -86400;
                        return pki().ca.issue(o);
                    }},
        BadCertCase{"wrongHost", [] {
                        CertificateOptions o;
                        // Issuer and dates are good here; none of the names or addresses match the
                        // host in the URL.
                        o.commonName = "other.example";
                        o.dnsNames = {"other.example"};
                        o.ipAddresses = {"10.9.8.7"};
                        return pki().ca.issue(o);
                    }},
        BadCertCase{"selfSigned", [] { return makeSelfSigned(); }},
        BadCertCase{"otherCa", [] { return CertificateAuthority("Stranger CA").issue(); }}),
    [](const ::testing::TestParamInfo<BadCertCase>& p) { return std::string(p.param.name); });

TEST(TransportTest, WithoutTheExtraCaTheTestCaIsNotTrusted)
{
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    ASSERT_TRUE(server.start());
    // The same server certificate that other tests accept, but with caFile left at its default. It
    // shows that the acceptance there comes from the extra CA file.
    WinHttpClient client(server.url(), HttpSettings{}, shortTimeouts());
    EXPECT_FALSE(client.Send());
}

TEST(TransportTest, UnreachableServerFailsAfterThreeAttemptsAndForgetsTheLastReply)
{
    // Held by pointer so that the server can be taken down in mid-test while the client keeps its
    // URL.
    auto server = std::make_unique<TlsTestServer>(pki().server);
    server->server().Post(kPath, [](const httplib::Request&, httplib::Response& res) {
        res.set_content("first", "text/plain");
    });
    ASSERT_TRUE(server->start());
    WinHttpClient client(server->url(), trusting(), shortTimeouts());
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"first");
    server.reset();
    EXPECT_FALSE(client.Send());
    // A failed Send() must clear the earlier reply, or a caller that looks only at the content
    // would take "first" for a new answer.
    EXPECT_EQ(client.GetResponseContent(), L"");
    EXPECT_EQ(client.GetAttemptCount(), WinHttpClient::kMaxAttempts);
}

TEST(TransportTest, EmptyOrMalformedUrlOrUnreadableCaFileFailsAtOnce)
{
    WinHttpClient empty(L"", trusting(), shortTimeouts());
    EXPECT_FALSE(empty.Send());
    // Zero attempts means that the settings were refused before any connection was tried, unlike
    // an unreachable server, which uses up the attempts.
    EXPECT_EQ(empty.GetAttemptCount(), 0);
    WinHttpClient malformed(L"ftp://127.0.0.1/x", trusting(), shortTimeouts());
    EXPECT_FALSE(malformed.Send());
    EXPECT_EQ(malformed.GetAttemptCount(), 0);
    HttpSettings missingCa;
    // The directory exists but no file of this name is written to it, so reading the CA file is
    // what fails. The URL in this case is well formed.
    missingCa.caFile = (pki().dir / "missing.pem").string();
    WinHttpClient unreadable(L"https://127.0.0.1:1/x", missingCa, shortTimeouts());
    EXPECT_FALSE(unreadable.Send());
    EXPECT_EQ(unreadable.GetAttemptCount(), 0);
}

namespace {

// A proxy that answers CONNECT and tunnels every connection to one fixed port.
class TunnelProxy
{
public:
    explicit TunnelProxy(int targetPort)
        : m_target(targetPort), m_server([this](int client, int) { tunnel(client); })
    {
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_server.port()); }
    int tunnels() const { return m_tunnels; }

private:
    // Reads the CONNECT request, opens the upstream connection, confirms it to the client and then
    // copies bytes until one side ends. The TLS session runs between client and server, so the
    // proxy sees only encrypted data.
    void tunnel(int client)
    {
        std::string head;
        char buf[8192];
        // The request head may arrive in pieces, so they are collected until the blank line. Each
        // wait is limited to 2 seconds, so a silent client can't hold the proxy.
        while (head.find("\r\n\r\n") == std::string::npos && readable(client, 2000)) {
            ssize_t n = ::read(client, buf, sizeof buf);
            if (n <= 0)
                break;
            head.append(buf, static_cast<std::size_t>(n));
        }
        // rfind with position 0 tests for a prefix. The target named in the CONNECT line is
        // ignored in favour of m_target, which lets a URL with a closed port reach a live server
        // through the tunnel. Anything but CONNECT gives -1 and no reply.
        int upstream = head.rfind("CONNECT ", 0) == 0 ? connectLoopback(m_target) : -1;
        if (upstream < 0)
            return;
        // Counted before the confirmation is written, so a test whose request went through already
        // sees the tunnel in tunnels().
        ++m_tunnels;
        const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
        (void)!::write(client, ok.data(), ok.size());
        pump(client, upstream);
        ::close(upstream);
    }
    // Copies in both directions on one thread. It ends when either side closes or fails, after 5
    // seconds without traffic, or when the server is stopping.
    void pump(int a, int b)
    {
        char buf[16384];
        for (;;) {
            pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(fds, 2, 5000) <= 0 || m_server.stopping())
                return;
            for (int i = 0; i < 2; ++i) {
                // Hang-ups and errors go on to read() as well: it returns 0 or -1 and ends the
                // loop. Skipping them would make poll() return at once again and again.
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n <= 0)
                    return;
                // 1 - i is the other end of the pair. A short write ends the tunnel, since going
                // on would leave a gap in the TLS stream.
                if (::write(fds[1 - i].fd, buf, static_cast<std::size_t>(n)) != n)
                    return;
            }
        }
    }

    const int m_target;
    std::atomic<int> m_tunnels{0};
    // Last member, so that the target and counter used by tunnel() exist for as long as the server
    // does.
    LoopbackServer m_server;
};

} // namespace

TEST(TransportTest, FailedDirectConnectionFallsBackOnTheConfiguredProxy)
{
    Seen seen;
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        seen.record(req);
        res.set_content("via proxy", "text/plain; charset=utf-8");
    });
    ASSERT_TRUE(server.start());
    TunnelProxy proxy(server.port());

    HttpSettings settings = trusting();
    settings.proxy = proxy.url();
    // Nothing listens on the URL's own port: only the proxy's tunnel reaches the server.
    WinHttpClient client(urlFor(closedPort()), settings, shortTimeouts());
    client.SetRequestBody("body");
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"via proxy");
    // Attempt 1 goes directly to the closed port and is refused; attempt 2 goes through the proxy.
    // The refused one never reached a server, hence a single request in seen.
    EXPECT_EQ(client.GetAttemptCount(), 2);
    EXPECT_EQ(proxy.tunnels(), 1);
    EXPECT_EQ(seen.count(), 1);
}

TEST(TransportTest, WithoutAConfiguredProxyTheFallbackTakesTheEnvironmentsProxy)
{
    Seen seen;
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        seen.record(req);
        res.set_content("via environment", "text/plain");
    });
    ASSERT_TRUE(server.start());
    TunnelProxy proxy(server.port());
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTPS_PROXY"})
        ::unsetenv(name);
    ::setenv("https_proxy", proxy.url().c_str(), 1);

    WinHttpClient client(urlFor(closedPort()), trusting(), shortTimeouts());
    // The result is kept and checked later because ASSERT_TRUE returns from the test on failure.
    // The variable belongs to the whole process and must be removed first, or later tests would
    // pick up a proxy that is gone.
    const bool sent = client.Send();
    ::unsetenv("https_proxy");
    ASSERT_TRUE(sent);
    EXPECT_EQ(client.GetResponseContent(), L"via environment");
    EXPECT_EQ(client.GetAttemptCount(), 2); // the first attempt is direct
    EXPECT_EQ(seen.count(), 1);
}

TEST(TransportTest, RedirectsAreFollowedOnlyToHttps)
{
    Seen moved;
    TlsTestServer server(pki().server);
    const std::string plain = "http://127.0.0.1:" + std::to_string(closedPort()) + "/plain";
    server.server().Post(kPath, [&](const httplib::Request&, httplib::Response& res) {
        // 307 requires the client to repeat the same method and body at the new address, which is
        // why the body is checked again at /moved.
        res.status = 307;
        res.set_header("Location", "/moved");
    });
    server.server().Post("/moved", [&](const httplib::Request& req, httplib::Response& res) {
        moved.record(req);
        res.set_content("moved here", "text/plain");
    });
    server.server().Post("/downgrade", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", plain);
    });
    ASSERT_TRUE(server.start());

    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    client.SetRequestBody("body");
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"moved here");
    EXPECT_EQ(moved.count(), 1);
    {
        std::lock_guard<std::mutex> guard(moved.lock);
        EXPECT_EQ(moved.body, "body");
    }

    WinHttpClient downgraded(server.url("/downgrade"), trusting(), shortTimeouts());
    EXPECT_FALSE(downgraded.Send());
    // The first request was answered, with a redirect the client refuses, so there is no second
    // attempt.
    EXPECT_EQ(downgraded.GetAttemptCount(), 1);
}

TEST(SoapTransportTest, CheckLoginOnTheWireAndItsDecodedResult)
{
    Seen seen;
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        seen.record(req);
        res.set_content(soapReply("CheckLogin", "P&amp;Q"), "text/xml; charset=utf-8");
    });
    ASSERT_TRUE(server.start());

    // The endpoint, namespace and HTTP settings are given together here; the tests below set the
    // namespace and URL through setters before their first call.
    CoreSettings settings;
    settings.endpointUrl = server.url();
    settings.soapNamespace = L"http://broker.test/Kendrove/";
    settings.http = trusting();
    CSoapInterface soap(settings, shortTimeouts());
    EXPECT_EQ(soap.CheckLogin(L"trader1", L"p\u00e4ss", L"desk"), L"P&Q");

    // Parameters are added with the same names, values and order as the call is expected to use,
    // since the two envelopes are compared byte for byte.
    CSoapRequest expected("CheckLogin", "http://broker.test/Kendrove/");
    expected.AddParameter("UserID", std::wstring(L"trader1"));
    expected.AddParameter("pwd", std::wstring(L"p\u00e4ss"));
    expected.AddParameter("ComputerName", std::wstring(L"desk"));
    const std::string envelope = soap.BuildEnvelope(expected);

    std::lock_guard<std::mutex> guard(seen.lock);
    EXPECT_EQ(seen.requests, 1);
    EXPECT_EQ(seen.body, envelope);
    auto header = [&](const char* name) { return httplib::detail::get_header_value(seen.headers, name, 0, ""); };
    // The length counts UTF-8 bytes, not characters: the ä in the password takes two. A count of
    // wide characters would cut the body short.
    EXPECT_EQ(std::string(header("Content-Length")), std::to_string(envelope.size()));
    // The action is the namespace followed directly by the method name, so the namespace must
    // bring its own trailing slash.
    EXPECT_EQ(std::string(header("SOAPAction")), "\"http://broker.test/Kendrove/CheckLogin\"");
    EXPECT_EQ(std::string(header("Content-Type")), "text/xml; charset=utf-8");
    EXPECT_EQ(std::string(header("Connection")), "Keep-Alive");
}

TEST(SoapTransportTest, ServerFaultAndNonSoapRepliesGiveEmptyResults)
{
    // Atomic because the test switches it while the server's handler reads it on another thread.
    std::atomic<int> mode{0};
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [&](const httplib::Request&, httplib::Response& res) {
        if (mode == 0) {
            res.status = 500;
            res.set_content("<soap:Envelope><soap:Body><soap:Fault/></soap:Body></soap:Envelope>", "text/xml");
        } else {
            res.set_content("<html>maintenance</html>", "text/html");
        }
    });
    ASSERT_TRUE(server.start());
    CSoapInterface soap(trusting(), shortTimeouts());
    soap.SetNamespace(L"http://broker.test/Kendrove/");
    soap.SetUrl(server.url());
    // A fault leaves no result element to read, so a numeric call falls back to 0 and a text call
    // to an empty string.
    EXPECT_EQ(soap.WithdrawOrder(5, L"u"), 0);
    mode = 1;
    EXPECT_EQ(soap.GetHeartBeat(), L"");
}

TEST(SoapTransportTest, ReLoginReachesTheEndpointAgainAfterItWasLost)
{
    // Keeps no state, so both servers can use it. The reply depends on the password in the body:
    // "P" for good, otherwise "F". A successful ReLogin(), which takes no arguments, thus shows
    // that the earlier password was sent again.
    auto handler = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(soapReply("CheckLogin", req.body.find("<pwd>good</pwd>") != std::string::npos ? "P" : "F"),
                        "text/xml; charset=utf-8");
    };
    auto first = std::make_unique<TlsTestServer>(pki().server);
    first->server().Post(kPath, handler);
    ASSERT_TRUE(first->start());
    // Remembered because the SOAP object keeps its URL: the second server has to listen on this
    // same port to be found.
    const int port = first->port();

    CSoapInterface soap(trusting(), shortTimeouts());
    soap.SetNamespace(L"http://broker.test/Kendrove/");
    soap.SetUrl(urlFor(port));
    EXPECT_EQ(soap.CheckLogin(L"trader1", L"good", L"desk"), L"P");
    first.reset();
    // Nothing listens now, so the login fails. The failure must not discard the stored login,
    // which the last call needs.
    EXPECT_EQ(soap.ReLogin(), 0);

    TlsTestServer second(pki().server);
    second.server().Post(kPath, handler);
    ASSERT_TRUE(second.start(port));
    EXPECT_EQ(soap.ReLogin(), 1);
}

TEST(TransportTest, OnlyHttpsUrlsAreUsedAndNothingGoesOutInTheClear)
{
    Seen seen;
    // A server without TLS that would gladly answer, so a request sent in the clear would show up
    // in seen.
    httplib::Server plain;
    plain.Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        seen.record(req);
        res.set_content("answered in the clear", "text/plain");
    });
    const int port = plain.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { plain.listen_after_bind(); });
    // Waits until the server is really accepting. A stop() issued before that could have no
    // effect, and the join() below would then wait for ever.
    while (!plain.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string hostPort = "127.0.0.1:" + std::to_string(port);
    // The empty entry yields a URL with no scheme at all, which must be refused rather than
    // completed with a default.
    for (const std::string scheme : {"http://", "HTTP://", "", "ftp://"}) {
        SCOPED_TRACE(scheme);
        const std::string url = scheme + hostPort + kPath;
        WinHttpClient client(std::wstring(url.begin(), url.end()), trusting(), shortTimeouts());
        client.SetRequestBody("<pwd>secret</pwd>");
        // EXPECT rather than ASSERT, as an early return would skip stop() and join(), and
        // destroying a thread that is still joinable terminates the program.
        EXPECT_FALSE(client.Send());
        EXPECT_EQ(client.GetAttemptCount(), 0);
        EXPECT_EQ(client.GetResponseContent(), L"");
    }
    plain.stop();
    serving.join();
    EXPECT_EQ(seen.count(), 0);
}

TEST(TransportTest, ACapitalHttpsSchemeIsAccepted)
{
    TlsTestServer server(pki().server);
    server.server().Post(kPath, [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    ASSERT_TRUE(server.start());
    // Built by hand because urlFor() writes the scheme in lower case. URL schemes are
    // case-insensitive, so this must work like the usual form.
    const std::string url = "HTTPS://127.0.0.1:" + std::to_string(server.port()) + kPath;
    WinHttpClient client(std::wstring(url.begin(), url.end()), trusting(), shortTimeouts());
    ASSERT_TRUE(client.Send());
    EXPECT_EQ(client.GetResponseContent(), L"ok");
}

namespace {

// Serves `length` bytes of 'x' announced with that Content-Length, but closes the
// connection after `sent` bytes; chunks come from one block made in advance.
void serveBody(httplib::Server& server, std::size_t length, std::size_t sent)
{
    static const std::string block(64 * 1024, 'x');
    // Both sizes are captured by value, since the handler runs long after this function has
    // returned. With sent equal to length the reply is complete.
    server.Post(kPath, [length, sent](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(length, "text/plain; charset=utf-8",
                                 [sent](std::size_t offset, std::size_t size, httplib::DataSink& sink) {
                                     if (offset >= sent)
                                         return false; // the connection drops here
                                     // The smallest of what is asked for, what the block holds and
                                     // what may still be sent. With sent = 30000, a first request
                                     // for 100000 bytes gives 30000; the next call has offset
                                     // 30000 and drops the connection.
                                     const std::size_t n = std::min({size, block.size(), sent - offset});
                                     return sink.write(block.data(), n);
                                 });
    });
}

} // namespace

TEST(TransportTest, AReadErrorInTheMiddleOfTheBodyFailsTheRequest)
{
    TlsTestServer server(pki().server);
    serveBody(server.server(), 100000, 30000);
    ASSERT_TRUE(server.start());
    WinHttpClient client(server.url(), trusting(), shortTimeouts());
    EXPECT_FALSE(client.Send());
    // The 30000 bytes that did arrive are thrown away, so a caller never takes a cut-off reply for
    // a whole one.
    EXPECT_EQ(client.GetResponseContent(), L"");
    EXPECT_EQ(client.GetAttemptCount(), 1); // the request had reached the server
}

TEST(TransportTest, AReplyLargerThanTheLimitFailsTheRequest)
{
    struct Case
    {
        std::size_t length;
        bool answered;
    };
    // One byte over the limit must fail, while 4 MiB (4194304 bytes) must arrive whole. The second
    // case keeps the limit from being set below that size.
    for (const Case c : {Case{WinHttpClient::kMaxResponseBytes + 1, false}, Case{4 * 1024 * 1024, true}}) {
        SCOPED_TRACE(c.length);
        TlsTestServer server(pki().server);
        serveBody(server.server(), c.length, c.length);
        ASSERT_TRUE(server.start());
        HttpTimeouts timeouts = shortTimeouts();
        // Raised from 400 ms so that the size, not the time needed to transfer it, decides the
        // outcome.
        timeouts.receiveMs = 5000;
        WinHttpClient client(server.url(), trusting(), timeouts);
        EXPECT_EQ(client.Send(), c.answered);
        EXPECT_EQ(client.GetResponseContent().size(), c.answered ? c.length : 0u);
        // The oversized reply isn't asked for again either: the server had already handled the
        // request.
        EXPECT_EQ(client.GetAttemptCount(), 1);
    }
}
