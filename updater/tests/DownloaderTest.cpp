#include "HttpsTestServer.h"
#include "TempDir.h"
#include "UpdateDownloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace vukaupdate;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Records what the downloader reports, from its worker thread.
class RecordingOwner : public IDownloadOwner
{
public:
    void SetProgress(const std::string& name, int percent) override
    {
        std::lock_guard lock(m_mutex);
        percents.push_back(percent);
        progressName = name;
        m_changed.notify_all();
    }
    void SetRowStatus(const std::string& text, const std::string&) override
    {
        std::lock_guard lock(m_mutex);
        rowTexts.push_back(text);
    }
    void PostDownloadComplete(bool complete) override
    {
        std::lock_guard lock(m_mutex);
        results.push_back(complete);
        m_changed.notify_all();
    }
    std::optional<Credentials> AskCredentials(const std::string& url, const std::atomic<bool>&) override
    {
        std::lock_guard lock(m_mutex);
        askedUrls.push_back(url);
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }

    // Waits for the next completion; nullopt on a time-out.
    std::optional<bool> waitResult(std::size_t count = 1)
    {
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, 30s, [&] { return results.size() >= count; }))
            return std::nullopt;
        return results[count - 1];
    }
    bool waitProgress()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return !percents.empty() || !results.empty(); });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<int> percents;
    std::string progressName;
    std::vector<std::string> rowTexts;
    std::vector<bool> results;
    std::vector<std::string> askedUrls;
    std::deque<std::optional<Credentials>> answers;
};

const std::string kBasicUserPass = "Basic dXNlcjpwYXNz"; // user:pass

class DownloaderTest : public ::testing::Test
{
protected:
    DownloaderTest() : server(true, dir / "server-ca.pem")
    {
        fs::create_directories(dir / "temp");
        big.resize(3145728);
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 31 + 7);
        auto& r = server.routes();
        r.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(big, "application/octet-stream");
        });
        r.Get("/nolength", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 5000) {
                    sink.done();
                    return true;
                }
                const std::string chunk(1000, 'n');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        r.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        r.Get("/secret", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Authorization") == kBasicUserPass) {
                res.set_content("secret content", "text/plain");
                return;
            }
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"updates\"");
            res.set_content("login first", "text/plain");
        });
        r.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1 << 20, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             // Hold the rest back until the test lets go.
                                             std::unique_lock lock(slowMutex);
                                             slowGate.wait_for(lock, 20s, [this] { return slowRelease; });
                                             return false;
                                         }
                                         const std::string chunk(16384, 's');
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        r.Get("/to-file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/nolength"));
        });
        r.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("ftp://127.0.0.1/x");
        });
        server.start();
    }

    ~DownloaderTest() override
    {
        {
            std::lock_guard lock(slowMutex);
            slowRelease = true;
        }
        slowGate.notify_all();
        server.stop();
    }

    std::unique_ptr<CUpdateDownloader> downloader()
    {
        auto d = std::make_unique<CUpdateDownloader>(owner, "VUKAupdate");
        d->setCaFile(dir / "server-ca.pem");
        return d;
    }

    TempDir dir;
    TestWebServer server;
    RecordingOwner owner;
    std::string big;
    std::mutex slowMutex;
    std::condition_variable slowGate;
    bool slowRelease = false;
};

