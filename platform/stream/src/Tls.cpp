/*
 * Builds TLS contexts, opens TCP connections and runs non-blocking TLS sessions over them.
 * connectTcp yields a connected socket, which a TlsChannel takes over together with a context, and
 * closes in its destructor. The channel's handshake, read and flush pass an unfinished OpenSSL
 * call to classify, which notes the direction the session waits for; pollEvents turns those notes
 * into poll flags for the next wait. A WakeFd is polled beside the socket so that another thread
 * can end a wait early.
 */
#include "Tls.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::stream {

void SslCtxDeleter::operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }

void initTls()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
}

// Empties this thread's OpenSSL error queue, oldest entry first, joined with "; ". The fallback is
// used when the queue holds nothing.
std::string takeTlsErrors(std::string_view fallback)
{
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text.empty() ? std::string(fallback) : text;
}

SslCtxPtr makeClientContext(const std::string& caFile, std::string& error)
{
    initTls();
    SslCtxPtr ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) { error = takeTlsErrors("cannot create TLS context"); return nullptr; }
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    // A certificate chain that does not verify makes the handshake fail. The name check is set per
    // session in the TlsChannel constructor, since one context serves many hosts.
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    // Missing system certificates are tolerated, as caFile may supply what is needed. The queue is
    // cleared so that this failure does not turn up in a later error text.
    if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) ERR_clear_error();
    // These certificates are added to the system ones, they do not replace them.
    if (!caFile.empty() && SSL_CTX_load_verify_locations(ctx.get(), caFile.c_str(), nullptr) != 1) {
        error = takeTlsErrors("cannot load the CA file");
        return nullptr;
    }
    return ctx;
}

// Returns one context per CA file name, rebuilt when the file's stamp differs from the cached one.
// Sessions and callers that still hold the previous context keep it alive. A failed build is not
// cached, so the next call tries again.
std::shared_ptr<SSL_CTX> sharedClientContext(const std::string& caFile, std::string& error)
{
    static std::mutex mutex;
    static std::map<std::string, std::pair<std::int64_t, std::shared_ptr<SSL_CTX>>> cache;
    std::int64_t stamp = 0;
    struct stat st{};
    // The stamp is taken before the file is loaded: if the file is replaced in between, the new
    // content is stored under the old stamp and the next call rebuilds it. An empty name or a file
    // that cannot be examined has stamp 0.
    if (!caFile.empty() && ::stat(caFile.c_str(), &st) == 0)
        stamp = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec + std::int64_t(st.st_size);
    // Held during the build as well, so concurrent callers wait for one context instead of each
    // making their own.
    std::lock_guard lock(mutex);
    auto it = cache.find(caFile);
    if (it != cache.end() && it->second.first == stamp) return it->second.second;
    SslCtxPtr ctx = makeClientContext(caFile, error);
    if (!ctx) return nullptr;
    std::shared_ptr<SSL_CTX> shared(ctx.release(), SslCtxDeleter());
    cache[caFile] = {stamp, shared};
    return shared;
}

namespace {

struct BioDeleter { void operator()(BIO* b) const { BIO_free(b); } };
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// Loads the first certificate in the chain text as the server's own and the following ones as
// intermediates, then the private key. On false the reason may be left in the OpenSSL error queue
// for the caller to collect.
bool useCredentialsFromPem(SSL_CTX* ctx, const std::string& chain, const std::string& key)
{
    BioPtr bio(BIO_new_mem_buf(chain.data(), static_cast<int>(chain.size())));
    if (!bio) return false;
    X509* leaf = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!leaf) return false;
    bool ok = SSL_CTX_use_certificate(ctx, leaf) == 1;
    // The context took its own reference, so ours is dropped here, as with pkey below.
    X509_free(leaf);
    while (ok) {
        X509* extra = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!extra) { ERR_clear_error(); break; }   // end of the chain
        // The add0 call takes over the certificate when it succeeds, so it is freed here just on
        // failure.
        if (SSL_CTX_add0_chain_cert(ctx, extra) != 1) { X509_free(extra); ok = false; }
    }
    if (!ok) return false;
    BioPtr keyBio(BIO_new_mem_buf(key.data(), static_cast<int>(key.size())));
    if (!keyBio) return false;
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr);
    if (!pkey) return false;
    ok = SSL_CTX_use_PrivateKey(ctx, pkey) == 1;
    EVP_PKEY_free(pkey);
    return ok;
}

} // namespace

