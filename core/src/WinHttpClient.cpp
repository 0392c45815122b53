/*
 * Posts a request body to an https web service through libcurl and decodes the reply to wide text.
 * Send() builds the handles on first use and then calls attempt(), first without a proxy and, if
 * the request had not yet gone out, again with one. While attempt() drives the transfer, the
 * static callbacks feed the body, collect headers and bytes in the client's members and stamp
 * m_lastProgress, from which a stall is told. Body and headers must be set before Send().
 */
#include "core/WinHttpClient.h"

#include "platform/base/Debug.h"
#include "platform/base/Text.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kUserAgent = "WinHttpClient";

void initCurlOnce()
{
    static std::once_flag once;
    // The global setup must be done before the first handle is made; call_once makes a second
    // thread wait until the first has finished it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Errors that no further attempt can cure.
bool isHopeless(CURLcode code)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    // attempt() also reports this code when curl_multi_perform() itself fails, so that failure is
    // not retried either.
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_ABORTED_BY_CALLBACK:
        return true;
    default:
        return false;
    }
}

// Puts the client's trust store (the system's roots and the extra CA file) into a new
// TLS context; built once per client, so a handshake does not parse the roots again.
CURLcode useTrustStore(CURL*, void* sslContext, void* store)
{
    // The set1 form takes a reference of its own, so freeing a TLS context leaves the client's
    // store alive for the next handshake.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// The request is about to go out on an established (and secured) connection.
int onRequestReady(void* flag, char*, char*, int, int)
{
    *static_cast<bool*>(flag) = true;
    return CURL_PREREQFUNC_OK;
}

// The first "charset=" (any case) followed by letters, digits, '-' or '_'.
std::string findCharset(const std::string& headers)
{
    // Positions found in the lowered copy are used on the original headers, so lowering must keep
    // the length.
    const std::string lower = platform::toLowerAscii(headers);
    static constexpr std::string_view key = "charset=";
    for (std::size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
        std::size_t begin = at + key.size();
        std::size_t end = begin;
        while (end < headers.size()) {
            const char c = headers[end];
            const bool nameChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '-' || c == '_';
            if (!nameChar)
                break;
            ++end;
        }
        // A key with no name character right behind it, as in "charset=;", is passed over and the
        // search goes on.
        if (end > begin)
            return headers.substr(begin, end - begin);
    }
    return {};
}

struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// Owns the handles and the trust store. Send() may give up on a half-built object, so each pointer
// can still be null here; X509_STORE_free() accepts null by itself.
struct WinHttpClient::Curl
{
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    X509_STORE* trust = nullptr;
    ~Curl()
    {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
        X509_STORE_free(trust);
    }
};

WinHttpClient::WinHttpClient(std::wstring url, HttpSettings settings, HttpTimeouts timeouts)
    : m_url(std::move(url)), m_settings(std::move(settings)), m_timeouts(timeouts)
{
}

WinHttpClient::~WinHttpClient() = default;

void WinHttpClient::SetRequestBody(std::string body)
{
    // onRead() copies from this member while Send() runs, so the body must not be replaced until
    // Send() returns. It stays set for a later Send().
    m_requestBody = std::move(body);
}

void WinHttpClient::SetAdditionalRequestHeaders(std::wstring headers)
{
    m_headers = std::move(headers);
}

// Returns true when an HTTP reply arrived, whatever its status: a 500 is also an answer, so
// callers must look at the status too. On failure the status stays 0 and the text empty.
bool WinHttpClient::Send()
{
    m_responseText.clear();
    m_responseCharset.clear();
    m_responseStatus = 0;
    m_attempts = 0;
    if (m_url.empty())
        return false;
    if (!IsHttpsUrl(m_url)) {
        // The request carries the user's password: it never goes out in the clear.
        platform::debugOutput("WinHttpClient: refused: the web service must be an https:// URL");
        return false;
    }
    // The handles are kept between calls, and with them the pooled connections. They move into
    // m_curl only when complete, so after a failed setup the next Send() starts over.
    if (!m_curl) {
        initCurlOnce();
        auto curl = std::make_unique<Curl>();
        curl->easy = curl_easy_init();
        curl->multi = curl_multi_init();
        curl->trust = X509_STORE_new();
        if (curl->easy == nullptr || curl->multi == nullptr || curl->trust == nullptr)
            return false;
        // The system's roots (looked up by hash on demand), then the extra CA file.
        X509_STORE_set_default_paths(curl->trust);
        if (!m_settings.caFile.empty() && X509_STORE_load_file(curl->trust, m_settings.caFile.c_str()) != 1) {
            platform::debugOutput("WinHttpClient: the extra CA file cannot be read");
            return false;
        }
        m_curl = std::move(curl);
    }
    bool retriedFresh = false;
    for (int i = 0; i < kMaxAttempts; ++i) {
        ++m_attempts;
        // The loop index picks the route: 0 goes direct, a later one uses the fallback proxy.
        AttemptResult result = attempt(i > 0, retriedFresh);
        if (result == AttemptResult::Answered) {
            decodeResponse();
            return true;
        }
        if (result == AttemptResult::RetryOnFreshConnection && !retriedFresh) {
            // A read-only request over a kept-alive connection the server had closed:
            // once more on a connection of its own (not counted as a proxy retry).
            retriedFresh = true;
            // Cancels the loop's ++i, so the repeat takes the same route. With a failure at index
            // 0 the next call is attempt(false, true), while m_attempts already stands at 2.
            --i;
            continue;
        }
        // Only a failure before the request went out may move on to the proxy; after that the
        // server might have acted on it, and a repeat could do the same thing twice.
        if (result != AttemptResult::RetryBeforeSend)
            break;
    }
    m_responseText.clear();
    m_responseCharset.clear();
    m_responseBytes = {};
    return false;
}

bool WinHttpClient::IsHttpsUrl(std::wstring_view url)
{
    static constexpr std::wstring_view scheme = L"https://";
    if (url.size() < scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        wchar_t c = url[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != scheme[i])
            return false;
    }
    return true;
}

// Makes one transfer and sorts its outcome: answered, failed for good, to be repeated on a new
// connection, or failed early enough for another route. It resets the per-reply members first, so
// nothing of an earlier attempt remains.
WinHttpClient::AttemptResult WinHttpClient::attempt(bool useFallbackProxy, bool freshConnection)
{
    CURL* easy = m_curl->easy;
    // Clears the options but not the connections, which the multi handle pools; that is why every
    // option is set again below.
    curl_easy_reset(easy);

    m_rawHeaders.clear();
    m_responseCount = 0;
    // The buffer's size is capacity, not content: m_responseCount tells how many bytes are real.
    m_responseBytes.assign(kInitialBufferSize, 0);
    m_responseTooLarge = false;
    m_bodyOffset = 0;
    m_requestStarted = false;

    // Header lines: the caller's, one per CR LF; curl's own Expect and Accept are not sent.
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* list = curl_slist_append(headers.get(), line.c_str());
        // Appending to a non-empty list returns the same head, so the old owner must let go first,
        // or reset() would free the list it is given. On null the old list stays as it was.
        if (list != nullptr) {
            (void)headers.release();
            headers.reset(list);
        }
    };
    const std::string headerText = platform::wideToUtf8(m_headers);
    for (std::size_t start = 0; start < headerText.size();) {
        std::size_t end = headerText.find("\r\n", start);
        std::string line = headerText.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty())
            addHeader(line);
        if (end == std::string::npos)
            break;
        // "A: 1\r\nB: 2\r\n" gives two lines; after the last CR LF start equals the size and the
        // loop ends.
        start = end + 2;
    }
    // A name with nothing after the colon makes libcurl leave the header out. With Expect sent, a
    // large body could first wait for the server's 100 reply.
    addHeader("Expect:");
    addHeader("Accept:");

    const std::string url = platform::wideToUtf8(m_url);
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    // A 307 or 308 redirect repeats the body at the new place, so redirects are held to https as
    // well.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size is given up front and no body pointer is set, so libcurl announces the length and
    // pulls the bytes through onRead().
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_requestBody.size()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &WinHttpClient::onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &WinHttpClient::onSeek);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WinHttpClient::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WinHttpClient::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // A reply announced larger than the limit is refused before its body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &onRequestReady);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &m_requestStarted);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Zero would select libcurl's default of 300 seconds, so the least value passed is 1 ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, m_timeouts.connectMs)));
    const bool keepAlive = m_reuseConnection && !freshConnection;
    if (!keepAlive) {
        // A connection of its own, closed after it: libcurl never re-sends a request
        // that changes something after a reused connection dropped. (A kept-alive
        // connection of the read-only requests stays in the pool for them.)
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a file or directory of its own, libcurl relies on the store that useTrustStore()
    // installs.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, m_curl->trust);
    if (!useFallbackProxy)
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // direct, whatever the environment says
    else if (!m_settings.proxy.empty())
        curl_easy_setopt(easy, CURLOPT_PROXY, m_settings.proxy.c_str());
    // else: libcurl takes the proxy (and no_proxy) from the environment
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));

    CURLM* multi = m_curl->multi;
    curl_multi_add_handle(multi, easy);
    m_lastProgress = std::chrono::steady_clock::now();
    bool wasStarted = false;
    bool stalled = false;
    CURLcode result = CURLE_OK;
    // Runs the transfer in short waits so that silence can be timed here. Until the request is
    // ready the connect timeout applies; after that sendMs or receiveMs limits the time without
    // progress, not the total time.
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
            break;
        auto now = std::chrono::steady_clock::now();
        int waitMs = 100;
        if (m_requestStarted) {
            // Restarts the clock when the request is first seen as started, so time spent
            // connecting does not count as silence.
            if (!wasStarted) {
                wasStarted = true;
                m_lastProgress = now;
            }
            // Once the whole body has been handed over, the wait is for the server and the receive
            // limit applies.
            const bool sending = m_bodyOffset < m_requestBody.size();
            const auto limit = std::chrono::milliseconds(sending ? m_timeouts.sendMs : m_timeouts.receiveMs);
            const auto idle = now - m_lastProgress;
            if (idle >= limit) {
                stalled = true;
                break;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - idle).count();
            // With 40 ms left the wait is 40, with 5000 left it is 100; the lower bound of 1
            // avoids spinning when less than a millisecond remains.
            waitMs = static_cast<int>(std::clamp<long long>(left, 1, 100));
        }
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    int queued = 0;
    // The transfer's own result comes only in this message, which must be read before the handle
    // is removed because it does not survive that.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;
    }
    // A stalled transfer leaves no message, so result would still be CURLE_OK and pass for an
    // answer.
    if (stalled)
        result = CURLE_OPERATION_TIMEDOUT;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    long newConnections = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);
    curl_multi_remove_handle(multi, easy);

    if (result == CURLE_OK) {
        m_responseStatus = status;
        return AttemptResult::Answered;
    }
    // Two paths lead here: libcurl refused the announced length, or onBody() met the limit while
    // counting.
    if (m_responseTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        platform::debugOutput("WinHttpClient: refused: the reply is larger than " +
                              std::to_string(kMaxResponseBytes >> 20) + " MiB");
        m_responseBytes = {};
        return AttemptResult::Failed;
    }
    const char* reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
    platform::debugOutput(std::string("WinHttpClient: attempt failed: ") + reason);
    // No new connection means the request ran on a pooled one, and these three errors are what a
    // connection already closed by the server gives.
    const bool closedKeptAlive = keepAlive && newConnections == 0 &&
                                 (result == CURLE_GOT_NOTHING || result == CURLE_SEND_ERROR ||
                                  result == CURLE_RECV_ERROR);
    // This test must precede the next one: m_requestStarted is normally set by then and would turn
    // the case into a final failure.
    if (closedKeptAlive)
        return AttemptResult::RetryOnFreshConnection;
    if (m_requestStarted || isHopeless(result))
        return AttemptResult::Failed;
    return AttemptResult::RetryBeforeSend;
}

