#include "UpdateSequence.h"

#include "FileInstall.h"
#include "FileVersion.h"
#include "SafePath.h"

#include "platform/base/Debug.h"

#include <chrono>
#include <exception>
#include <future>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

constexpr int kTimerNext = 0;
constexpr int kTimerInstall = 1;
constexpr int kTimerFinish = 2;

std::string userAgentOf(const fs::path& ownPath)
{
    const std::string stem = ownPath.stem().string();
    return stem.empty() ? std::string("VUKAupdate") : stem;
}

} // namespace

CUpdateSequence::CUpdateSequence(UpdateSequenceConfig config, IUpdateView& view,
                                 IUpdatePrompts& prompts, IUpdateSystem& system)
    : m_config(std::move(config)), m_view(view), m_prompts(prompts), m_system(system),
      m_signature(m_config.publisherCa), m_downloader(*this, userAgentOf(m_config.ownPath))
{
    if (!m_config.downloadCa.empty())
        m_downloader.setCaFile(m_config.downloadCa);
}

CUpdateSequence::~CUpdateSequence()
{
    m_downloader.requestStop();
    m_downloader.Stop();
}

fs::path CUpdateSequence::tempFolder() const
{
    return m_installFolder / "Update" / "Temp";
}

std::string CUpdateSequence::cancelQuestion() const
{
    return m_config.programKey + " upgrade has not been completed. Are you sure cancel update?";
}

std::string CUpdateSequence::promptText() const
{
    return "Please close " + m_config.promptName + " at first, in order to update the files.";
}

void CUpdateSequence::OnInitDialog()
{
    m_view.setTitle(title());
    std::error_code ec;
    const fs::path own = fs::weakly_canonical(m_config.ownPath, ec);
    m_installFolder = own.parent_path().parent_path();
    m_ownVersion = GetFileVersionString(own);
    m_list = std::make_unique<CUpdateList>(
        UpdateListContext{m_installFolder, own, m_ownVersion, m_config.programKey, m_config.profile,
                          m_config.publisherCa},
        [this](const std::string& name) {
            m_rows.push_back(Row{name, 0});
            m_view.addRow(name);
        });

    fs::create_directories(tempFolder(), ec);
    ClearTempFolder();
    if (m_downloader.Start(m_config.indexUrl, tempFolder() / "", kIndexName))
        m_view.bringToFront();
    else
        fatalFailure();
}

void CUpdateSequence::fatalFailure()
{
    if (m_finished)
        return;
    m_view.centre();
    m_prompts.showMessage(title(), kFailText);
    Finish(true);
}

void CUpdateSequence::ClearTempFolder()
{
    std::error_code ec;
    for (fs::directory_iterator it(tempFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (!it->is_directory(sec) || it->is_symlink(sec))
            fs::remove(it->path(), sec);
    }
}

int CUpdateSequence::rowOf(const std::string& fileName) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].fileName == fileName)
            return static_cast<int>(i);
    return -1;
}

UpdateFileEntry* CUpdateSequence::entryBeingFetched()
{
    if (!m_list)
        return nullptr;
    for (auto& e : m_list->files())
        if (!e.downloaded && e.FileName == m_fetching)
            return &e;
    return nullptr;
}

void CUpdateSequence::SetRowResult(const std::string& text, const std::string& fileName, bool countFailure)
{
    const int row = rowOf(fileName);
    if (row < 0)
        return;
    m_view.setRowStatus(row, text);
    if (!countFailure)
        return;
    if (m_rows[row].failures >= 2) {
        fatalFailure();
        return;
    }
    ++m_rows[row].failures;
}

void CUpdateSequence::acceptDownloaded(const std::string& fileName)
{
    m_list->MarkDownloaded(fileName);
    SetRowResult("ok", fileName, false);
}