SslCtxPtr makeServerContext(const ServerCredentials& c, std::string& error)
{
    initTls();
    SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx) { error = takeTlsErrors("cannot create TLS context"); return nullptr; }
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    bool ok;
    // PEM text in memory takes precedence; the file names are used when the chain text is empty.
    if (!c.certificateChainPem.empty())
        ok = useCredentialsFromPem(ctx.get(), c.certificateChainPem, c.privateKeyPem);
    else
        ok = SSL_CTX_use_certificate_chain_file(ctx.get(), c.certificateChainFile.c_str()) == 1 &&
             SSL_CTX_use_PrivateKey_file(ctx.get(), c.privateKeyFile.c_str(), SSL_FILETYPE_PEM) == 1;
    if (!ok || SSL_CTX_check_private_key(ctx.get()) != 1) {
        error = takeTlsErrors("cannot load the server certificate or key");
        return nullptr;
    }
    return ctx;
}

// Splits "host:port" or "[ipv6]:port". For "[::1]:443" the closing bracket is at 4, so host is
// "::1" and the port text starts at 6. On false, port is unchanged but host may already be
// overwritten.
bool parseHostPort(std::string_view text, std::string& host, std::uint16_t& port)
{
    std::string_view portText;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        host.assign(text.substr(1, close - 1));
        portText = text.substr(close + 2);
    } else {
        auto colon = text.rfind(':');
        if (colon == std::string_view::npos) return false;
        host.assign(text.substr(0, colon));
        portText = text.substr(colon + 1);
        if (host.find(':') != std::string::npos) return false;   // a bare IPv6 address needs brackets
    }
    // Five digits give at most 99999, so the sum below cannot overflow before the range check.
    if (host.empty() || portText.empty() || portText.size() > 5) return false;
    // The cast to unsigned matters where char is signed: bytes of 0x80 and above would otherwise
    // be negative and be refused as control characters.
    for (char ch : host)
        if (static_cast<unsigned char>(ch) <= ' ' || ch == '/' || ch == '\\') return false;
    unsigned value = 0;
    for (char ch : portText) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + unsigned(ch - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Writing to a socket the peer has closed raises SIGPIPE, which by default ends the process. With
// the signal blocked the write fails with EPIPE instead. The mask belongs to the calling thread,
// so each thread that writes to a channel needs it.
void blockSigpipeInThisThread()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

WakeFd::WakeFd() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd()
{
    if (m_fd >= 0) ::close(m_fd);
}

// Adds one to the eventfd counter, which makes the descriptor readable until drain. Several wakes
// before a drain merge into one.
void WakeFd::wake()
{
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_fd, &one, sizeof one);
}

// One read resets the counter to zero, however many wakes were made. With none pending the read
// fails at once, because the descriptor is non-blocking.
void WakeFd::drain()
{
    std::uint64_t value;
    [[maybe_unused]] auto n = ::read(m_fd, &value, sizeof value);
}

namespace {

// Milliseconds left, rounded down: 0.4 ms gives 0, which callers treat as expired. The upper limit
// keeps the value within int.
int msUntil(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1000 * 1000));
}

} // namespace

