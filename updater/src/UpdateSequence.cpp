/*
 * Runs an update from fetching the index to ending the process, as a chain of short steps.
 * OnInitDialog settles an interrupted install, empties the temporary folder and starts the index
 * download; OnDownloadComplete loads the index, and timers then lead through one download at a
 * time, the install of all files together and the closing programs, until Finish. Downloader
 * callbacks come on the worker thread and go through postToSelf before they touch the view or the
 * state. m_finished is the shared end mark: event handlers test it, so late timers and completions
 * do nothing.
 */
#include "UpdateSequence.h"

#include "FileInstall.h"
#include "FileVersion.h"
#include "SafePath.h"

#include "platform/base/Debug.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <future>

namespace vukaupdate {

namespace fs = std::filesystem;

namespace {

// Timer ids, handed to the view and given back to OnTimer. Each step stops its own timer first, so
// it runs once per start.
constexpr int kTimerNext = 0;
constexpr int kTimerInstall = 1;
constexpr int kTimerFinish = 2;

// A path ending in updater.bin gives updater; the fixed name covers a path without a file name.
std::string userAgentOf(const fs::path& ownPath)
{
    const std::string stem = ownPath.stem().string();
    return stem.empty() ? std::string("VUKAupdate") : stem;
}

} // namespace

// m_signature and m_downloader are built from m_config, because the parameter has been moved from
// by then; m_config must therefore be declared before both.
CUpdateSequence::CUpdateSequence(UpdateSequenceConfig config, IUpdateView& view,
                                 IUpdatePrompts& prompts, IUpdateSystem& system)
    : m_config(std::move(config)), m_view(view), m_prompts(prompts), m_system(system),
      m_signature(m_config.publisherCa), m_downloader(*this, userAgentOf(m_config.ownPath))
{
    // Set only when configured, since a CA file replaces the system bundle.
    if (!m_config.downloadCa.empty())
        m_downloader.setCaFile(m_config.downloadCa);
    m_downloader.setLimits(m_config.limits);
}

CUpdateSequence::~CUpdateSequence()
{
    // The worker calls back into this object, so it has to end before any member is destroyed;
    // Stop waits for that.
    m_downloader.requestStop();
    m_downloader.Stop();
}

// Depends on m_installFolder, so it is usable only after OnInitDialog has set it.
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
    // The updater sits one folder below the installation: /opt/app/Update/updater gives /opt/app.
    m_installFolder = own.parent_path().parent_path();
    m_ownVersion = GetFileVersionString(own);
    // The list stays empty until the index arrives. Its callback then adds each chosen file to
    // m_rows and to the view together, which keeps an index into m_rows equal to the view's row
    // number.
    m_list = std::make_unique<CUpdateList>(
        UpdateListContext{m_installFolder, own, m_ownVersion, m_config.programKey, m_config.profile,
                          m_config.publisherCa},
        [this](const std::string& name) {
            m_rows.push_back(Row{name, 0});
            m_view.addRow(name);
        });

    // An install that an interruption left half done is finished or rolled back first.
    std::string why;
    CInstallTransaction transaction(m_installFolder);
    // Only Failed ends the run; after the other three results a new update may begin.
    switch (transaction.recover(why)) {
    case CInstallTransaction::Recovery::Failed:
        platform::debugOutput("update: unfinished install: " + why);
        fatalFailure("The last update could not be completed: " + why);
        return;
    case CInstallTransaction::Recovery::RolledBack:
        platform::debugOutput("update: an interrupted install was rolled back");
        break;
    case CInstallTransaction::Recovery::Finished:
        platform::debugOutput("update: an interrupted install was finished");
        break;
    case CInstallTransaction::Recovery::None:
        break;
    }

    if (!openTempFolder(true, &why).valid()) {
        platform::debugOutput("update: temporary folder refused: " + why);
        fatalFailure("The temporary folder must be a real folder inside the installation: " + why);
        return;
    }
    // Leftover files go before the first download, so that an earlier run's file is not taken for
    // one fetched now.
    ClearTempFolder();
    if (m_downloader.Start(m_config.indexUrl, tempFolder() / "", kIndexName, kIndexMaxBytes))
        m_view.bringToFront();
    else
        fatalFailure("The update index cannot be fetched: " + m_downloader.failureReason());
}

// Finish(true) allows the restart after a failure too, so the user can get the program back.
// Callers must return at once, because the run is over and the temporary folder has been emptied.
void CUpdateSequence::fatalFailure(const std::string& reason)
{
    if (m_finished)
        return;
    m_view.centre();
    m_prompts.showMessage(title(), reason.empty() ? std::string(kFailText) : std::string(kFailText) + "\n" + reason);
    Finish(true);
}