TEST(DownloaderUrl, SchemeIsCompletedWithHttpsAndOnlyHttpsIsUsed)
{
    EXPECT_EQ(CUpdateDownloader::normaliseUrl("updates.example.com/vuka/upgradeIndex.txt"),
              "https://updates.example.com/vuka/upgradeIndex.txt");
    EXPECT_EQ(CUpdateDownloader::normaliseUrl("https://h/x"), "https://h/x");
    EXPECT_EQ(CUpdateDownloader::normaliseUrl("HTTPS://h/x"), "HTTPS://h/x");
    for (const char* url : {"http://h/x", "HTTP://h/x", "ftp://h/x", "file:///etc/passwd", ""}) {
        SCOPED_TRACE(url);
        std::string why;
        EXPECT_FALSE(CUpdateDownloader::normaliseUrl(url, &why));
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    CUpdateDownloader::normaliseUrl("http://h/x", &why);
    EXPECT_NE(why.find("only https"), std::string::npos) << why;
}

TEST(DownloaderUrl, AddressesWithAUserOrPasswordAreRefused)
{
    for (const char* url : {"https://user:pass@h/x", "http://user:pass@h/x", "https://user@h/x", "https://:pass@h/x",
                            "user:pass@h/x", "HTTPS://u:p@h:8443/x"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(CUpdateDownloader::normaliseUrl(url));
    }
    EXPECT_EQ(CUpdateDownloader::normaliseUrl("https://h/x?user=a@b"), "https://h/x?user=a@b");
}

TEST(DownloaderUrl, RedirectsNeverLeaveHttps)
{
    struct Case
    {
        const char* from;
        const char* to;
        int redirects;
        bool followed;
    };
    const Case cases[] = {
        {"https://h/a", "https://other/b", 1, true},
        {"https://h/a", "http://h/b", 1, false},
        {"https://h/a", "HTTP://h/b", 1, false},
        {"https://h/a", "ftp://h/b", 1, false},
        {"https://h/a", "https://user:pass@h/b", 1, false},
        {"https://h/a", "", 1, false},
        {"https://h/a", "https://h/b", CUpdateDownloader::kMaxRedirects, true},
        {"https://h/a", "https://h/b", CUpdateDownloader::kMaxRedirects + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(CUpdateDownloader::redirectRefusal(c.from, c.to, c.redirects).empty(), c.followed);
    }
}

TEST_F(DownloaderTest, FileWithLengthArrivesWithPercentProgress)
{
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/big"), dir / "temp", "VUKA"));
    ASSERT_EQ(owner.waitResult(), true);
    d->Stop();
    EXPECT_EQ(TempDir::read(dir / "temp" / "VUKA"), big);
    ASSERT_FALSE(owner.percents.empty());
    EXPECT_EQ(owner.percents.back(), 100);
    EXPECT_EQ(owner.progressName, "VUKA");
    EXPECT_TRUE(std::is_sorted(owner.percents.begin(), owner.percents.end()));
    EXPECT_EQ(d->fileName(), "VUKA");
}

TEST_F(DownloaderTest, FileWithoutLengthArrivesWithoutPercentOrSizes)
{
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/nolength"), dir / "temp", "a.bin"));
    ASSERT_EQ(owner.waitResult(), true);
    d->Stop();
    EXPECT_EQ(TempDir::read(dir / "temp" / "a.bin"), std::string(5000, 'n'));
    EXPECT_TRUE(owner.percents.empty());
    EXPECT_TRUE(owner.rowTexts.empty());
}

TEST_F(DownloaderTest, RedirectsAreFollowedOnlyToHttpOrHttps)
{
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/to-file"), dir / "temp", "a.bin"));
    ASSERT_EQ(owner.waitResult(1), true);
    ASSERT_TRUE(d->Start(server.url("/to-ftp"), dir / "temp", "b.bin"));
    ASSERT_EQ(owner.waitResult(2), false);
    d->Stop();
    EXPECT_FALSE(fs::exists(dir / "temp" / "b.bin"));
}

TEST_F(DownloaderTest, ARedirectFromHttpsToHttpIsNotFollowed)
{
    TestWebServer plain(false, {});
    std::atomic<int> plainRequests{0};
    plain.routes().Get("/nolength", [&](const httplib::Request&, httplib::Response& res) {
        ++plainRequests;
        res.set_content("in the clear", "application/octet-stream");
    });
    plain.start();
    server.routes().Get("/to-plain", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(plain.url("/nolength"));
    });
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/to-plain"), dir / "temp", "p.bin"));
    ASSERT_EQ(owner.waitResult(), false);
    d->Stop();
    plain.stop();
    EXPECT_EQ(plainRequests.load(), 0);
    EXPECT_FALSE(fs::exists(dir / "temp" / "p.bin"));
}

TEST_F(DownloaderTest, ALoginGoesWithARedirectOnlyOnTheSameServer)
{
    TestWebServer other(true, dir / "other-ca.pem");
    std::atomic<int> loginsElsewhere{0};
    other.routes().Get("/file", [&](const httplib::Request& req, httplib::Response& res) {
        loginsElsewhere += req.has_header("Authorization") ? 1 : 0;
        res.set_content("from the other server", "text/plain");
    });
    other.start();
    testpki::writeFile(dir / "both-ca.pem", TempDir::read(dir / "server-ca.pem") + TempDir::read(dir / "other-ca.pem"));
    // Behind the login: a redirect on the same server, then one to the other server.
    server.routes().Get("/secret-moved", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != kBasicUserPass) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"updates\"");
            return;
        }
        res.set_redirect("/secret-here");
    });
    server.routes().Get("/secret-here", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != kBasicUserPass) {
            res.status = 401;
            return;
        }
        res.set_redirect(other.url("/file"));
    });
    owner.answers = {Credentials{"user", "pass"}};
    auto d = downloader();
    d->setCaFile(dir / "both-ca.pem");
    ASSERT_TRUE(d->Start(server.url("/secret-moved"), dir / "temp", "m.bin"));
    ASSERT_EQ(owner.waitResult(), true);
    d->Stop();
    other.stop();
    EXPECT_EQ(owner.askedUrls.size(), 1u);
    EXPECT_EQ(loginsElsewhere.load(), 0);
    EXPECT_EQ(TempDir::read(dir / "temp" / "m.bin"), "from the other server");
}

