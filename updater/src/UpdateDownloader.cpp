/*
 * Downloads one file at a time over https into a given folder, on a worker thread, and tells an
 * owner object how it went. Start() checks the address and the name, opens the file and launches
 * Run(), which drives libcurl through redirects and login requests until a 200 reply or a failure.
 * Meanwhile libcurl calls into DownloadTransfer, which applies the size, space and time limits,
 * writes the bytes and reports progress. Both sides look at m_stop to end early. Once Run() has
 * begun, success, failure and stop alike end in PostDownloadComplete().
 */
#include "UpdateDownloader.h"

#include "SafePath.h"

#include "platform/base/Debug.h"

#include <curl/curl.h>
#include <curl/header.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensureCurlGlobal()
{
    // A local static is initialised once even when several threads arrive together, so libcurl's
    // global setup is not run twice.
    static CurlGlobal once;
}

struct UrlFree { void operator()(CURLU* u) const { curl_url_cleanup(u); } };
struct EasyFree { void operator()(CURL* c) const { curl_easy_cleanup(c); } };
struct SlistFree { void operator()(curl_slist* l) const { curl_slist_free_all(l); } };

// True when the address names a user or a password ("user:password@host").
bool carriesCredentials(const std::string& url)
{
    std::unique_ptr<CURLU, UrlFree> h(curl_url());
    // An address that cannot be parsed gives false here; both callers have already refused it,
    // because they ask schemeOf() first.
    if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
        char* value = nullptr;
        if (curl_url_get(h.get(), part, &value, 0) == CURLUE_OK && value) {
            curl_free(value);
            return true;
        }
    }
    return false;
}

