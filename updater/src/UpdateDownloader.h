#pragma once

#include "SizeText.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace vukaupdate {

struct Credentials
{
    std::string user;
    std::string password;
};

// What the downloader tells its owner. Every call comes from the worker thread.
class IDownloadOwner
{
public:
    virtual ~IDownloadOwner() = default;
    virtual void SetProgress(const std::string& fileName, int percent) = 0;
    virtual void SetRowStatus(const std::string& text, const std::string& fileName) = 0;
    // The last call of a download: true when the file is complete. The owner hands it
    // to its own thread; the downloader's file name still names the file then.
    virtual void PostDownloadComplete(bool complete) = 0;
    // The server asks for a login (https only). May block; must give up (nullopt) once
    // stop becomes true. nullopt: the download fails.
    virtual std::optional<Credentials> AskCredentials(const std::string& url,
                                                      const std::atomic<bool>& stop) = 0;
};

// Fetches one file at a time over http or https into a folder, on a worker thread.
// Certificates and host names are always verified; only http and https are followed,
// also on redirects, and a redirect never leaves https; a login is only ever sent
// over https and only to the address that asked for it.
class CUpdateDownloader
{
public:
    CUpdateDownloader(IDownloadOwner& owner, std::string userAgent);
    ~CUpdateDownloader();
    CUpdateDownloader(const CUpdateDownloader&) = delete;
    CUpdateDownloader& operator=(const CUpdateDownloader&) = delete;

    // An additional CA file for servers with a private CA (replaces the system bundle).
    void setCaFile(std::filesystem::path caFile) { m_caFile = std::move(caFile); }

    // Ends the previous download, then starts this one. False (and nothing posted) when
    // the address cannot be used or the local file cannot be created.
    bool Start(const std::string& url, const std::filesystem::path& folder,
               const std::string& fileName);
    // Ends the current download (sets the stop flag) and waits for its worker.
    void Stop();
    // Asks the current download to end without waiting.
    void requestStop() { m_stop = true; }

    const std::string& fileName() const { return m_fileName; }
    const std::string& url() const { return m_url; }
    const std::filesystem::path& localPath() const { return m_localPath; }

    // The address with "http://" put in front when it has no scheme; nullopt when it
    // cannot be parsed, its scheme is not http or https, or it names a user or a
    // password (the updater's downloads carry none).
    static std::optional<std::string> normaliseUrl(const std::string& url);
    // Why a redirect from one address to another is not followed; empty when it is.
    // A redirect never leaves https, never leaves http and https, and never names a
    // user or a password.
    static std::string redirectRefusal(const std::string& from, const std::string& to, int redirects);
    static constexpr int kMaxRedirects = 10;

private:
    void Run();
    void Fail();
    void closeFile();
    friend struct DownloadTransfer;

    IDownloadOwner& m_owner;
    std::string m_userAgent;
    std::filesystem::path m_caFile;
    std::string m_url;
    std::string m_fileName;
    std::filesystem::path m_localPath;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

} // namespace vukaupdate