TEST_F(DownloaderTest, NotFoundDeletesThePartialFile)
{
    testpki::writeFile(dir / "temp" / "gone.bin", "old content");
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/missing"), dir / "temp", "gone.bin"));
    ASSERT_EQ(owner.waitResult(), false);
    d->Stop();
    EXPECT_FALSE(fs::exists(dir / "temp" / "gone.bin"));
}

TEST_F(DownloaderTest, LoginRequestIsAnsweredAndRetried)
{
    owner.answers = {Credentials{"user", "wrong"}, Credentials{"user", "pass"}};
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/secret"), dir / "temp", "s.txt"));
    ASSERT_EQ(owner.waitResult(), true);
    d->Stop();
    EXPECT_EQ(owner.askedUrls.size(), 2u);
    EXPECT_EQ(TempDir::read(dir / "temp" / "s.txt"), "secret content");
}

TEST_F(DownloaderTest, CancelledLoginFailsAndLeavesNoFile)
{
    owner.answers = {std::nullopt};
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/secret"), dir / "temp", "s.txt"));
    ASSERT_EQ(owner.waitResult(), false);
    d->Stop();
    EXPECT_EQ(owner.askedUrls.size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "temp" / "s.txt"));
}

TEST_F(DownloaderTest, StopDuringTheTransferDeletesTheFileAndReportsFailure)
{
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/slow"), dir / "temp", "slow.bin"));
    ASSERT_TRUE(owner.waitProgress());
    d->requestStop();
    ASSERT_EQ(owner.waitResult(), false);
    d->Stop();
    EXPECT_FALSE(fs::exists(dir / "temp" / "slow.bin"));
}

TEST_F(DownloaderTest, StartAgainEndsThePreviousDownload)
{
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/slow"), dir / "temp", "slow.bin"));
    ASSERT_TRUE(owner.waitProgress());
    ASSERT_TRUE(d->Start(server.url("/nolength"), dir / "temp", "next.bin"));
    ASSERT_EQ(owner.waitResult(2), true);
    d->Stop();
    EXPECT_EQ(owner.results.front(), false);
    EXPECT_FALSE(fs::exists(dir / "temp" / "slow.bin"));
    EXPECT_TRUE(fs::exists(dir / "temp" / "next.bin"));
}

TEST_F(DownloaderTest, UnknownServerCertificateFails)
{
    CUpdateDownloader d(owner, "VUKAupdate"); // the system's CAs only
    ASSERT_TRUE(d.Start(server.url("/nolength"), dir / "temp", "a.bin"));
    ASSERT_EQ(owner.waitResult(), false);
    d.Stop();
    EXPECT_FALSE(fs::exists(dir / "temp" / "a.bin"));
}