// "scheme://host:port" of an address, for telling whether two addresses are one server.
std::string originOf(const std::string& url)
{
    std::unique_ptr<CURLU, UrlFree> h(curl_url());
    if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    std::string origin;
    // CURLU_DEFAULT_PORT fills in a port that is left out, and letters are lowered, so "HOST" and
    // "host:443" over https both give "https|host|443|" and count as one server.
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* value = nullptr;
        if (curl_url_get(h.get(), part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK || !value)
            return {};
        for (const char* c = value; *c; ++c)
            origin += (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
        origin += '|';
        curl_free(value);
    }
    return origin;
}

// The address a redirect's Location header names, resolved against the address that
// gave it; empty when there is none. Built from the header itself, so that a login
// given to the current address never becomes part of it.
std::string redirectTarget(CURL* c, const std::string& current)
{
    curl_header* location = nullptr;
    if (curl_easy_header(c, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK || !location ||
        !location->value || !*location->value)
        return {};
    std::unique_ptr<CURLU, UrlFree> h(curl_url());
    // Setting a second address on the same handle resolves it against the first: a Location of
    // "/b/f" given by a page at "/a/x" becomes "/b/f" on the same host.
    if (!h || curl_url_set(h.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK ||
        curl_url_set(h.get(), CURLUPART_URL, location->value, 0) != CURLUE_OK)
        return {};
    char* resolved = nullptr;
    if (curl_url_get(h.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK || !resolved)
        return {};
    std::string target = resolved;
    curl_free(resolved);
    return target;
}

bool isRedirect(long code)
{
    // Other 3xx codes, such as 304, are not followed and make Run() fail with their status.
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

std::optional<std::string> schemeOf(const std::string& url)
{
    // libcurl refuses an address without a scheme when no flags are given. normaliseUrl() relies
    // on that nullopt to know that it must put one in front.
    std::unique_ptr<CURLU, UrlFree> h(curl_url());
    if (!h || curl_url_set(h.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* scheme = nullptr;
    if (curl_url_get(h.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme)
        return std::nullopt;
    std::string s = scheme;
    curl_free(scheme);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

// Bytes free for this user on the disk of an open file; nullopt when unknown.
std::optional<std::uint64_t> freeBytes(int fd)
{
    struct statvfs st {};
    if (::fstatvfs(fd, &st) != 0)
        return std::nullopt;
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 are 4096000 bytes. The cast
    // comes first so that the product is made in 64 bits.
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// State of one transfer, shared with libcurl's callbacks on the worker thread.
struct DownloadTransfer
{
    // Free space is looked at again after every this many bytes.
    static constexpr std::uint64_t kSpaceCheckEvery = 4u << 20;
    // Limit for the body of replies other than 200, counted anew after each restart().
    static constexpr std::uint64_t kMaxDroppedBody = 1u << 20;

    DownloadTransfer(CUpdateDownloader& downloader, CURL* handle) : d(downloader), curl(handle) { restart(); }

    CUpdateDownloader& d;
    CURL* curl;
    std::uint64_t received = 0;
    // The value of received at which free space is looked at next.
    std::uint64_t nextSpaceCheck = 0;
    std::uint64_t dropped = 0;
    // Set by the first piece of a 200 body; the length and space checks for the whole file hang on
    // it.
    bool started = false;
    bool writeError = false;
    std::string refusal; // why the transfer was stopped, when it was
    std::chrono::steady_clock::time_point deadline;
    CDownloadProgress progress;

    // Prepares for another request after a redirect or a login. The deadline starts again, so time
    // spent waiting for a login is not counted. refusal and writeError are left alone, because
    // Run() ends on either.
    void restart()
    {
        received = 0;
        nextSpaceCheck = 0;
        dropped = 0;
        started = false;
        deadline = std::chrono::steady_clock::now() + d.m_limits.maxTime;
    }

    // Empty when `more` bytes may still be written; else why not.
    std::string spaceRefusal(std::uint64_t more) const
    {
        // When the free space is unknown the download goes on, and a full disk then shows up as a
        // write error. With keepFree at 100 MB, a 50 MB file needs 150 MB free.
        const auto free = freeBytes(d.m_fd);
        if (free && *free < more + d.m_limits.keepFree)
            return "not enough free space for " + d.m_fileName + " (" + FormatSize(*free) + " free)";
        return {};
    }

    // libcurl ends the transfer when this returns a number other than the bytes it handed over, so
    // 0 means stop. The cause is left in refusal, writeError or m_stop, where Run() looks for it.
    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto& t = *static_cast<DownloadTransfer*>(self);
        const size_t bytes = size * count;
        long code = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
        if (code != 200) {
            // The body of a refusal, a redirect or a login request is read and dropped, up to a bound.
            t.dropped += bytes;
            if (t.dropped > kMaxDroppedBody) {
                t.refusal = "the server's reply (status " + std::to_string(code) + ") is too long";
                return 0;
            }
            return bytes;
        }
        if (t.d.m_stop)
            return 0;
        if (!t.started) {
            t.started = true;
            // Stays negative when the server announces no length; the limit is then enforced piece
            // by piece below.
            curl_off_t length = -1;
            curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length >= 0 && static_cast<std::uint64_t>(length) > t.d.m_maxBytes) {
                t.refusal = t.d.m_fileName + " is larger (" + FormatSize(static_cast<std::uint64_t>(length)) +
                            ") than allowed (" + FormatSize(t.d.m_maxBytes) + ")";
                return 0;
            }
            // Before the first byte: room for the whole file when its length is known.
            t.refusal = t.spaceRefusal(length >= 0 ? static_cast<std::uint64_t>(length) : 0);
            if (!t.refusal.empty())
                return 0;
            t.nextSpaceCheck = kSpaceCheckEvery;
            t.progress.begin(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt,
                             CDownloadProgress::Clock::now());
        }
        // Written as a subtraction so that nothing can overflow: received does not pass
        // m_maxBytes. With a limit of 1000 and 900 received, 100 more bytes fit and 101 are
        // refused. The announced length alone would not do, as it may be absent.
        if (bytes > t.d.m_maxBytes - t.received) {
            t.refusal = t.d.m_fileName + " is larger than allowed (" + FormatSize(t.d.m_maxBytes) + ")";
            return 0;
        }
        // Other programs may fill the disk meanwhile. With 4190208 bytes received, a piece of
        // 16384 reaches 4206592, which is past the first mark of 4194304, so space is checked and
        // the next mark becomes 8400896.
        if (t.received + bytes >= t.nextSpaceCheck) {
            t.refusal = t.spaceRefusal(bytes);
            if (!t.refusal.empty())
                return 0;
            t.nextSpaceCheck = t.received + bytes + kSpaceCheckEvery;
        }
        size_t done = 0;
        // write() may take fewer bytes than asked, so the rest is offered again. A signal only
        // repeats the call, while a result of 0 counts as an error, or the loop might not end.
        while (done < bytes) {
            const ssize_t n = ::write(t.d.m_fd, data + done, bytes - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                t.writeError = true;
                return 0;
            }
            done += static_cast<size_t>(n);
        }
        t.received += bytes;
        // The owner is called on the worker thread here, not on the thread that called Start().
        const auto report = t.progress.update(t.received, CDownloadProgress::Clock::now());
        if (report.percent)
            t.d.m_owner.SetProgress(t.d.m_fileName, *report.percent);
        if (report.rowStatus)
            t.d.m_owner.SetRowStatus(*report.rowStatus, t.d.m_fileName);
        return bytes;
    }

    // libcurl calls this also while no data arrives, so a stop or the deadline takes effect during
    // a stall, when onWrite() is not called. A result other than 0 aborts the transfer.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto& t = *static_cast<DownloadTransfer*>(self);
        if (t.d.m_stop)
            return 1;
        if (std::chrono::steady_clock::now() > t.deadline) {
            t.refusal = t.d.m_fileName + " took longer than allowed (" +
                        std::to_string(t.d.m_limits.maxTime.count()) + " s)";
            return 1;
        }
        return 0;
    }
};

CUpdateDownloader::CUpdateDownloader(IDownloadOwner& owner, std::string userAgent)
    : m_owner(owner), m_userAgent(std::move(userAgent))
{
    ensureCurlGlobal();
}

CUpdateDownloader::~CUpdateDownloader()
{
    // The flag goes first: Stop() by itself just waits, which could last for the whole download.
    m_stop = true;
    Stop();
}

std::optional<std::string> CUpdateDownloader::normaliseUrl(const std::string& url, std::string* why)
{
    const auto refuse = [&](std::string text) -> std::optional<std::string> {
        // Logged before the text is moved into why, which leaves it unspecified.
        platform::debugOutput("update address refused: " + text);
        if (why)
            *why = std::move(text);
        return std::nullopt;
    };
    std::string full = url;
    auto scheme = schemeOf(full);
    if (!scheme) {
        full = "https://" + url;
        scheme = schemeOf(full);
    }
    if (!scheme)
        return refuse("not an address: " + url);
    // Files that may replace programs come over https only, as the web service does.
    if (*scheme != "https")
        return refuse("only https is accepted: " + url);
    // The updater never sends a user name or password taken from an address.
    if (carriesCredentials(full))
        return refuse("the address carries a user name or password");
    return full;
}

std::string CUpdateDownloader::redirectRefusal(const std::string& from, const std::string& to, int redirects)
{
    (void)from;
    if (to.empty())
        return "redirect without a location";
    // Run() counts the current redirect before it asks, so exactly kMaxRedirects of them are
    // followed and the next one is refused.
    if (redirects > kMaxRedirects)
        return "too many redirects";
    // An address that cannot be parsed has no scheme and is refused here as well.
    if (schemeOf(to).value_or("") != "https")
        return "redirect to an address that is not https: " + to;
    if (carriesCredentials(to))
        return "redirect to an address with a user name or password";
    return {};
}

void CUpdateDownloader::Stop()
{
    // The worker uses the descriptors, so it must have ended before they are closed. A thread
    // cannot join itself: the owner must not call Start() or Stop() from inside a callback that
    // runs on the worker.
    if (m_worker.joinable())
        m_worker.join();
    closeFile();
}

void CUpdateDownloader::closeFile()
{
    // Setting -1 lets this run twice, as it does when Run() has closed the file and Stop()
    // follows.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
        m_folderFd = -1;
    }
}

bool CUpdateDownloader::Start(const std::string& url, const fs::path& folder, const std::string& fileName,
                              std::uint64_t maxBytes)
{
    // A download still running is stopped and joined before the flag is cleared; cleared earlier,
    // the old worker could miss it and carry on. After this the members can be changed without a
    // lock.
    m_stop = true;
    Stop();
    m_stop = false;
    m_url = url;
    m_localPath = folder / fileName;
    m_fileName = fileName;
    m_failure.clear();
    // 0 means no limit of the caller's own. With m_limits.maxBytes at 500, a request for 800 gives
    // 500 and one for 200 stays 200.
    m_maxBytes = maxBytes == 0 ? m_limits.maxBytes : std::min(maxBytes, m_limits.maxBytes);

    const auto full = normaliseUrl(url, &m_failure);
    if (!full)
        return false;
    // Checked before openat, which would follow a name such as "../x" out of the folder. A false
    // result from Start() leaves its reason in m_failure and brings no PostDownloadComplete().
    if (!isSafeFileName(fileName)) {
        m_failure = "not a plain file name: " + fileName;
        return false;
    }
    m_url = *full;

    // The file is made in the folder as opened, never through a link; a failed download
    // removes it the same way.
    m_folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // An existing file of this name is emptied; a link in its place makes the open fail.
    if (m_folderFd >= 0)
        m_fd = ::openat(m_folderFd, fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_fd < 0) {
        m_failure = "cannot write " + m_localPath.string() + ": " + std::strerror(errno);
        closeFile();
        return false;
    }
    try {
        // Started last, because Run() reads the address, the limit and the descriptors set above.
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        ::unlinkat(m_folderFd, m_fileName.c_str(), 0);
        closeFile();
        m_failure = "cannot start the download";
        return false;
    }
    return true;
}

void CUpdateDownloader::Fail(const std::string& reason)
{
    // The partial file is removed before closeFile(), which gives up the folder descriptor needed
    // for it. m_failure is set before the owner is told, so that the reason is there when it
    // looks.
    if (m_folderFd >= 0)
        ::unlinkat(m_folderFd, m_fileName.c_str(), 0);
    closeFile();
    m_failure = reason;
    platform::debugOutput("update download failed: " + m_url + ": " + reason);
    m_owner.PostDownloadComplete(false);
}

void CUpdateDownloader::Run()
{
    std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
    // A stop may have come before the thread got going.
    if (!curl || m_stop) {
        Fail(m_stop ? "stopped" : "cannot start the download");
        return;
    }
    CURL* c = curl.get();
    DownloadTransfer t(*this, c);
    // libcurl keeps just the pointers to this list, to the error buffer and to t, so they must
    // live as long as requests are made.
    std::unique_ptr<curl_slist, SlistFree> headers;
    {
        curl_slist* list = curl_slist_append(nullptr, "Accept: */*");
        list = curl_slist_append(list, "Cache-Control: no-cache");
        list = curl_slist_append(list, "Pragma: no-cache");
        headers.reset(list);
    }
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, m_userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed below, one at a time, so that each target is checked.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // The certificate must come from a trusted issuer, and the value 2 also demands that it names
    // the host asked for.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_caFile.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, m_caFile.c_str());
    // Without this libcurl may use signals for timeouts, which does not suit a process with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Ends a transfer that stays below 1 byte a second for 60 seconds; the limit on the total time
    // is kept by onProgress().
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &DownloadTransfer::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &DownloadTransfer::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // The progress callback is off by default, and the deadline depends on it.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    std::optional<Credentials> login;
    std::string current = m_url;
    int redirects = 0;
    const auto restart = [&] {
        // Both steps are needed: after truncating alone the next write would land at the old
        // offset and leave a gap of zeros before it.
        if (::ftruncate(m_fd, 0) != 0 || ::lseek(m_fd, 0, SEEK_SET) != 0)
            return false;
        t.restart();
        return true;
    };
    while (true) {
        const CURLcode rc = curl_easy_perform(c);
        // The order of these checks picks the message: a stop or a refusal also makes rc an error,
        // but one that says just that a callback gave up.
        if (m_stop) {
            // A stopped download is incomplete: the partial file goes, and it counts as failed.
            Fail("stopped");
            return;
        }
        if (!t.refusal.empty()) {
            Fail(t.refusal);
            return;
        }
        if (rc != CURLE_OK || t.writeError) {
            // The error buffer can be empty, and then the general text for rc is used.
            Fail(error[0] ? std::string(error) : std::string(curl_easy_strerror(rc)));
            return;
        }
        long code = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        if (code == 200)
            break;
        if (isRedirect(code)) {
            const std::string target = redirectTarget(c, current);
            const std::string refusal = redirectRefusal(current, target, ++redirects);
            if (!refusal.empty()) {
                Fail(refusal);
                return;
            }
            // A login given to one server is not carried to another.
            if (login && originOf(target) != originOf(current)) {
                // The options stay on the handle between requests, so they have to be cleared
                // there too. If the new server wants a login, its 401 asks the owner afresh.
                login.reset();
                curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
                curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
            }
            // Kept up to date because the next relative Location is resolved against it and the
            // owner is asked for a login to it.
            current = target;
            curl_easy_setopt(c, CURLOPT_URL, current.c_str());
            if (!restart()) {
                Fail("cannot write " + m_localPath.string());
                return;
            }
            continue;
        }
        if (code != 401) {
            Fail("status " + std::to_string(code));
            return;
        }
        // A login the server rejects brings another 401 and so another question, until the owner
        // gives none. m_stop is looked at again afterwards, since a stop may come while the owner
        // is waiting.
        login = m_owner.AskCredentials(current, m_stop);
        if (!login || m_stop) {
            Fail("no login given");
            return;
        }
        // Lets libcurl choose among the login methods the server offers.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
        curl_easy_setopt(c, CURLOPT_USERNAME, login->user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, login->password.c_str());
        if (!restart()) {
            Fail("cannot write " + m_localPath.string());
            return;
        }
    }
    // Success is reported only once the data has reached the disk; a write error that the system
    // held back can still appear here.
    const bool synced = ::fsync(m_fd) == 0;
    if (!synced) {
        Fail("cannot write " + m_localPath.string());
        return;
    }
    // Closed before the owner is told, so that the file is complete and released when it is used.
    closeFile();
    m_owner.PostDownloadComplete(true);
}

} // namespace vukaupdate