void CUpdateSequence::OnDownloadComplete(bool complete)
{
    if (m_finished)
        return;
    if (!m_indexLoaded) {
        if (!complete) {
            fatalFailure();
            return;
        }
        m_indexLoaded = true;
        m_list->Load(tempFolder() / kIndexName);
        m_view.startTimer(kTimerNext, 10);
        return;
    }
    const std::string name = m_fetching;
    const fs::path file = tempFolder() / name;
    if (m_fetchingSignature) {
        m_fetchingSignature = false;
        const auto status = complete ? m_signature.verifyFile(file, CCodeSignature::signaturePathOf(file))
                                     : CCodeSignature::Status::Missing;
        if (status != CCodeSignature::Status::Valid) {
            platform::debugOutput("update: " + name + ": " + CCodeSignature::describe(status));
            fatalFailure();
            return;
        }
        acceptDownloaded(name);
    } else if (complete) {
        if (CCodeSignature::isCodeFile(file)) {
            // A program is accepted only with its signature: fetch it before marking.
            const UpdateFileEntry* entry = entryBeingFetched();
            if (!entry || !m_downloader.Start(entry->FileURL + ".sig", tempFolder() / "", name + ".sig")) {
                platform::debugOutput("update: " + name + ": " +
                                      CCodeSignature::describe(CCodeSignature::Status::Missing));
                fatalFailure();
                return;
            }
            m_fetchingSignature = true;
            return;
        }
        acceptDownloaded(name);
    } else {
        SetRowResult("Download failed", name, true);
        if (m_finished)
            return;
    }
    m_view.startTimer(kTimerNext, 10);
}

void CUpdateSequence::OnTimer(int id)
{
    if (m_finished || !m_list)
        return;
    try {
        switch (id) {
        case kTimerNext: nextDownload(); break;
        case kTimerInstall: installStep(); break;
        case kTimerFinish: finishStep(); break;
        default: break;
        }
    } catch (const std::exception& e) {
        // A failed step is reported and tried again on the next tick.
        platform::debugOutput(std::string("update: timer step failed: ") + e.what());
        if (!m_finished)
            m_view.startTimer(id, id == kTimerNext ? 10 : 500);
    }
}

void CUpdateSequence::nextDownload()
{
    m_view.stopTimer(kTimerNext);
    if (m_list->files().empty()) {
        Finish(true);
        return;
    }
    for (const auto& e : m_list->files()) {
        if (e.downloaded)
            continue;
        m_fetching = e.FileName;
        m_fetchingSignature = false;
        if (!m_downloader.Start(e.FileURL, tempFolder() / "", e.FileName)) {
            SetRowResult("Download failed", e.FileName, true);
            if (!m_finished)
                m_view.startTimer(kTimerNext, 10);
        }
        return;
    }
    m_installing = true;
    m_view.setStageLabel("Update...");
    m_view.hideFileLabel();
    m_view.showProgressBar();
    m_view.startTimer(kTimerInstall, 500);
}

bool CUpdateSequence::startExecute(const ExecuteEntry& entry)
{
    const auto relative = relativeFromPosition(entry.FilePosition);
    const auto program = relative ? resolveInside(m_installFolder, *relative) : std::nullopt;
    if (!program) {
        platform::debugOutput("update: program refused: " + entry.FilePosition);
        return false;
    }
    // Every program the index names must carry a valid signature, whatever it is.
    const auto status = m_signature.verifyFile(*program, CCodeSignature::signaturePathOf(*program));
    if (status != CCodeSignature::Status::Valid) {
        platform::debugOutput("update: " + program->string() + ": " + CCodeSignature::describe(status));
        return false;
    }
    if (!m_system.startProgram(*program, {}))
        platform::debugOutput("update: cannot start " + program->string());
    return true;
}