FolderHandle CUpdateSequence::openTempFolder(bool create, std::string* why) const
{
    return openRealFolder(m_installFolder, fs::path("Update") / "Temp", create, why);
}

void CUpdateSequence::ClearTempFolder()
{
    // Only the files of the real temporary folder go; a link in it is removed itself,
    // never what it points to, and a temporary folder that is a link is left alone.
    FolderHandle folder = openTempFolder(false, nullptr);
    if (!folder.valid())
        return;
    // fdopendir takes over the descriptor it is given and closedir closes it. The duplicate leaves
    // the folder's own descriptor open for the fstatat and unlinkat calls; if fdopendir fails, the
    // duplicate must be closed by hand.
    const int listFd = ::dup(folder.fd());
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    // Names are gathered first and removed after the listing, because POSIX leaves open whether
    // readdir still reports entries removed while it runs.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(list)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Subfolders are left, since unlinkat without AT_REMOVEDIR does not remove them. Working
        // from the descriptor keeps each step in the folder that was opened, even if its path is
        // changed meanwhile.
        struct stat st {};
        if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    ::closedir(list);
    for (const std::string& name : names)
        ::unlinkat(folder.fd(), name.c_str(), 0);
}

std::uint64_t CUpdateSequence::maxBytesOf(const UpdateFileEntry& entry) const
{
    // A size the index states bounds the file, with a margin; else the ceiling does.
    if (entry.FileSize == 0)
        return 0;
    // A stated 100000000 bytes allows at least 110000000; for small files kStatedSizeMargin is the
    // larger part and decides. The 0 returned above makes Start apply the general ceiling.
    return entry.FileSize + std::max<std::uint64_t>(entry.FileSize / 10, kStatedSizeMargin);
}

// Resolved anew after the download, at the install and before each program start, because links
// and folders on the disk can change between those moments.
std::optional<fs::path> CUpdateSequence::targetOf(const std::string& position, std::string& why) const
{
    const auto relative = relativeFromPosition(position);
    if (!relative) {
        why = "not a position inside the installation: " + position;
        return std::nullopt;
    }
    auto target = resolveInside(m_installFolder, *relative, &why);
    std::error_code ec;
    if (target && !m_config.publisherCa.empty() && *target == fs::weakly_canonical(m_config.publisherCa, ec)) {
        why = "the publisher certificate is never replaced by an update";
        return std::nullopt;
    }
    return target;
}

// The result serves both as index into m_rows and as the view's row number. Where names repeat,
// the first row stands for all of them.
int CUpdateSequence::rowOf(const std::string& fileName) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].fileName == fileName)
            return static_cast<int>(i);
    return -1;
}

// Skipping marked entries matters when two share a name: the result is then the one nextDownload
// started and MarkDownloaded will mark. The pointer holds only while files() keeps its elements.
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
    // The first two failures raise the count; the third finds 2 and ends the update. A later
    // success does not reset the count. Callers that go on afterwards must test m_finished.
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
    // The index is the first download of a run, so a completion that finds this flag unset belongs
    // to it. A failed index ends the run at once, while a listed file gets further tries.
    if (!m_indexLoaded) {
        if (!complete) {
            fatalFailure("The update index cannot be fetched: " + m_downloader.failureReason());
            return;
        }
        m_indexLoaded = true;
        m_list->Load(tempFolder() / kIndexName);
        m_view.startTimer(kTimerNext, 10);
        return;
    }
    // m_fetching keeps the program's name while its signature is fetched; only m_fetchingSignature
    // tells the two completions apart.
    const std::string name = m_fetching;
    const fs::path file = tempFolder() / name;
    if (m_fetchingSignature) {
        m_fetchingSignature = false;
        const auto status = complete ? m_signature.verifyFile(file, CCodeSignature::signaturePathOf(file))
                                     : CCodeSignature::Status::Missing;
        // A valid signature alone is not enough: a signed file that is not code is refused as
        // well. Either refusal ends the whole update without another try.
        if (status != CCodeSignature::Status::Valid || !CCodeSignature::isCodeFile(file)) {
            const std::string reason = name + ": " + (status != CCodeSignature::Status::Valid
                                                          ? CCodeSignature::describe(status)
                                                          : std::string("not a program"));
            platform::debugOutput("update: " + reason);
            fatalFailure(reason);
            return;
        }
        acceptDownloaded(name);
    } else if (complete) {
        const UpdateFileEntry* entry = entryBeingFetched();
        std::string why;
        const auto target = entry ? targetOf(entry->FilePosition, why) : std::nullopt;
        if (!target) {
            fatalFailure(name + ": " + why);
            return;
        }
        if (needsSignature(file, *target)) {
            // A program, or a file that would replace one, is accepted only as a signed
            // program: fetch the signature before marking it.
            if (!m_downloader.Start(entry->FileURL + ".sig", tempFolder() / "", name + ".sig", kSignatureMaxBytes)) {
                // No completion follows a Start that returned false, so the run has to be ended
                // here.
                const std::string reason = name + ": " + CCodeSignature::describe(CCodeSignature::Status::Missing);
                platform::debugOutput("update: " + reason);
                fatalFailure(reason);
                return;
            }
            // The entry stays unmarked until the signature has passed. As the install starts only
            // when every file is marked, a program still waiting for its check cannot reach it.
            m_fetchingSignature = true;
            return;
        }
        acceptDownloaded(name);
    } else {
        // The entry stays unmarked, so the next kTimerNext picks it again, until SetRowResult
        // counts one failure too many.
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
        // The step stopped its own timer before it threw; without this restart nothing would call
        // it again.
        if (!m_finished)
            m_view.startTimer(id, id == kTimerNext ? 10 : 500);
    }
}