void WinHttpClient::decodeResponse()
{
    m_responseCharset = platform::utf8ToWide(findCharset(m_rawHeaders));
    const std::string_view bytes(m_responseBytes.data(), m_responseCount);
    // Five characters are enough to recognise the name, in any case: "UTF-8" matches.
    std::string prefix = platform::wideToUtf8(m_responseCharset.substr(0, 5));
    m_responseText.clear();
    if (platform::equalsNoCase(prefix, "utf-8"))
        m_responseText = platform::utf8ToWide(bytes);
    // Reached with an empty text when the charset is missing or different, or when the UTF-8
    // conversion gave nothing.
    if (m_responseText.empty())
        m_responseText = platform::codePageToWide(bytes, 0); // the system's ANSI code page
    // The bytes are not needed once decoded: a large reply is held once, as text.
    m_responseBufferSize = m_responseBytes.size();
    m_responseBytes = {};
}

std::size_t WinHttpClient::onHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* client = static_cast<WinHttpClient*>(self);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/")
        client->m_rawHeaders.clear(); // a new response (after a proxy tunnel, a redirect)
    // As each status line clears the text, findCharset() later sees only the last response's
    // headers.
    client->m_rawHeaders.append(line);
    client->m_lastProgress = std::chrono::steady_clock::now();
    // Any other count would make libcurl abort the transfer.
    return n;
}