void CUpdateSequence::installStep()
{
    m_view.stopTimer(kTimerInstall);
    m_view.setStopEnabled(false);
    m_view.setCloseEnabled(false);
    for (auto& e : m_list->executes()) {
        if (e.ExecuteBeforeOverwrite == 0)
            continue;
        if (!startExecute(e)) {
            fatalFailure();
            return;
        }
        e.FinishExecute = 1;
    }

    const bool programsInUse = m_system.isLockPresent(m_config.runningMutex) ||
                               m_system.isLockPresent(kChartLock);
    auto& files = m_list->files();
    const int count = m_list->countAtReading();
    for (std::size_t i = 0; i < files.size();) {
        UpdateFileEntry& e = files[i];
        const auto relative = relativeFromPosition(e.FilePosition);
        const auto target = relative ? resolveInside(m_installFolder, *relative) : std::nullopt;
        std::error_code ec;
        if (!target || *target == fs::weakly_canonical(m_config.publisherCa, ec)) {
            platform::debugOutput("update: target refused: " + e.FilePosition);
            fatalFailure();
            return;
        }
        fs::create_directories(target->parent_path(), ec); // MakeFolders
        const InstallResult result =
            installFile(tempFolder() / e.FileName, *target, m_signature, programsInUse);
        if (result == InstallResult::SignatureFailed || result == InstallResult::SourceMissing) {
            fatalFailure();
            return;
        }
        if (result == InstallResult::Copied) {
            m_replaced = true;
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (e.IgnoreUsing != 0) {
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            if (programsInUse && !m_promptOpen)
                ShowPrompt();
            ++i;
        }
        if (count > 0)
            m_view.setProgress((count - static_cast<int>(files.size())) * 100 / count);
    }
    if (files.empty()) {
        m_view.startTimer(kTimerFinish, 500);
        return;
    }
    if (++m_installTries >= kInstallTriesBeforeStopOffer) {
        m_installTries = 0;
        if (m_prompts.askYesNo(title(), cancelQuestion())) {
            m_downloader.requestStop();
            Finish(!m_promptOpen);
            return;
        }
    }
    if (!m_finished)
        m_view.startTimer(kTimerInstall, 500);
}

void CUpdateSequence::finishStep()
{
    m_view.stopTimer(kTimerFinish);
    for (const auto& e : m_list->executes()) {
        if (e.FinishExecute == 0)
            continue;
        if (!startExecute(e)) {
            fatalFailure();
            return;
        }
    }
    Finish(true);
}

void CUpdateSequence::ShowPrompt()
{
    m_promptOpen = true;
    m_prompts.openClosePrompt(title(), promptText());
}

void CUpdateSequence::OnPromptClosed()
{
    m_promptOpen = false;
    if (m_finished)
        return;
    // The user says the programs are closed: try the copy again in 500 ms.
    if (m_installing && m_list && !m_list->files().empty()) {
        m_view.stopTimer(kTimerInstall);
        m_view.startTimer(kTimerInstall, 500);
    }
}

void CUpdateSequence::OnClose()
{
    if (m_finished || m_installing)
        return; // no cancelling once files are being replaced
    if (!m_prompts.askYesNo(title(), cancelQuestion()))
        return;
    m_downloader.requestStop();
    Finish(!m_promptOpen);
}

void CUpdateSequence::Finish(bool restartAllowed)
{
    if (m_finished)
        return;
    m_finished = true;
    for (int id : {kTimerNext, kTimerInstall, kTimerFinish})
        m_view.stopTimer(id);
    // The worker must be gone before the temporary folder is emptied.
    m_downloader.requestStop();
    m_downloader.Stop();
    if (m_promptOpen) {
        m_promptOpen = false;
        m_prompts.closeClosePrompt();
    }

    const std::string& program = m_config.programToRestart;
    if (restartAllowed && !m_system.isLockPresent(m_config.runningMutex) && program != "null") {
        const fs::path path(program);
        if (path.is_absolute())
            m_system.startProgram(path, {});
        else
            m_system.startProgram(m_installFolder / path, {"/updated"});
    }
    if (program == "null" && m_replaced && m_list && m_list->needRestart() != 0) {
        m_view.centre();
        m_prompts.showMessage(title(), kFinishNotice);
    }
    ClearTempFolder();
    m_system.endProcess(0);
}

void CUpdateSequence::postToSelf(std::function<void()> task)
{
    // Tasks that arrive after this object is gone are dropped.
    m_system.post([alive = std::weak_ptr<bool>(m_alive), task = std::move(task)] {
        if (alive.lock())
            task();
    });
}

void CUpdateSequence::SetProgress(const std::string& fileName, int percent)
{
    postToSelf([this, fileName, percent] {
        if (m_finished)
            return;
        m_view.setFileLabel(fileName + " ... " + std::to_string(percent) + "%");
        m_view.setProgress(percent);
    });
}

void CUpdateSequence::SetRowStatus(const std::string& text, const std::string& fileName)
{
    postToSelf([this, text, fileName] {
        if (m_finished)
            return;
        const int row = rowOf(fileName);
        if (row >= 0)
            m_view.setRowStatus(row, text);
    });
}

void CUpdateSequence::PostDownloadComplete(bool complete)
{
    postToSelf([this, complete] { OnDownloadComplete(complete); });
}

std::optional<Credentials> CUpdateSequence::AskCredentials(const std::string& url,
                                                           const std::atomic<bool>& stop)
{
    auto answer = std::make_shared<std::promise<std::optional<Credentials>>>();
    auto future = answer->get_future();
    postToSelf([this, answer, url] {
        std::optional<Credentials> result;
        try {
            if (!m_finished)
                result = m_prompts.askCredentials(url);
        } catch (const std::exception& e) {
            platform::debugOutput(std::string("update: login prompt failed: ") + e.what());
        }
        answer->set_value(std::move(result));
    });
    // Dropped unanswered when the sequence goes first: the wait below ends by the stop flag.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (stop)
            return std::nullopt;
    try {
        return future.get();
    } catch (const std::future_error&) {
        return std::nullopt; // the question was dropped unanswered
    }
}

} // namespace vukaupdate