// Tries the resolved addresses in order and returns the first connected socket, non-blocking and
// owned by the caller, or -1 with the last failure in error. The deadline is shared by all
// addresses, not restarted for each.
int connectTcp(const std::string& host, std::uint16_t port, std::chrono::steady_clock::time_point deadline,
               WakeFd& wake, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    std::string portText = std::to_string(port);
    int rc = getaddrinfo(host.c_str(), portText.c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot resolve host: " + std::string(gai_strerror(rc));
        return -1;
    }
    error = "cannot connect";
    int result = -1;
    for (addrinfo* ai = list; ai && result < 0; ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) { result = fd; break; }
        if (errno != EINPROGRESS) {
            error = std::string("cannot connect: ") + std::strerror(errno);
            ::close(fd);
            continue;
        }
        for (;;) {
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wake.fd(), POLLIN, 0}};
            int timeout = msUntil(deadline);
            int n = timeout > 0 ? ::poll(fds, 2, timeout) : 0;
            // A signal interrupted the wait; the next round computes the time left afresh, so the
            // deadline does not move.
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) { error = "connect timed out"; break; }
            // The wake is not drained here, so it is still readable for the caller and for the
            // poll of a following address.
            if (n < 0 || (fds[1].revents & POLLIN)) { error = "connect abandoned"; break; }
            int soError = 0;
            socklen_t len = sizeof soError;
            // Poll reports the end of the attempt, not its success; SO_ERROR tells which it was.
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError == 0) result = fd;
            else error = std::string("cannot connect: ") + std::strerror(soError);
            break;
        }
        if (result < 0) ::close(fd);
        if (msUntil(deadline) == 0) break;
    }
    freeaddrinfo(list);
    if (result >= 0) {
        // Sends small frames at once instead of holding them back to be merged with later data.
        int one = 1;
        setsockopt(result, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return result;
}

// Takes ownership of fd even when setup fails. A failure leaves m_ssl null and the reason in
// m_error, so it must be checked before the handshake.
TlsChannel::TlsChannel(SSL_CTX* ctx, int fd, bool isServer, const std::string& serverName) : m_fd(fd)
{
    m_ssl = SSL_new(ctx);
    if (!m_ssl) { m_error = takeTlsErrors("cannot create TLS session"); return; }
    // Partial writes let flush advance after each piece sent. The moving buffer mode is needed
    // because queue may relocate unsent bytes between a blocked SSL_write and its retry, which
    // OpenSSL would otherwise refuse.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_fd(m_ssl, fd);
    if (isServer) {
        SSL_set_accept_state(m_ssl);
        return;
    }
    SSL_set_connect_state(m_ssl);
    // Verify the certificate against the name the user gave: an IP address must be in
    // the certificate's IP entries, a host name in its DNS names.
    in6_addr probe{};
    // The in6_addr is large enough for either family; just the result of the parse matters. IPv6
    // text must come without brackets, as parseHostPort delivers it.
    bool isIp = inet_pton(AF_INET, serverName.c_str(), &probe) == 1 || inet_pton(AF_INET6, serverName.c_str(), &probe) == 1;
    X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // The server name extension is sent for host names but not for addresses, which it does not
    // allow.
    bool ok = isIp ? X509_VERIFY_PARAM_set1_ip_asc(param, serverName.c_str()) == 1
                   : (X509_VERIFY_PARAM_set1_host(param, serverName.c_str(), serverName.size()) == 1 &&
                      SSL_set_tlsext_host_name(m_ssl, serverName.c_str()) == 1);
    if (!ok) {
        m_error = takeTlsErrors("cannot set the expected host name");
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
}

TlsChannel::~TlsChannel()
{
    if (m_ssl) SSL_free(m_ssl);
    if (m_fd >= 0) ::close(m_fd);
}

// Appends to the unsent output, or takes the buffer over without copying when all was sent. With
// 10 bytes of which 6 are sent, queuing 5 more leaves 4 + 5 = 9 and position 0. Sending is left to
// flush.
void TlsChannel::queue(std::string&& bytes)
{
    if (m_outPos == m_out.size()) {
        m_out = std::move(bytes);
        m_outPos = 0;
    } else {
        // Drop what was sent before growing (a retried write may see its bytes move).
        m_out.erase(0, m_outPos);
        m_outPos = 0;
        m_out.append(bytes);
    }
}

// Must directly follow the failed call, with the error queue and errno cleared before that call,
// since SSL_get_error and the branches below rely on both. A TLS read may have to write and a
// write may have to read, so the direction awaited is stored separately for each.
TlsChannel::Io TlsChannel::classify(int ret, bool reading)
{
    int err = SSL_get_error(m_ssl, ret);
    switch (err) {
    case SSL_ERROR_WANT_READ:
        if (reading) m_readWantsWrite = false;
        else m_writeWantsRead = true;
        return Io::Again;
    case SSL_ERROR_WANT_WRITE:
        if (reading) m_readWantsWrite = true;
        else m_writeWantsRead = false;
        return Io::Again;
    case SSL_ERROR_ZERO_RETURN: m_error = "connection closed by the peer"; return Io::Closed;
    case SSL_ERROR_SYSCALL:
        // An errno still at 0 means that the connection ended without a TLS close message.
        if (reading && errno == 0) { m_error = "connection closed by the peer"; ERR_clear_error(); return Io::Closed; }
        m_error = errno ? std::string("connection error: ") + std::strerror(errno) : takeTlsErrors("connection closed by the peer");
        ERR_clear_error();
        return reading ? Io::Closed : Io::Failed;
    default:
        m_error = takeTlsErrors("TLS error");
        return Io::Failed;
    }
}

TlsChannel::Io TlsChannel::handshake()
{
    ERR_clear_error();
    errno = 0;
    int ret = SSL_do_handshake(m_ssl);
    if (ret == 1) { m_readWantsWrite = false; return Io::Done; }
    // The handshake waits for the socket like a read does.
    Io io = classify(ret, true);
    // A peer that leaves during the handshake counts as a failure, not as an orderly close.
    if (io == Io::Closed) io = Io::Failed;
    if (io == Io::Again) return io;
    // If the certificate was the cause, its specific reason replaces the general TLS error.
    long verify = SSL_get_verify_result(m_ssl);
    if (verify != X509_V_OK)
        m_error = std::string("certificate verification failed: ") + X509_verify_cert_error_string(verify);
    return Io::Failed;
}

// Reads until the socket has no more or maxBytes is reached; both give Done. The limit is tested
// between reads, so it can be exceeded: with 16384-byte reads and a limit of 100000, the seventh
// read ends at 114688.
TlsChannel::Io TlsChannel::read(FrameReader& reader, std::size_t maxBytes, std::size_t* bytesRead)
{
    // Larger than the 16 KB of data a TLS record can hold, so one read takes a whole record and
    // leaves no decrypted rest that poll could not report.
    char buf[64 * 1024];
    std::size_t total = 0;
    // Reports the total on every return, including Closed and Failed, where earlier bytes are
    // already in the reader.
    struct Report {
        std::size_t& total;
        std::size_t* out;
        ~Report() { if (out) *out = total; }
    } report{total, bytesRead};
    while (total < maxBytes) {
        ERR_clear_error();
        errno = 0;
        int ret = SSL_read(m_ssl, buf, sizeof buf);
        if (ret > 0) {
            m_readWantsWrite = false;
            reader.append(buf, static_cast<std::size_t>(ret));
            total += static_cast<std::size_t>(ret);
            continue;
        }
        Io io = classify(ret, true);
        return io == Io::Again ? Io::Done : io;
    }
    return Io::Done;
}

TlsChannel::Io TlsChannel::flush()
{
    while (m_outPos < m_out.size()) {
        ERR_clear_error();
        errno = 0;
        // A blocked write must be retried with the same bytes and no smaller length. That holds
        // because m_outPos stays put on Again and queue can just lengthen the rest. The 1 MiB
        // limit also keeps the length within int.
        std::size_t chunk = std::min<std::size_t>(m_out.size() - m_outPos, 1 << 20);
        int ret = SSL_write(m_ssl, m_out.data() + m_outPos, static_cast<int>(chunk));
        if (ret > 0) {
            m_writeWantsRead = false;
            m_outPos += static_cast<std::size_t>(ret);
            continue;
        }
        Io io = classify(ret, false);
        return io == Io::Again ? Io::Again : Io::Failed;
    }
    m_out.clear();
    m_outPos = 0;
    m_writeWantsRead = false;
    return Io::Done;
}

// POLLOUT is left out while a write waits for incoming data; otherwise poll would return at once
// on a writable socket and the caller would spin.
short TlsChannel::pollEvents() const
{
    bool wantOut = m_readWantsWrite || (hasPending() && !m_writeWantsRead);
    return static_cast<short>(POLLIN | (wantOut ? POLLOUT : 0));
}

// Sends the TLS close message without waiting for the peer's answer. The queue is cleared
// afterwards so that a failure here does not affect another channel on this thread.
void TlsChannel::shutdown()
{
    if (!m_ssl) return;
    ERR_clear_error();
    SSL_shutdown(m_ssl);
    ERR_clear_error();
}

// True after readiness, a wake, a timeout or a signal alike, so the caller has to try its I/O to
// learn which. A negative timeout becomes 0, because poll would take it as waiting forever.
bool pollChannel(const TlsChannel& channel, const WakeFd& wake, std::chrono::milliseconds timeout)
{
    pollfd fds[2] = {{channel.fd(), channel.pollEvents(), 0}, {wake.fd(), POLLIN, 0}};
    int n = ::poll(fds, 2, static_cast<int>(std::max<long long>(0, timeout.count())));
    return n >= 0 || errno == EINTR;
}

} // namespace platform::stream
