/*
 * Fetches one https address with libcurl, checking the server against an OpenSSL store built for
 * that call. HttpsGet() fills the store, hands it to curl through useTrustStore(), gathers the
 * reply through onData() and reports failures as text in the result.
 */
#include "frame/HttpsFetch.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace {

constexpr std::size_t kMaxBody = 4 * 1024 * 1024;

struct Sink
{
    std::string body;
    bool truncated = false;
};

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // A reply of exactly 4 MiB still passes. For a larger one the returned 0 makes curl stop with
    // a write error, and truncated lets HttpsGet() tell this from other failures; the result then
    // has no body.
    if (sink->body.size() + n > kMaxBody) {
        sink->truncated = true;
        return 0;
    }
    sink->body.append(data, n);
    return n;
}

CURLcode useTrustStore(CURL*, void* sslContext, void* store)
{
    // set1 takes its own reference, so the unique_ptr in HttpsGet() still releases its own.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

} // namespace

FetchResult HttpsGet(const std::string& url, const std::string& caFile, int timeoutMs)
{
    FetchResult r;
    // The prefix match is case-sensitive.
    if (url.rfind("https://", 0) != 0) {
        r.error = "Only https addresses are opened.";
        return r;
    }
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> trust(X509_STORE_new(), &X509_STORE_free);
    // Declared after trust and so destroyed before it, as the handle keeps a raw pointer to the
    // store.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
    if (!trust || !easy) {
        r.error = "Out of memory.";
        return r;
    }
    X509_STORE_set_default_paths(trust.get());
    if (!caFile.empty() && X509_STORE_load_file(trust.get(), caFile.c_str()) != 1) {
        r.error = "The CA file cannot be read.";
        return r;
    }
    Sink sink;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Curl's own CA locations are switched off; useTrustStore() supplies the roots.
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &useTrustStore);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, trust.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    // Redirects are not followed: a 302 ends with ok false and "The server answered 302."
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    const CURLcode code = curl_easy_perform(e);
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
    // Curl owns this string, so it is copied before the handle goes.
    if (char* type = nullptr; curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        r.contentType = type;
    if (code != CURLE_OK) {
        r.error = sink.truncated ? "The page is too large." : curl_easy_strerror(code);
        return r;
    }
    r.body = std::move(sink.body);
    r.ok = r.status >= 200 && r.status < 300;
    if (!r.ok)
        r.error = "The server answered " + std::to_string(r.status) + ".";
    return r;
}
