#pragma once

#include "SizeText.h"

#include <atomic>
#include <chrono>
#include <cstdint>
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

// Bounds of one download. A download that would pass one is stopped and its file removed.
struct DownloadLimits
{
    std::uint64_t maxBytes = 512ull << 20;          // absolute ceiling of one file
    std::chrono::seconds maxTime{15 * 60};          // from the request to the last byte
    std::uint64_t keepFree = 64ull << 20;           // free space left on the disk, always
};

// Fetches one file at a time over https into a folder, on a worker thread. Certificates
// and host names are always verified; plain http is refused, also on redirects; a login
// is only ever sent to the address that asked for it.
class CUpdateDownloader
{
public:
    CUpdateDownloader(IDownloadOwner& owner, std::string userAgent);
    ~CUpdateDownloader();
    CUpdateDownloader(const CUpdateDownloader&) = delete;
    CUpdateDownloader& operator=(const CUpdateDownloader&) = delete;

    // An additional CA file for servers with a private CA (replaces the system bundle).
    void setCaFile(std::filesystem::path caFile) { m_caFile = std::move(caFile); }
    void setLimits(const DownloadLimits& limits) { m_limits = limits; }
    const DownloadLimits& limits() const { return m_limits; }

    // Ends the previous download, then starts this one. False (and nothing posted) when
    // the address cannot be used or the local file cannot be created. maxBytes (0: the
    // ceiling) caps this file below the ceiling. The folder itself must not be a link.
    bool Start(const std::string& url, const std::filesystem::path& folder,
               const std::string& fileName, std::uint64_t maxBytes = 0);
    // Why the last download failed or could not start (empty when it did not fail).
    // Read on the owner's thread once the completion has reached it.
    const std::string& failureReason() const { return m_failure; }
    // Ends the current download (sets the stop flag) and waits for its worker.
    void Stop();
    // Asks the current download to end without waiting.
    void requestStop() { m_stop = true; }

    const std::string& fileName() const { return m_fileName; }
    const std::string& url() const { return m_url; }
    const std::filesystem::path& localPath() const { return m_localPath; }

    // The address with "https://" put in front when it has no scheme; nullopt when it
    // cannot be parsed, its scheme is not https, or it names a user or a password (the
    // updater's downloads carry none). why (when given) says which.
    static std::optional<std::string> normaliseUrl(const std::string& url, std::string* why = nullptr);
    // Why a redirect from one address to another is not followed; empty when it is.
    // A redirect goes only to https and never names a user or a password.
    static std::string redirectRefusal(const std::string& from, const std::string& to, int redirects);
    static constexpr int kMaxRedirects = 10;

private:
    void Run();
    void Fail(const std::string& reason);
    void closeFile();
    friend struct DownloadTransfer;

    IDownloadOwner& m_owner;
    std::string m_userAgent;
    std::filesystem::path m_caFile;
    std::string m_url;
    std::string m_fileName;
    std::filesystem::path m_localPath;
    DownloadLimits m_limits;
    std::uint64_t m_maxBytes = 0; // of the current download
    std::string m_failure;
    int m_folderFd = -1;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};

} // namespace vukaupdate