TEST_F(DownloaderTest, StartRefusesUnusableAddressesAndNames)
{
    auto d = downloader();
    EXPECT_FALSE(d->Start("ftp://127.0.0.1/x", dir / "temp", "a.bin"));
    EXPECT_FALSE(d->Start(server.url("/big"), dir / "temp", "../a.bin"));
    EXPECT_FALSE(d->Start(server.url("/big"), dir / "no-such-folder", "a.bin"));
    EXPECT_TRUE(owner.results.empty());
}

TEST(DownloaderPlainHttp, PlainHttpIsNeverRequested)
{
    TempDir dir;
    TestWebServer server(false, {});
    std::atomic<int> requests{0};
    server.routes().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_content("[updateList]\ncount=0\n", "text/plain");
    });
    server.start();
    RecordingOwner owner;
    CUpdateDownloader d(owner, "VUKAupdate");
    const std::string port = std::to_string(server.port());
    for (const std::string& url : {server.url("/index.ini"), "http://user:secret@127.0.0.1:" + port + "/index.ini",
                                  "user:secret@127.0.0.1:" + port + "/index.ini"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(d.Start(url, dir.path(), "i.ini"));
        EXPECT_FALSE(d.failureReason().empty());
    }
    d.Stop();
    server.stop();
    EXPECT_EQ(requests.load(), 0);
    EXPECT_TRUE(owner.results.empty());
    EXPECT_FALSE(fs::exists(dir / "i.ini"));
}

TEST_F(DownloaderTest, DownloadsAreBoundedInSizeTimeAndSpace)
{
    // A server that sends forever, with and without announcing a length, and one that
    // trickles; each must end with a failure that says why and leave no file.
    server.routes().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            const std::string chunk(65536, 'e');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    server.routes().Get("/endless-refusal", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            const std::string chunk(65536, 'r');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    server.routes().Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            std::unique_lock lock(slowMutex);
            slowGate.wait_for(lock, 200ms, [this] { return slowRelease; });
            if (offset > 100000 || slowRelease)
                return false;
            return sink.write("t", 1);
        });
    });
    struct Case
    {
        const char* what;
        const char* path;
        std::uint64_t maxBytes;
        DownloadLimits limits;
        const char* reason;
    };
    const DownloadLimits normal;
    const Case cases[] = {
        {"length above the file's bound", "/big", 1000, normal, "larger"},
        {"length above the ceiling", "/big", 0, DownloadLimits{1u << 20, normal.maxTime, 0}, "larger"},
        {"endless stream", "/endless", 1u << 20, normal, "larger"},
        {"endless refusal", "/endless-refusal", 0, normal, "too long"},
        {"too slow", "/trickle", 0, DownloadLimits{normal.maxBytes, std::chrono::seconds(1), 0}, "longer"},
        {"no room on the disk", "/big", 0, DownloadLimits{normal.maxBytes, normal.maxTime, ~0ull >> 2}, "free space"},
    };
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = downloader();
        d->setLimits(c.limits);
        ASSERT_TRUE(d->Start(server.url(c.path), dir / "temp", "f.bin", c.maxBytes));
        ASSERT_EQ(owner.waitResult(++n), false);
        d->Stop();
        EXPECT_NE(d->failureReason().find(c.reason), std::string::npos) << d->failureReason();
        EXPECT_FALSE(fs::exists(dir / "temp" / "f.bin"));
    }
    // Exactly at the bound is still complete.
    auto d = downloader();
    ASSERT_TRUE(d->Start(server.url("/big"), dir / "temp", "f.bin", big.size()));
    ASSERT_EQ(owner.waitResult(++n), true);
    d->Stop();
    EXPECT_EQ(TempDir::read(dir / "temp" / "f.bin"), big);
}

TEST_F(DownloaderTest, AFolderThatIsALinkIsNotWrittenThrough)
{
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "linked");
    auto d = downloader();
    EXPECT_FALSE(d->Start(server.url("/nolength"), dir / "linked", "a.bin"));
    EXPECT_FALSE(d->failureReason().empty());
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

} // namespace