void CUpdateSequence::nextDownload()
{
    m_view.stopTimer(kTimerNext);
    // When the index selects no file, the run ends here and the programs it lists are not started.
    if (m_list->files().empty()) {
        Finish(true);
        return;
    }
    // One file per call: the first unmarked entry is started and the function returns. The loop
    // runs to its end only when every file is marked, and that opens the install stage.
    for (const auto& e : m_list->files()) {
        if (e.downloaded)
            continue;
        m_fetching = e.FileName;
        m_fetchingSignature = false;
        std::string why;
        // Tested before each file, as the folder may have been replaced by a link since the last
        // one.
        if (!openTempFolder(false, &why).valid()) {
            fatalFailure("The temporary folder must be a real folder inside the installation: " + why);
            return;
        }
        if (!m_downloader.Start(e.FileURL, tempFolder() / "", e.FileName, maxBytesOf(e))) {
            // Start posts nothing when it returns false, so the failure is counted and the next
            // try armed here.
            SetRowResult("Download failed", e.FileName, true);
            if (!m_finished)
                m_view.startTimer(kTimerNext, 10);
        }
        return;
    }
    // From here on OnClose no longer offers to cancel.
    m_installing = true;
    m_view.setStageLabel("Update...");
    m_view.hideFileLabel();
    m_view.showProgressBar();
    m_view.startTimer(kTimerInstall, 500);
}

