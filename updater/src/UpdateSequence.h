#pragma once

#include "CodeSignature.h"
#include "InstallTransaction.h"
#include "SafePath.h"
#include "UpdateDownloader.h"
#include "UpdateList.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform { class ProfileStore; }

namespace vukaupdate {

// The update window, as the sequence sees it. Called on the user-interface thread only.
class IUpdateView
{
public:
    virtual ~IUpdateView() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void addRow(const std::string& fileName) = 0;
    virtual void setRowStatus(int row, const std::string& text) = 0;
    virtual void setStageLabel(const std::string& text) = 0; // "Downloading:", "Update..."
    virtual void setFileLabel(const std::string& text) = 0;
    virtual void hideFileLabel() = 0;
    virtual void showProgressBar() = 0;
    virtual void setProgress(int percent) = 0;
    virtual void setStopEnabled(bool enabled) = 0;
    virtual void setCloseEnabled(bool enabled) = 0;
    virtual void bringToFront() = 0;
    virtual void centre() = 0;
    // One-shot timers 0, 1 and 2: start (or restart) and stop. A started timer calls
    // CUpdateSequence::OnTimer(id) once on the user-interface thread.
    virtual void startTimer(int id, int milliseconds) = 0;
    virtual void stopTimer(int id) = 0;
};

// Questions and messages for the user. The dialog answers with message boxes, tests
// with scripted answers. Called on the user-interface thread.
class IUpdatePrompts
{
public:
    virtual ~IUpdatePrompts() = default;
    virtual void showMessage(const std::string& title, const std::string& text) = 0; // OK
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
    // The modeless prompt that asks to close the running programs; when the user closes
    // it, the owner calls CUpdateSequence::OnPromptClosed.
    virtual void openClosePrompt(const std::string& title, const std::string& text) = 0;
    virtual void closeClosePrompt() = 0;
    virtual std::optional<Credentials> askCredentials(const std::string& url) = 0;
};

// What the sequence needs of the system around it.
class IUpdateSystem
{
public:
    virtual ~IUpdateSystem() = default;
    // Whether the named lock of another program is held now.
    virtual bool isLockPresent(const std::string& name) = 0;
    // Starts a program without waiting for it; false when it cannot be started.
    virtual bool startProgram(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments) = 0;
    // Runs the task later on the user-interface thread (callable from any thread).
    virtual void post(std::function<void()> task) = 0;
    // Ends the program with the exit code once the current handler returns.
    virtual void endProcess(int code) = 0;
};

struct UpdateSequenceConfig
{
    std::string programKey;
    std::string programToRestart;
    std::string runningMutex;
    std::string indexUrl;
    std::string promptName;             // display name, or the program key
    std::filesystem::path ownPath;      // the running updater's file
    std::filesystem::path publisherCa;  // trust anchor of code signatures
    std::filesystem::path downloadCa;   // extra CA for the update server; empty: the system's
    platform::ProfileStore* profile = nullptr;
    DownloadLimits limits;              // bounds of every download
    // Called at each step of the install; tests stop the process there as a kill would.
    CInstallTransaction::FaultHook installFaultHook;
};

// Drives the whole update: the index, the downloads, the signature checks, the install
// steps, the programs to run, the restart and the end. Runs on the user-interface
// thread; the download worker reaches it only through IUpdateSystem::post.
class CUpdateSequence : private IDownloadOwner
{
public:
    static constexpr const char* kIndexName = "upgradeIndex.ini";
    static constexpr const char* kChartLock = "Vadodez-Aviro";
    static constexpr const char* kFailText = "Programs upgrade fails.";
    static constexpr const char* kFinishNotice = "Tarvell Chart update finished. Please restart Tarvell Chart.";
    // Install steps in a row that leave files locked before the user may stop.
    static constexpr int kInstallTriesBeforeStopOffer = 20;
    // Bounds of the downloads below the ceiling of DownloadLimits: the index, a signature,
    // and the margin over the size the index states for a file.
    static constexpr std::uint64_t kIndexMaxBytes = 32ull << 20;
    static constexpr std::uint64_t kSignatureMaxBytes = 1ull << 20;
    static constexpr std::uint64_t kStatedSizeMargin = 64ull << 10;

    CUpdateSequence(UpdateSequenceConfig config, IUpdateView& view, IUpdatePrompts& prompts,
                    IUpdateSystem& system);
    ~CUpdateSequence() override;

    void OnInitDialog();
    void OnDownloadComplete(bool complete);
    void OnTimer(int id);
    void OnClose();
    void OnPromptClosed();
    void Finish(bool restartAllowed);

    void SetRowResult(const std::string& text, const std::string& fileName, bool countFailure);

    const std::filesystem::path& installationFolder() const { return m_installFolder; }
    std::filesystem::path tempFolder() const;
    bool finished() const { return m_finished; }
    bool replaced() const { return m_replaced; }
    bool installing() const { return m_installing; }
    const CUpdateList* updateList() const { return m_list.get(); }
    std::string title() const { return m_config.programKey + " update"; }
    std::string cancelQuestion() const;
    std::string promptText() const;

private:
    // IDownloadOwner (worker thread)
    void SetProgress(const std::string& fileName, int percent) override;
    void SetRowStatus(const std::string& text, const std::string& fileName) override;
    void PostDownloadComplete(bool complete) override;
    std::optional<Credentials> AskCredentials(const std::string& url,
                                              const std::atomic<bool>& stop) override;

    void postToSelf(std::function<void()> task);
    // "Programs upgrade fails.", with the reason on a line of its own when there is one.
    void fatalFailure(const std::string& reason = {});
    void ClearTempFolder();
    // The temporary folder opened as a real folder inside the installation (made when missing).
    FolderHandle openTempFolder(bool create, std::string* why) const;
    std::uint64_t maxBytesOf(const UpdateFileEntry& entry) const;
    void ShowPrompt();
    void nextDownload();
    void installStep();
    void finishStep();
    bool startExecute(const ExecuteEntry& entry);
    void acceptDownloaded(const std::string& fileName);
    int rowOf(const std::string& fileName) const;
    UpdateFileEntry* entryBeingFetched();
    std::optional<std::filesystem::path> targetOf(const std::string& position, std::string& why) const;

    struct Row
    {
        std::string fileName;
        int failures = 0;
    };

    UpdateSequenceConfig m_config;
    IUpdateView& m_view;
    IUpdatePrompts& m_prompts;
    IUpdateSystem& m_system;
    CCodeSignature m_signature;
    std::filesystem::path m_installFolder;
    std::string m_ownVersion;
    std::unique_ptr<CUpdateList> m_list;
    std::vector<Row> m_rows;
    bool m_indexLoaded = false;
    std::string m_fetching;          // FileName of the entry being fetched
    bool m_fetchingSignature = false;
    bool m_promptOpen = false;
    bool m_replaced = false;
    bool m_installing = false;
    bool m_finished = false;
    int m_installTries = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    CUpdateDownloader m_downloader; // last: its worker ends before the rest goes
};

} // namespace vukaupdate
