#pragma once

#include "core/CoreSettings.h"
#include "core/Export.h"

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Posts one request body with extra header lines to one URL and hands back the reply
// body as wide text. Not safe for use by two threads at once; its user serializes.
//
// A request is tried at most three times, but only while nothing of it has reached
// the server: failures of name lookup, connection, proxy or TLS handshake (including
// certificate errors) are retried, the later attempts through the fallback proxy.
// Once the body has started to go out, a send, receive or timeout failure fails the
// request, so the server never sees one request twice.
//
// A request that changes nothing at the server (SetReuseConnection(true)) may go over a
// connection kept alive from an earlier such request, and is sent once more on a fresh
// connection when the kept-alive one turns out closed by the server. Every other request
// has a connection of its own, closed after it, and is never sent twice.
class VUKA_CORE_API WinHttpClient
{
public:
    static constexpr int kMaxAttempts = 3;
    static constexpr std::size_t kInitialBufferSize = 10240;
    // The largest reply body taken; a larger one fails the request. Far above any real
    // reply (100,000 recovered orders are about 30 MB).
    static constexpr std::size_t kMaxResponseBytes = std::size_t{32} << 20;

    explicit WinHttpClient(std::wstring url, HttpSettings settings = {}, HttpTimeouts timeouts = {});
    ~WinHttpClient();
    WinHttpClient(const WinHttpClient&) = delete;
    WinHttpClient& operator=(const WinHttpClient&) = delete;

    void SetRequestBody(std::string body);
    // Complete header lines, each ended by CR LF.
    void SetAdditionalRequestHeaders(std::wstring headers);
    // Whether the next requests may reuse a kept-alive connection (read-only requests).
    void SetReuseConnection(bool reuse) { m_reuseConnection = reuse; }

    // Posts the request. True when a complete response was read (whatever its HTTP
    // status); the response text is empty after a failure. Only https URLs are used:
    // any other scheme fails at once and nothing is sent.
    bool Send();

    // True for a URL whose scheme is https (any case).
    static bool IsHttpsUrl(std::wstring_view url);

    std::wstring GetResponseContent() const { return m_responseText; }
    // Hands the response text over without a copy; the client's text is empty after.
    std::wstring TakeResponseContent() { return std::move(m_responseText); }
    std::wstring GetResponseCharset() const { return m_responseCharset; }
    long GetResponseStatus() const { return m_responseStatus; }
    // Size of the body buffer after the last request: 10240 bytes, doubled as needed.
    std::size_t GetResponseBufferSize() const { return m_responseBufferSize; }
    // Attempts the last request made.
    int GetAttemptCount() const { return m_attempts; }
    // After a Send that failed: whether the request may have reached the server before
    // the failure (its body had started to go out), so the server may have acted on it.
    bool RequestMayHaveArrived() const { return m_requestStarted; }

    const std::wstring& url() const { return m_url; }

private:
    enum class AttemptResult { Answered, RetryBeforeSend, RetryOnFreshConnection, Failed };
    struct Curl;

    AttemptResult attempt(bool useFallbackProxy, bool freshConnection);
    void decodeResponse();

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onRead(char* data, std::size_t size, std::size_t count, void* self);
    static int onSeek(void* self, std::int64_t offset, int origin);

    std::wstring m_url;
    HttpSettings m_settings;
    HttpTimeouts m_timeouts;
    std::unique_ptr<Curl> m_curl; // opened by the first request, kept for the client's life

    std::string m_requestBody;
    std::wstring m_headers;
    bool m_reuseConnection = false;
    std::size_t m_bodyOffset = 0;
    bool m_requestStarted = false; // the request may have reached the server
    std::chrono::steady_clock::time_point m_lastProgress;

    std::string m_rawHeaders;
    std::wstring m_responseCharset;
    std::vector<char> m_responseBytes;
    std::size_t m_responseCount = 0;
    std::size_t m_responseBufferSize = 0; // the buffer's size once the body was read
    bool m_responseTooLarge = false;
    std::wstring m_responseText;
    long m_responseStatus = 0;
    int m_attempts = 0;
};