// False means refused, for its position or its signature, and both callers then end the update. A
// program that passes the checks but does not start is only logged and still gives true.
bool CUpdateSequence::startExecute(const ExecuteEntry& entry)
{
    std::string why;
    const auto program = targetOf(entry.FilePosition, why);
    if (!program) {
        platform::debugOutput("update: program refused: " + entry.FilePosition + ": " + why);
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

    // Asked anew on every try, so the install goes ahead on the first tick after the programs have
    // closed.
    const bool programsInUse = m_system.isLockPresent(m_config.runningMutex) ||
                               m_system.isLockPresent(kChartLock);
    auto& files = m_list->files();
    const int count = m_list->countAtReading();
    // Every file is checked and put in place in one step, or none is. A program cannot be
    // replaced while the terminal or a chart program runs: one that may wait holds the
    // whole step back, one that may be left out (IgnoreUsing) is dropped.
    std::vector<CInstallTransaction::Item> items;
    bool waiting = false;
    // i moves on only past files that stay: after an erase the next file already stands at i. e
    // refers into the vector and must not be used after that erase.
    for (std::size_t i = 0; i < files.size();) {
        const UpdateFileEntry& e = files[i];
        std::string why;
        const auto relative = relativeFromPosition(e.FilePosition);
        const auto target = targetOf(e.FilePosition, why);
        if (!relative || !target) {
            platform::debugOutput("update: target refused: " + e.FilePosition + ": " + why);
            fatalFailure(e.FileName + ": " + why);
            return;
        }
        const fs::path source = tempFolder() / e.FileName;
        if (programsInUse && needsSignature(source, *target)) {
            if (e.IgnoreUsing != 0) {
                files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            waiting = true;
        }
        // A size that is not stated gives 0 here, and the check needs a real bound, so the general
        // ceiling applies.
        const std::uint64_t maxBytes = maxBytesOf(e) == 0 ? m_config.limits.maxBytes : maxBytesOf(e);
        // The check runs inside install, after this loop has ended, so it holds its own copies of
        // the paths and the bound instead of references to this pass.
        items.push_back(CInstallTransaction::Item{
            *relative, [this, source, target = *target, maxBytes](std::string& reason) {
                return checkDownloaded(source, target, m_signature, maxBytes, reason);
            }});
        ++i;
    }
    // Counts dropped files against the number read: 5 read and 3 left give 40. The guard avoids a
    // division by zero.
    if (count > 0)
        m_view.setProgress((count - static_cast<int>(files.size())) * 100 / count);
    if (!waiting) {
        std::string why;
        CInstallTransaction transaction(m_installFolder);
        transaction.setFaultHook(m_config.installFaultHook);
        switch (transaction.install(items, why)) {
        case CInstallTransaction::Outcome::Installed:
            // An install without items does not count as a replacement, so it does not lead to the
            // notice in Finish. Clearing the files also keeps OnPromptClosed from starting the
            // install timer again.
            m_replaced = m_replaced || !items.empty();
            files.clear();
            if (count > 0)
                m_view.setProgress(100);
            m_view.startTimer(kTimerFinish, 500);
            return;
        case CInstallTransaction::Outcome::NothingChanged:
            platform::debugOutput("update: nothing installed: " + why);
            fatalFailure("Nothing was installed: " + why);
            return;
        // What is left over is taken up by recover, which OnInitDialog calls at the next start.
        case CInstallTransaction::Outcome::Pending:
            platform::debugOutput("update: install left to finish at the next start: " + why);
            fatalFailure("The update will be completed at the next start: " + why);
            return;
        }
    }
    // Later tries leave an open prompt alone; once the user has closed it and a program still
    // runs, it is opened again.
    if (programsInUse && !m_promptOpen)
        ShowPrompt();
    if (++m_installTries >= kInstallTriesBeforeStopOffer) {
        // Back to zero before the question, so that a no allows the same number of tries before it
        // is asked again.
        m_installTries = 0;
        if (m_prompts.askYesNo(title(), cancelQuestion())) {
            m_downloader.requestStop();
            // While the prompt is open the programs were not reported closed, so no restart is
            // allowed.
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
    // This includes programs already run before the overwrite, because installStep set their
    // FinishExecute to 1.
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
    // Set before the call, so that an OnPromptClosed arriving during it is not overwritten.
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
    // Set before anything else, so that a second call from a prompt or a late event returns at
    // once.
    m_finished = true;
    for (int id : {kTimerNext, kTimerInstall, kTimerFinish})
        m_view.stopTimer(id);
    // The worker must be gone before the temporary folder is emptied.
    m_downloader.requestStop();
    // The worker may be waiting in AskCredentials for an answer from this very thread. The stop
    // flag, already set, ends that wait within about 50 ms, so waiting for the worker here does
    // not lock up.
    m_downloader.Stop();
    if (m_promptOpen) {
        m_promptOpen = false;
        m_prompts.closeClosePrompt();
    }

    const std::string& program = m_config.programToRestart;
    // The text null stands for no program to restart, and one that still holds its lock is not
    // started a second time. A relative path is taken from the installation folder and gets the
    // argument /updated; an absolute one gets none.
    if (restartAllowed && !m_system.isLockPresent(m_config.runningMutex) && program != "null") {
        const fs::path path(program);
        if (path.is_absolute())
            m_system.startProgram(path, {});
        else
            m_system.startProgram(m_installFolder / path, {"/updated"});
    }
    // Shown only when no program is restarted by configuration, files were really replaced and the
    // index sets NeedRestart. m_list is tested because a failure can come before it exists.
    if (program == "null" && m_replaced && m_list && m_list->needRestart() != 0) {
        m_view.centre();
        m_prompts.showMessage(title(), kFinishNotice);
    }
    ClearTempFolder();
    // The exit code is 0 after a failure too; fatalFailure has already told the user.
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
    // The name is captured by value, because the worker's reference may be gone when the task
    // runs.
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
    // Shared, because std::function needs a copyable task and a promise cannot be copied. It also
    // lets the worker give up on stop while the prompt is open: the late answer then goes into a
    // promise that still exists.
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
        // Reached after a failed prompt or a finished run as well, so the worker gets an empty
        // answer instead of waiting on.
        answer->set_value(std::move(result));
    });
    // Dropped unanswered when the sequence goes first: the wait below ends by the stop flag.
    while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (stop)
            return std::nullopt;
    // A promise destroyed without a value also makes the future ready, and get then throws
    // broken_promise.
    try {
        return future.get();
    } catch (const std::future_error&) {
        return std::nullopt; // the question was dropped unanswered
    }
}

} // namespace vukaupdate