std::size_t WinHttpClient::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* client = static_cast<WinHttpClient*>(self);
    const std::size_t n = size * count;
    const std::size_t needed = client->m_responseCount + n;
    // Checked before the buffer grows, which also stops a reply that never announced its length.
    if (needed > kMaxResponseBytes) {
        client->m_responseTooLarge = true;
        return 0; // ends the transfer with a write error
    }
    if (needed > client->m_responseBytes.size()) {
        // Doubling keeps the number of copies small: if 65536 bytes are held and 200000 needed,
        // the capacity becomes 131072, then 262144. Starting from at least kInitialBufferSize
        // keeps the loop from doubling zero.
        std::size_t capacity = std::max(client->m_responseBytes.size(), kInitialBufferSize);
        while (capacity < needed)
            capacity *= 2;
        client->m_responseBytes.resize(capacity);
    }
    std::memcpy(client->m_responseBytes.data() + client->m_responseCount, data, n);
    client->m_responseCount = needed;
    client->m_lastProgress = std::chrono::steady_clock::now();
    return n;
}

std::size_t WinHttpClient::onRead(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* client = static_cast<WinHttpClient*>(self);
    client->m_requestStarted = true;
    // Hands over what fits: a body of 20000 bytes with room for 16384 goes out as 16384, then
    // 3616. At the end the count is 0, which libcurl takes as the end of the body.
    const std::size_t n = std::min(size * count, client->m_requestBody.size() - client->m_bodyOffset);
    std::memcpy(data, client->m_requestBody.data() + client->m_bodyOffset, n);
    client->m_bodyOffset += n;
    client->m_lastProgress = std::chrono::steady_clock::now();
    return n;
}

int WinHttpClient::onSeek(void* self, std::int64_t offset, int origin)
{
    // Rewinding happens only when a redirect repeats the request at its new place.
    auto* client = static_cast<WinHttpClient*>(self);
    // Only absolute positions within the body are accepted; its very end is still valid.
    if (origin != SEEK_SET || offset < 0 || static_cast<std::size_t>(offset) > client->m_requestBody.size())
        return CURL_SEEKFUNC_CANTSEEK;
    // Moving back also puts the stall check in attempt() on the send limit again, as part of the
    // body is once more unsent.
    client->m_bodyOffset = static_cast<std::size_t>(offset);
    return CURL_SEEKFUNC_OK;
}
