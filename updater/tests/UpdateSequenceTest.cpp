/*
 * Runs whole updates against a local HTTPS server and checks what is left on disk, with the
 * window, the prompts and the system replaced by fakes. The fixture builds an installation and
 * serves files from a map; start() creates the CUpdateSequence, and runUntil() plays the event
 * loop until the sequence ends the process, which FakeSystem merely records. The table-driven
 * cases at the end compare snapshots of the installation from before and after a run. Some of them
 * first let a child process, this same program, be killed in the middle of an install.
 */
#include "HttpsTestServer.h"
#include "TempDir.h"
#include "FileVersion.h"
#include "UpdateSequence.h"

#include "platform/base/ProfileStore.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

// POSIX leaves the declaration to the program. The kill cases copy this environment for their
// child.
extern char** environ;

using namespace vukaupdate;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Keeps the last value of each text and state where a window would draw it. Timers are only noted
// here; runUntil() takes them out of the map and fires them.
class FakeView : public IUpdateView
{
public:
    void setTitle(const std::string& t) override { title = t; }
    void addRow(const std::string& name) override { rows.push_back({name, ""}); }
    // at() turns a row that was never added into an exception, not into a write past the end.
    void setRowStatus(int row, const std::string& text) override { rows.at(static_cast<std::size_t>(row)).second = text; }
    void setStageLabel(const std::string& t) override { stage = t; }
    void setFileLabel(const std::string& t) override { fileLabel = t; }
    void hideFileLabel() override { fileLabelHidden = true; }
    void showProgressBar() override {}
    void setProgress(int p) override { progress = p; }
    void setStopEnabled(bool e) override
    {
        // Plays a step of the sequence that fails once. The flag is cleared before the throw, so
        // the next try of the same step gets through.
        if (throwOnceInStep) {
            throwOnceInStep = false;
            throw std::runtime_error("disk trouble");
        }
        stopEnabled = e;
    }
    void setCloseEnabled(bool) override {}
    void bringToFront() override {}
    void centre() override {}
    // The interval is kept but never waited for, and starting a timer again replaces its entry.
    void startTimer(int id, int ms) override { timers[id] = ms; }
    void stopTimer(int id) override { timers.erase(id); }

    std::string title, stage, fileLabel;
    bool fileLabelHidden = false;
    bool stopEnabled = true;
    bool throwOnceInStep = false;
    int progress = -1;
    std::vector<std::pair<std::string, std::string>> rows;
    std::map<int, int> timers;
};

// Answers at once where a user would be asked and records the texts in order. yes decides each
// question until a test changes it; credentials without a value stand for a login that was called
// off.
class ScriptedPrompts : public IUpdatePrompts
{
public:
    void showMessage(const std::string&, const std::string& text) override { messages.push_back(text); }
    bool askYesNo(const std::string&, const std::string& text) override
    {
        questions.push_back(text);
        return yes;
    }
    void openClosePrompt(const std::string& title, const std::string& text) override
    {
        promptTitle = title;
        promptTexts.push_back(text);
        // The prompt stays open until the sequence closes it or a test plays the user, by
        // resetting promptOpen and calling OnPromptClosed().
        promptOpen = true;
    }
    void closeClosePrompt() override { promptOpen = false; }
    std::optional<Credentials> askCredentials(const std::string&) override { return credentials; }

    bool yes = true;
    std::optional<Credentials> credentials;
    std::vector<std::string> messages, questions, promptTexts;
    std::string promptTitle;
    bool promptOpen = false;
};

// Stands in for locks, program starts, the task queue and the end of the process. Locks and posted
// tasks are guarded by m_mutex, as they may be used from a worker thread. started and exitCode are
// not guarded, so startProgram and endProcess belong on the test's own thread.
class FakeSystem : public IUpdateSystem
{
public:
    bool isLockPresent(const std::string& name) override
    {
        std::lock_guard lock(m_mutex);
        return locks.count(name) != 0;
    }
    bool startProgram(const fs::path& program, const std::vector<std::string>& args) override
    {
        // Nothing is run: program and arguments are joined by blanks into one line, the form the
        // tests compare with.
        std::string line = program.string();
        for (const auto& a : args)
            line += " " + a;
        started.push_back(line);
        return true;
    }
    void post(std::function<void()> task) override
    {
        std::lock_guard lock(m_mutex);
        m_posted.push_back(std::move(task));
        m_wake.notify_all();
    }
    // Only notes the code; runToEnd() takes its presence as the end of the update.
    void endProcess(int code) override { exitCode = code; }

    // Runs posted tasks; false when none came within the wait.
    bool runPosted(std::chrono::milliseconds wait)
    {
        std::deque<std::function<void()>> tasks;
        {
            std::unique_lock lock(m_mutex);
            // The condition is checked before waiting, so a wait of 0 ms just asks whether
            // something is there.
            m_wake.wait_for(lock, wait, [&] { return !m_posted.empty(); });
            // The queue is taken over under the lock and run without it. A task may call post() or
            // isLockPresent() itself, which would block for good on the held mutex. What it posts
            // is left for the next call.
            tasks.swap(m_posted);
        }
        for (auto& t : tasks)
            t();
        return !tasks.empty();
    }
    void setLock(const std::string& name, bool held)
    {
        std::lock_guard lock(m_mutex);
        if (held)
            locks.insert(name);
        else
            locks.erase(name);
    }

    std::set<std::string> locks;
    std::vector<std::string> started;
    std::optional<int> exitCode;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_posted;
};

// A test run in a child process of its own (to be killed in the middle of an install)
// works on the installation of its parent, named by these variables.
constexpr const char* kChildRoot = "VUKA_TEST_KILL_ROOT";
// The address of the index on the parent's server.
constexpr const char* kChildIndex = "VUKA_TEST_KILL_INDEX";
// The install step and its index joined by a colon, such as "1:0"; the child splits them again.
constexpr const char* kChildKillAt = "VUKA_TEST_KILL_AT";

// The parent's test folder when this process is the child of a kill case, else nothing. A variable
// that is set but empty counts as not set.
std::optional<fs::path> childRoot()
{
    const char* root = std::getenv(kChildRoot);
    if (!root || !*root)
        return std::nullopt;
    return fs::path(root);
}

// One installation, one publisher and one server per test. The members are public because the
// functions in the table of cases below arrange a test from outside the class.
class UpdateSequenceTest : public ::testing::Test
{
public:
    UpdateSequenceTest()
        : root(childRoot().value_or(dir.path())), server(true, dir / "server-ca.pem"), profile(dir / "profile")
    {
        // A child finds the installation ready and must leave it alone: its own publisher has
        // another CA, and writing that one over the parent's would make the parent's signatures
        // fail.
        if (!childRoot()) {
            publisher.writeCa(root / "publisher-ca.pem");
            testpki::writeFile(own(), testpki::elfProgram("1.0.2.3", "updater"));
            installProgram("VUKA", testpki::elfProgram("1.0.0.0", "old terminal"));
        }
        // Must be registered before the general route below, since httplib takes the first pattern
        // that matches. Otherwise the path would be looked up in files and answered with 404.
        server.routes().Get("/login/upgradeIndex.txt", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Authorization") != "Basic dXNlcjpwYXNz") { // user:pass
                res.status = 401;
                res.set_header("WWW-Authenticate", "Basic realm=\"updates\"");
                return;
            }
            res.set_content("[updateList]\ncount=0\n", "text/plain");
        });
        server.routes().Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler is copied out under the lock but called without it, so that it may use
            // the fixture's locking methods itself.
            httplib::Server::Handler handler;
            {
                std::lock_guard lock(filesMutex);
                const auto s = special.find(req.matches[1]);
                if (s != special.end())
                    handler = s->second;
            }
            if (handler) {
                handler(req, res);
                return;
            }
            std::lock_guard lock(filesMutex);
            const auto it = files.find(req.matches[1]);
            // A name that nobody served gives 404. The tests rely on it for an index that cannot
            // be fetched, for a failed download and for a signature that does not exist.
            if (it == files.end()) {
                res.status = 404;
                return;
            }
            if (req.matches[1] == "slow.bin") {
                // Announces 1 MiB, sends one block of 16 KiB and then breaks off: the download
                // begins and shows progress but cannot complete.
                res.set_content_provider(1 << 20, "application/octet-stream",
                                         [](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0)
                                                 return false;
                                             const std::string chunk(16384, 's');
                                             return sink.write(chunk.data(), chunk.size());
                                         });
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        server.start();
    }

    ~UpdateSequenceTest() override
    {
        // The sequence goes first, while the fakes it was given still exist, and then the tasks it
        // left behind are run. released must be set before the server stops, as the handler that
        // trickles bytes checks it to know when to give up.
        sequence.reset();
        while (system.runPosted(0ms)) {
        }
        {
            std::lock_guard lock(filesMutex);
            released = true;
        }
        server.stop();
    }

    fs::path install() const { return root / "inst"; }
    fs::path own() const { return install() / "Update" / "VUKAupdate"; }
    fs::path temp() const { return install() / "Update" / "Temp"; }
    fs::path outside() const { return root / "outside"; }

    // Serves bytes under name, in place of what was there before. With sign the publisher's
    // signature is served beside it as name.sig; without it an older name.sig stays as it was.
    void serve(const std::string& name, const std::string& bytes, bool sign)
    {
        std::lock_guard lock(filesMutex);
        files[name] = bytes;
        if (sign)
            files[name + ".sig"] = publisher.sign(bytes);
    }
    // A handler set here comes before a plain file of the same name.
    void serveSpecial(const std::string& name, httplib::Server::Handler handler)
    {
        std::lock_guard lock(filesMutex);
        special[name] = std::move(handler);
    }
    bool serverReleased()
    {
        std::lock_guard lock(filesMutex);
        return released;
    }
    // Puts a program in place the way an earlier update would have left it: with its signature
    // beside it, made by this fixture's publisher, and executable.
    void installProgram(const std::string& position, const std::string& bytes)
    {
        testpki::writeFile(install() / position, bytes);
        testpki::writeFile(install() / (position + ".sig"), publisher.sign(bytes));
        fs::permissions(install() / position, fs::perms::owner_all);
    }
    std::string url(const std::string& name) const { return server.url("/" + name); }

    // Fills in the settings, creates the sequence and sets it going. Nothing more happens until
    // the test plays the event loop with runUntil() or runToEnd(), so a test can still look at the
    // first state, such as the title.
    void start(const std::string& programToRestart = "VUKA", const std::string& index = "upgradeIndex.txt")
    {
        config.programKey = "VUKA";
        config.programToRestart = programToRestart;
        config.runningMutex = "TarvellVUKA_Mutex";
        // An address set by the test stays, as the child of a kill case and the case of an index
        // over plain http need it.
        if (config.indexUrl.empty())
            config.indexUrl = url(index);
        config.promptName = "VUKA";
        config.ownPath = own();
        config.publisherCa = root / "publisher-ca.pem";
        // Taken from root and not from dir: in a child this is the CA of the parent's server, from
        // which the child downloads.
        config.downloadCa = root / "server-ca.pem";
        config.profile = &profile;
        sequence = std::make_unique<CUpdateSequence>(config, view, prompts, system);
        sequence->OnInitDialog();
    }

    // Plays the event loop: posted tasks first, then due timers, until done or 20 s.
    bool runUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            // Looked at between two steps only, so a single task that never returns is not caught
            // here.
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (system.runPosted(0ms))
                continue;
            // A timer fires as soon as no task waits, whatever its interval, which keeps retries
            // and delays short. It is taken out before the call, so that OnTimer may start the
            // same id again; each start gives one tick, and the lowest id goes first.
            if (!view.timers.empty()) {
                const int id = view.timers.begin()->first;
                view.timers.erase(id);
                sequence->OnTimer(id);
                continue;
            }
            // Nothing to do at the moment: wait up to 50 ms for a worker to post its result, then
            // look at the condition again.
            system.runPosted(50ms);
        }
        return true;
    }
    bool runToEnd() { return runUntil([this] { return system.exitCode.has_value(); }); }

    // Throws if the folder does not exist, so a check for 0 also says that the folder itself is
    // still there.
    std::size_t filesInTemp() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp()), fs::directory_iterator()));
    }
    // The same form as FakeSystem::startProgram builds: the program, a blank and its argument.
    std::string restartLine() const { return (install() / "VUKA").string() + " /updated"; }
    // The one message was the failure message (with its reason after it).
    bool failedOnce() const
    {
        // rfind with position 0 can match at the very start only, so this tests for a prefix.
        return prompts.messages.size() == 1 && prompts.messages[0].rfind(CUpdateSequence::kFailText, 0) == 0;
    }

    // Stays the first member: root, server and profile are built from its path, and as the last
    // one destroyed it keeps the folder until they are gone.
    TempDir dir;
    fs::path root; // the installation and the publisher CA live here: the test's own folder
                   // or, in a child process, its parent's
    testpki::Publisher publisher;
    TestWebServer server;
    platform::ProfileStore profile;
    // Guards files, special and released, which the server's threads read while a test may change
    // them.
    std::mutex filesMutex;
    std::map<std::string, std::string> files;
    std::map<std::string, httplib::Server::Handler> special;
    bool released = false;
    FakeView view;
    ScriptedPrompts prompts;
    FakeSystem system;
    UpdateSequenceConfig config;
    std::unique_ptr<CUpdateSequence> sequence;
};

TEST_F(UpdateSequenceTest, EmptyIndexRestartsTheTerminal)
{
    serve("upgradeIndex.txt", "[updateList]\ncount=0\n", false);
    // Left over from a run that did not end properly; the folder must be empty at the end although
    // nothing was downloaded to it but the index.
    testpki::writeFile(temp() / "stale.bin", "left from last time");
    start();
    EXPECT_EQ(view.title, "VUKA update");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(system.exitCode, 0);
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(filesInTemp(), 0u);
}

TEST_F(UpdateSequenceTest, IndexThatCannotBeFetchedFailsAndStillRestarts)
{
    // No index was served, so the request for it gives 404. The failure is told once, and the
    // terminal is started all the same.
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(failedOnce()) << testing::PrintToString(prompts.messages);
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

TEST_F(UpdateSequenceTest, NoRestartWhileTheTerminalRuns)
{
    serve("upgradeIndex.txt", "[updateList]\ncount=0\n", false);
    // A held lock means that the terminal is already open, and a second one must not be started.
    system.setLock("TarvellVUKA_Mutex", true);
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(system.started.empty());
}

TEST_F(UpdateSequenceTest, FullUpdateInstallsRunsAndRestarts)
{
    // Covers the kinds of files together: a signed program, an ini file in a folder that does not
    // exist yet, and a new version of the updater, which is parked in Temp2. In addition two
    // installed scripts are run, one before the copy and one at the end.
    const std::string terminal = testpki::elfProgram("2.0.0.0", "new terminal");
    const std::string newUpdater = testpki::elfProgram("1.0.2.4", "new updater");
    // Installed with signatures, since a program without one is not run and fails the update, as a
    // case further down shows.
    installProgram("tools/pre.sh", "#!/bin/sh\necho pre\n");
    installProgram("tools/post.sh", "#!/bin/sh\necho post\n");
    serve("VUKA", terminal, true);
    serve("VUKAupdate", newUpdater, true);
    serve("lang_en.ini", "[LastUpdate]\nlast=1.0.20120101\n", false);
    serve("upgradeIndex.txt",
          "[updateList]\ncount=3\n"
          "FileName0=VUKA\nFilePosition0=VUKA\nFileVersion0=2.0.0.0\nNeedVersion0=1\nFileURL0=" + url("VUKA") + "\n"
          "FileName1=lang_en.ini\nFilePosition1=Charting\\lang_en.ini\nFileVersion1=1.0.20120101\n"
          "NeedVersion1=1\nIniVersion1=1\nFileURL1=" + url("lang_en.ini") + "\n"
          "FileName2=VUKAupdate\nFilePosition2=Update\\VUKAupdate\nFileVersion2=1.0.2.4\nNeedVersion2=1\n"
          "FileURL2=" + url("VUKAupdate") + "\n"
          "[executeList]\ncount=2\n"
          "FilePosition0=tools\\pre.sh\nExecuteBeforeOverwrite0=1\n"
          "FilePosition1=tools\\post.sh\nFinishExecute1=1\n",
          false);
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(TempDir::read(install() / "VUKA"), terminal);
    // The new signature must have been installed along with the program; the old one does not fit
    // the new bytes.
    EXPECT_EQ(CCodeSignature(dir / "publisher-ca.pem").check(install() / "VUKA"), CCodeSignature::Status::Valid);
    EXPECT_EQ(TempDir::read(install() / "Charting" / "lang_en.ini"), "[LastUpdate]\nlast=1.0.20120101\n");
    EXPECT_EQ(TempDir::read(install() / "Update" / "Temp2" / "updatemodule.tmp.zip"), newUpdater);
    EXPECT_EQ(TempDir::read(own()), testpki::elfProgram("1.0.2.3", "updater")); // the running one stays
    EXPECT_EQ(profile.getString("SOFTWARE\\VUKA\\VUKA\\UpgradeVersion", "Tag"), "0");
    ASSERT_EQ(view.rows.size(), 3u);
    for (const auto& row : view.rows)
        EXPECT_EQ(row.second, "ok") << row.first;
    EXPECT_EQ(view.stage, "Update...");
    EXPECT_TRUE(view.fileLabelHidden);
    EXPECT_FALSE(view.stopEnabled);
    EXPECT_EQ(view.progress, 100);
    const std::string pre = (install() / "tools" / "pre.sh").string();
    const std::string post = (install() / "tools" / "post.sh").string();
    // The program to run before the copy runs again at the end, as its finish flag is set.
    EXPECT_EQ(system.started, (std::vector<std::string>{pre, pre, post, restartLine()}));
    EXPECT_EQ(filesInTemp(), 0u);
    EXPECT_EQ(system.exitCode, 0);
}

TEST_F(UpdateSequenceTest, LockedTargetPromptsAndIsCopiedOnceFree)
{
    serve("VUKA", testpki::elfProgram("2.0.0.0", "new"), true);
    serve("skip.bin", testpki::elfProgram("1.0.0.0", "optional"), true);
    serve("upgradeIndex.txt",
          "[updateList]\ncount=2\n"
          "FileName0=VUKA\nFilePosition0=VUKA\nFileVersion0=2.0.0.0\nNeedVersion0=1\nFileURL0=" + url("VUKA") + "\n"
          "FileName1=skip.bin\nFilePosition1=skip.bin\nIgnoreUsing1=1\nFileURL1=" + url("skip.bin") + "\n",
          false);
    // Not the lock named in the settings: this name counts as a running terminal as well.
    system.setLock("Vadodez-Aviro", true);
    start();
    ASSERT_TRUE(runUntil([this] { return prompts.promptOpen; }));
    EXPECT_EQ(prompts.promptTitle, "VUKA update");
    // The second file must not lead to a prompt of its own: with IgnoreUsing set it is given up
    // and not waited for.
    EXPECT_EQ(prompts.promptTexts.front(), "Please close VUKA at first, in order to update the files.");
    EXPECT_EQ(GetFileVersionString(install() / "VUKA"), "1.0.0.0");
    EXPECT_FALSE(fs::exists(install() / "skip.bin")); // dropped: may not wait
    EXPECT_EQ(view.progress, 50);
    sequence->OnClose(); // no cancelling during the install
    EXPECT_TRUE(prompts.questions.empty());

    system.setLock("Vadodez-Aviro", false);
    // Plays the user who closes the terminal and then the prompt. The fake does not report the
    // closing, so OnPromptClosed() is called by hand.
    prompts.promptOpen = false;
    sequence->OnPromptClosed();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(GetFileVersionString(install() / "VUKA"), "2.0.0.0");
    // Still the one prompt from before: with the lock gone, the next try copies without asking
    // again.
    EXPECT_EQ(prompts.promptTexts.size(), 1u);
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

TEST_F(UpdateSequenceTest, EndlessLockLetsTheUserStopAfterBoundedTries)
{
    serve("VUKA", testpki::elfProgram("2.0.0.0", "new"), true);
    serve("upgradeIndex.txt",
          "[updateList]\ncount=1\nFileName0=VUKA\nFilePosition0=VUKA\nFileVersion0=2.0.0.0\nNeedVersion0=1\n"
          "FileURL0=" + url("VUKA") + "\n", false);
    system.setLock("TarvellVUKA_Mutex", true);
    // A no lets the tries go on, and after a further round of them the question comes back. Two
    // refusals are waited for and then a yes is given, so the third question ends the update.
    prompts.yes = false;
    start();
    ASSERT_TRUE(runUntil([this] { return prompts.questions.size() == 2; }));
    EXPECT_FALSE(system.exitCode);
    prompts.yes = true;
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(prompts.questions.size(), 3u);
    EXPECT_EQ(prompts.questions.back(), "VUKA upgrade has not been completed. Are you sure cancel update?");
    EXPECT_FALSE(prompts.promptOpen);
    EXPECT_TRUE(system.started.empty()); // the prompt was open: no restart
    // The new program had been downloaded but was never put in place; its copy in the temporary
    // folder goes as well.
    EXPECT_EQ(GetFileVersionString(install() / "VUKA"), "1.0.0.0");
    EXPECT_EQ(filesInTemp(), 0u);
}

TEST_F(UpdateSequenceTest, CancelDuringDownloadEmptiesTheTemporaryFolder)
{
    serve("slow.bin", "", false);
    serve("upgradeIndex.txt",
          "[updateList]\ncount=1\nFileName0=slow.bin\nFilePosition0=slow.bin\nFileURL0=" + url("slow.bin") + "\n",
          false);
    start();
    // Waits until bytes have arrived and the label shows them, so that the close comes after the
    // download has begun and there is a file to clean up.
    ASSERT_TRUE(runUntil([this] { return fs::exists(temp() / "slow.bin") && !view.fileLabel.empty(); }));
    prompts.yes = false;
    sequence->OnClose();
    EXPECT_FALSE(system.exitCode);
    prompts.yes = true;
    sequence->OnClose();
    // Checked without playing the event loop: a yes ends the update within OnClose() itself.
    EXPECT_EQ(system.exitCode, 0);
    EXPECT_EQ(prompts.questions.size(), 2u);
    EXPECT_EQ(filesInTemp(), 0u);
    EXPECT_FALSE(fs::exists(install() / "slow.bin"));
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

// What is wrong with the signatures of an otherwise good update. signFile serves the proper
// signature, tamperSignature puts another publisher's in its place, and unsignedExecute asks to
// run an installed script that has none.
struct FailureCase
{
    const char* what;
    bool signFile;
    bool tamperSignature;
    bool unsignedExecute;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class SignatureFailures : public UpdateSequenceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SignatureFailures, EndWithTheFailureMessageAndInstallNothing)
{
    const FailureCase& c = GetParam();
    const std::string program = testpki::elfProgram("2.0.0.0", "new");
    serve("VUKA", program, c.signFile);
    // Replaces the signature served above under the same name. This one fits the bytes, but its
    // signer comes from a CA that the updater was not given.
    if (c.tamperSignature)
        serve("VUKA.sig", testpki::Publisher(testpki::Usage::CodeSigning, "Other").sign(program), false);
    std::string index = "[updateList]\ncount=1\nFileName0=VUKA\nFilePosition0=VUKA\nFileVersion0=2.0.0.0\n"
                        "NeedVersion0=1\nFileURL0=" + url("VUKA") + "\n";
    if (c.unsignedExecute) {
        // Written plainly and not with installProgram(), which would add a signature.
        testpki::writeFile(install() / "tools" / "run.sh", "#!/bin/sh\n");
        index += "[executeList]\ncount=1\nFilePosition0=tools\\run.sh\nExecuteBeforeOverwrite0=1\n";
    }
    serve("upgradeIndex.txt", index, false);
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(failedOnce()) << c.what;
    // In the last case the new terminal itself is properly signed, yet it must not be installed
    // either: one bad part stops the whole update.
    EXPECT_EQ(GetFileVersionString(install() / "VUKA"), "1.0.0.0") << c.what;
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()}) << c.what;
    EXPECT_EQ(filesInTemp(), 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureFailures,
                         ::testing::Values(FailureCase{"missing signature", false, false, false},
                                           FailureCase{"foreign signer", true, true, false},
                                           FailureCase{"unsigned program to run", true, false, true}));

TEST_F(UpdateSequenceTest, ThirdFailedDownloadOfAFileEndsTheUpdate)
{
    serve("upgradeIndex.txt",
          "[updateList]\ncount=1\nFileName0=gone.bin\nFilePosition0=gone.bin\nFileURL0=" + url("gone.bin") + "\n",
          false);
    start();
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].second, "Download failed");
    // Compared whole: here the text stands alone, with no reason after it, unlike in the cases
    // that use failedOnce().
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Programs upgrade fails."});
    EXPECT_FALSE(fs::exists(install() / "gone.bin"));
}

TEST_F(UpdateSequenceTest, NoRestartProgramShowsTheFinishNotice)
{
    serve("lang_en.ini", "[LastUpdate]\nlast=2\n", false);
    serve("upgradeIndex.txt",
          "[updateList]\ncount=1\nNeedRestart=1\nFileName0=lang_en.ini\nFilePosition0=lang_en.ini\n"
          "FileURL0=" + url("lang_en.ini") + "\n", false);
    // "null" names no program to restart. As the index asks for a restart with NeedRestart=1, the
    // user is told to do it.
    start("null");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(prompts.messages,
              std::vector<std::string>{"Tarvell Chart update finished. Please restart Tarvell Chart."});
    EXPECT_TRUE(system.started.empty());
}

TEST_F(UpdateSequenceTest, FailedTimerStepIsReportedAndTriedAgain)
{
    serve("lang_en.ini", "[LastUpdate]\nlast=2\n", false);
    serve("upgradeIndex.txt",
          "[updateList]\ncount=1\nFileName0=lang_en.ini\nFilePosition0=lang_en.ini\n"
          "FileURL0=" + url("lang_en.ini") + "\n", false);
    // Makes the first call of setStopEnabled() throw, in the middle of a step that a timer
    // started.
    view.throwOnceInStep = true;
    start();
    ASSERT_TRUE(runToEnd());
    // The flag is cleared by the throw alone, so this proves that the failure took place and the
    // test did not pass without it.
    EXPECT_FALSE(view.throwOnceInStep);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(fs::exists(install() / "lang_en.ini"));
}

TEST_F(UpdateSequenceTest, AbsoluteRestartProgramStartsUnchanged)
{
    serve("upgradeIndex.txt", "[updateList]\ncount=0\n", false);
    start("/opt/other/tool");
    ASSERT_TRUE(runToEnd());
    // An absolute path is neither looked for below the installation nor given the /updated
    // argument.
    EXPECT_EQ(system.started, std::vector<std::string>{"/opt/other/tool"});
}

} // namespace

namespace {

TEST_F(UpdateSequenceTest, LoginIsAskedOnTheWindowsThreadAndSent)
{
    // Encoded for basic authentication, this pair gives the header that the login route compares
    // with; without it the route answers 401.
    prompts.credentials = Credentials{"user", "pass"};
    start("VUKA", "login/upgradeIndex.txt");
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

TEST_F(UpdateSequenceTest, RefusedLoginFailsTheUpdate)
{
    // The prompts hold no credentials, as if the user had called the login off, so the index stays
    // out of reach.
    start("VUKA", "login/upgradeIndex.txt");
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(failedOnce());
}

} // namespace

namespace {

// The files below a folder, links as links ("-> target"), each with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> result;
    // With an error code a folder that cannot be read ends the walk and does not throw. Folders
    // themselves are not recorded, so an empty one that a failed update made does not count as a
    // change.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), folder).generic_string();
        // Asked first, because is_regular_file follows links and would record the bytes of the
        // target. The iterator does not descend into linked folders either, so a link out is seen
        // as a link.
        if (it->is_symlink())
            result[rel] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            result[rel] = TempDir::read(it->path());
    }
    return result;
}

// The paths whose content differs between two snapshots, or that are in one only.
std::set<std::string> changes(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    std::set<std::string> result;
    // The first pass finds what was changed or removed, the second what was added.
    for (const auto& [path, bytes] : a)
        if (!b.count(path) || b.at(path) != bytes)
            result.insert(path);
    for (const auto& [path, bytes] : b)
        if (!a.count(path))
            result.insert(path);
    return result;
}

std::string indexEntry(int n, const std::string& name, const std::string& position, const std::string& url,
                       const std::string& extra = {})
{
    const std::string d = std::to_string(n);
    // Extra keys come first: of duplicate keys the first counts.
    return extra + "FileName" + d + "=" + name + "\nFilePosition" + d + "=" + position + "\nFileVersion" + d +
           "=2.0.0.0\nNeedVersion" + d + "=1\nFileURL" + d + "=" + url + "\n";
}

// An ELF file whose 65,535 section headers each name the same 1 MiB of empty notes.
std::string craftedProgram()
{
    std::string f = testpki::elfProgram("");
    // Unlike its counterpart in elfProgram() this one does not grow the string, so the resize
    // below must come before the first call.
    const auto put = [&f](std::size_t at, std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            f[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // The headers take 64 * 65535 = 4,194,240 bytes from offset 4096, and the zeros that serve as
    // empty notes follow at 4,198,336. The file is about 5 MB, yet its headers describe 65535
    // times 1 MiB, nearly 64 GiB. A reader that walked through each section in full would not be
    // done within the 20 s of runUntil().
    const std::size_t table = 4096, count = 65535, notes = table + 64 * count;
    f.resize(notes + (1u << 20), '\0');
    put(40, table, 8);
    put(58, 64, 2);
    put(60, count, 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The three fields of a section header that matter here: type 7 (a note), the offset and
        // the size, the same for each section.
        put(table + i * 64 + 4, 7, 4);
        put(table + i * 64 + 0x18, notes, 8);
        put(table + i * 64 + 0x20, 1u << 20, 8);
    }
    return f;
}

const std::string kNewTerminal = testpki::elfProgram("2.0.0.0", "new terminal");
const std::string kNewLanguage = "[LastUpdate]\nlast=2\n";

// One arranged situation and what may come of it. changed is compared exactly, so a file that
// should have been updated and was not fails the case just like one that should have been left
// alone.
struct AttackCase
{
    const char* what;
    std::function<void(UpdateSequenceTest&)> arrange; // installs, serves, plants
    bool fails;                                        // ends with the failure message
    const char* reason;                                // part of that message
    std::set<std::string> changed;                     // below the installation, after the run
    // Kills the process running the update at this step of the install; the next start
    // must then leave the installation either as before or fully updated.
    std::optional<std::pair<CInstallTransaction::Step, std::size_t>> killAt;
};

void PrintTo(const AttackCase& c, std::ostream* os) { *os << c.what; }

// A normal update: the signed terminal, a language file and a file that is new.
void ordinaryUpdate(UpdateSequenceTest& t)
{
    testpki::writeFile(t.install() / "Charting" / "lang_en.ini", "[LastUpdate]\nlast=1\n");
    t.serve("VUKA", kNewTerminal, true);
    t.serve("lang_en.ini", kNewLanguage, false);
    t.serve("new.dat", "a new file", false);
    t.serve("upgradeIndex.txt",
            "[updateList]\ncount=3\n" + indexEntry(0, "VUKA", "VUKA", t.url("VUKA")) +
                indexEntry(1, "lang_en.ini", "Charting\\lang_en.ini", t.url("lang_en.ini"),
                           "IniVersion1=1\n") +
                indexEntry(2, "new.dat", "Data\\new.dat", t.url("new.dat")),
            false);
}

// What an ordinary update changes. Must stay above kAttacks, whose entries copy it when the
// globals are initialized from top to bottom.
const std::set<std::string> kUpdated = {"VUKA", "VUKA.sig", "Charting/lang_en.ini", "Data/new.dat"};

// One file for the index, served under name, at position.
void oneFile(UpdateSequenceTest& t, const std::string& name, const std::string& position, const std::string& extra = {})
{
    t.serve("upgradeIndex.txt", "[updateList]\ncount=1\n" + indexEntry(0, name, position, t.url(name), extra), false);
}

// Sent in chunks and so without a length: the client cannot refuse it by a header and has to count
// what arrives. The write fails once the client hangs up, and that ends the handler.
void endless(const httplib::Request&, httplib::Response& res)
{
    res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(65536, 'e');
        return sink.write(chunk.data(), chunk.size());
    });
}

// There are two ways for a bad entry to end. Some are dropped while the index is read, and the
// rest of the update goes through without a message. Others stop the update with the failure
// message, and then nothing at all may have changed. fails tells the two apart.
const AttackCase kAttacks[] = {
    {"an ordinary update", ordinaryUpdate, false, "", kUpdated, {}},

    // Nothing outside the installation is touched.
    {"the temporary folder is a link to another folder",
     [](UpdateSequenceTest& t) {
         // Has the name of the downloaded index, so a download through the link would overwrite it
         // and show in the snapshot of the outside folder.
         testpki::writeFile(t.outside() / "upgradeIndex.ini", "kept");
         fs::create_directories(t.install() / "Update");
         fs::create_directory_symlink(t.outside(), t.temp());
         ordinaryUpdate(t);
     },
     true, "real folder", {}, {}},
    {"a folder on a target's way is a link out",
     [](UpdateSequenceTest& t) {
         // Data\new.dat would land outside, so this entry is dropped; the other two files are
         // still updated.
         fs::create_directory_symlink(t.outside(), t.install() / "Data");
         ordinaryUpdate(t);
     },
     false, "", {"VUKA", "VUKA.sig", "Charting/lang_en.ini"}, {}},
    {"a target is a link to a file outside",
     [](UpdateSequenceTest& t) {
         fs::create_directories(t.install() / "Charting");
         // The target itself is the link. Writing through it would change keep.txt, which is
         // compared after the run.
         fs::create_symlink(t.outside() / "keep.txt", t.install() / "Charting" / "lang_en.ini");
         t.serve("lang_en.ini", kNewLanguage, false);
         oneFile(t, "lang_en.ini", "Charting\\lang_en.ini");
     },
     false, "", {}, {}},
    {"the folder of the updater's new version is a link out",
     [](UpdateSequenceTest& t) {
         // The index entry names a proper position, and it is the parking place for the new
         // updater that leads out. Here the update fails and does not go on without the entry.
         fs::create_directory_symlink(t.outside(), t.install() / "Update" / "Temp2");
         t.serve("VUKAupdate", testpki::elfProgram("1.0.2.4", "new updater"), true);
         oneFile(t, "VUKAupdate", "Update\\VUKAupdate", "FileVersion0=1.0.2.4\n");
     },
     true, "link", {}, {}},

    // A program or its signature is replaced only by a correctly signed program.
    {"unsigned text at the program's position",
     [](UpdateSequenceTest& t) {
         // The name and the content are those of a text, but the position is that of a program.
         // The position decides that a signature is needed, and none is served.
         t.serve("notes.txt", "just text", false);
         oneFile(t, "notes.txt", "VUKA");
     },
     true, "signature missing", {}, {}},
    {"text signed by the publisher at the program's position",
     [](UpdateSequenceTest& t) {
         // The signature is good this time, so the content must be what is refused: text may not
         // replace a program.
         t.serve("notes.txt", "signed text", true);
         oneFile(t, "notes.txt", "VUKA");
     },
     true, "not a program", {}, {}},
    {"junk over the program's signature",
     [](UpdateSequenceTest& t) {
         // A signature comes along with its program and cannot be an entry of its own; otherwise
         // an index could spoil the signature of an installed program.
         t.serve("VUKA.sig", "junk", false);
         oneFile(t, "VUKA.sig", "VUKA.sig");
     },
     true, "signature file", {}, {}},
    {"text over an installed script",
     [](UpdateSequenceTest& t) {
         // A script counts as a program too, so plain text may not take its place without a
         // signature.
         t.installProgram("tools/run.sh", "#!/bin/sh\necho run\n");
         t.serve("run.txt", "echo replaced", false);
         oneFile(t, "run.txt", "tools\\run.sh");
     },
     true, "signature missing", {}, {}},

    // Downloads are bounded.
    {"a file that never ends",
     [](UpdateSequenceTest& t) {
         // The index announces 1000 bytes while the server never stops sending, so the limit must
         // be enforced during the transfer.
         t.serveSpecial("endless.bin", endless);
         oneFile(t, "endless.bin", "Data\\endless.bin", "FileSize0=1000\n");
     },
     true, "", {}, {}},
    {"a file longer than the index says",
     [](UpdateSequenceTest& t) {
         // This file does end, but with 300,000 bytes where 1000 were announced; it must not be
         // accepted as complete.
         t.serve("long.bin", std::string(300000, 'l'), false);
         oneFile(t, "long.bin", "Data\\long.bin", "FileSize0=1000\n");
     },
     true, "", {}, {}},
    {"an index that never ends",
     [](UpdateSequenceTest& t) { t.serveSpecial("upgradeIndex.txt", endless); },
     true, "larger", {}, {}},
    {"a server that trickles",
     [](UpdateSequenceTest& t) {
         // One byte comes every 100 ms, so the connection is never idle for long and a mere wait
         // for silence would not end it. The limit on the total time has to, after about ten
         // bytes.
         t.config.limits.maxTime = std::chrono::seconds(1);
         t.serveSpecial("trickle.bin", [&t](const httplib::Request&, httplib::Response& res) {
             res.set_chunked_content_provider("application/octet-stream", [&t](size_t, httplib::DataSink& sink) {
                 std::this_thread::sleep_for(100ms);
                 // Stops when the fixture is being destroyed, so that server.stop() does not have
                 // to wait for an open transfer.
                 return !t.serverReleased() && sink.write("t", 1);
             });
         });
         oneFile(t, "trickle.bin", "Data\\trickle.bin");
     },
     true, "", {}, {}},
    {"a disk without room",
     [](UpdateSequenceTest& t) {
         // About 4.6 * 10^18 bytes to be kept free, more than a disk has. The shift leaves room to
         // add file sizes to it without wrapping round.
         t.config.limits.keepFree = ~0ull >> 2;
         ordinaryUpdate(t);
     },
     true, "free space", {}, {}},

    // All or nothing.
    {"two files for one place",
     [](UpdateSequenceTest& t) {
         // Each entry would be fine by itself. Together they would make the result depend on the
         // order, so the whole update is refused.
         t.serve("a.dat", "a", false);
         t.serve("b.dat", "b", false);
         t.serve("upgradeIndex.txt",
                 "[updateList]\ncount=2\n" + indexEntry(0, "a.dat", "Data\\x.dat", t.url("a.dat")) +
                     indexEntry(1, "b.dat", "Data\\x.dat", t.url("b.dat")),
                 false);
     },
     true, "two files", {}, {}},
    {"a program that fails its check after others arrived",
     [](UpdateSequenceTest& t) {
         // Serves the three good files first; the index is then replaced by one with an unsigned
         // program as fourth entry. The good files must not be installed without it.
         ordinaryUpdate(t);
         t.serve("tool", testpki::elfProgram("1.0.0.0", "unsigned"), false);
         t.serve("upgradeIndex.txt",
                 "[updateList]\ncount=4\n" + indexEntry(0, "VUKA", "VUKA", t.url("VUKA")) +
                     indexEntry(1, "lang_en.ini", "Charting\\lang_en.ini", t.url("lang_en.ini"),
                                "IniVersion1=1\n") +
                     indexEntry(2, "new.dat", "Data\\new.dat", t.url("new.dat")) +
                     indexEntry(3, "tool", "tools\\tool", t.url("tool")),
                 false);
     },
     true, "signature missing", {}, {}},
    {"killed after the record is written", ordinaryUpdate, false, "", {},
     std::pair{CInstallTransaction::Step::Prepared, std::size_t(0)}},
    {"killed after the first new file is written", ordinaryUpdate, false, "", {},
     std::pair{CInstallTransaction::Step::Written, std::size_t(0)}},
    {"killed right after the commit", ordinaryUpdate, false, "", kUpdated,
     std::pair{CInstallTransaction::Step::Committed, std::size_t(0)}},
    {"killed after the first file is in place", ordinaryUpdate, false, "", kUpdated,
     std::pair{CInstallTransaction::Step::Moved, std::size_t(0)}},

    // Only https.
    {"an index over plain http",
     [](UpdateSequenceTest& t) {
         // The address points to the port of the running server, so the refusal must come from the
         // scheme and not from a connection that fails.
         ordinaryUpdate(t);
         t.config.indexUrl = "http://127.0.0.1:" + std::to_string(t.server.port()) + "/upgradeIndex.txt";
     },
     true, "only https", {}, {}},
    {"a file over plain http",
     [](UpdateSequenceTest& t) {
         t.serve("lang_en.ini", kNewLanguage, false);
         // The index itself comes over https; the address of the file in it has to be held to the
         // same rule.
         t.serve("upgradeIndex.txt",
                 "[updateList]\ncount=1\n" +
                     indexEntry(0, "lang_en.ini", "lang_en.ini", "http://127.0.0.1:1/lang_en.ini"),
                 false);
     },
     true, "", {}, {}},
    {"a redirect to plain http",
     [](UpdateSequenceTest& t) {
         // The address in the index is https and passes. The rule must also be applied to the
         // address that the server sends the client on to.
         t.serveSpecial("moved.dat", [](const httplib::Request&, httplib::Response& res) {
             res.set_redirect("http://127.0.0.1:1/moved.dat");
         });
         oneFile(t, "moved.dat", "moved.dat");
     },
     true, "", {}, {}},
    {"the index names the install record",
     [](UpdateSequenceTest& t) {
         // The content looks like a finished install record that names a file outside. Put in
         // place, the next start could act on it, so the entry is dropped like other files for the
         // updater's folder.
         t.serve("journal", "state=committed\nfile=../../outside/keep.txt\n", false);
         oneFile(t, "journal", "Update\\install.journal");
     },
     false, "", {}, {}},

    // The version check of installed files is bounded.
    {"crafted version notes in the updater and the terminal",
     [](UpdateSequenceTest& t) {
         testpki::writeFile(t.own(), craftedProgram());
         t.installProgram("VUKA", craftedProgram());
         t.serve("VUKA", kNewTerminal, true);
         oneFile(t, "VUKA", "VUKA");
     },
     false, "", {"VUKA", "VUKA.sig"}, {}},
};

// Runs each entry of kAttacks through the same checks; the fixture supplies the installation and
// the server.
class UpdateUnderAttack : public UpdateSequenceTest, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(UpdateUnderAttack, ChangesOnlyWhatASignedUpdateMayChange)
{
    const AttackCase& c = GetParam();
    // Written before the case is arranged, as some cases plant links that lead to it.
    testpki::writeFile(outside() / "keep.txt", "not the updater's");
    c.arrange(*this);
    // Taken after arrange(), so that what the case plants does not count as a change made by the
    // update.
    const auto before = snapshot(install());
    const auto outsideBefore = snapshot(outside());

    if (c.killAt) {
        // The update runs in a child process, which the install step kills; then the
        // next start, here, finishes or rolls back what the record says.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::string filter = "--gtest_filter=UpdateSequenceTest.KilledInstallChild";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        fs::create_directories(root / "child-tmp");
        env.push_back(std::string(kChildRoot) + "=" + root.string());
        env.push_back(std::string(kChildIndex) + "=" + url("upgradeIndex.txt"));
        env.push_back(std::string(kChildKillAt) + "=" + std::to_string(static_cast<int>(c.killAt->first)) + ":" +
                      std::to_string(c.killAt->second));
        // A killed process runs no destructors. What the child leaves below TMPDIR therefore lies
        // in this test's folder and goes away with it.
        env.push_back("TMPDIR=" + (root / "child-tmp").string());
        // The pointers lead into the strings of env, so they are collected after the last
        // push_back, which might still move the strings.
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string arg0 = self, arg1 = filter;
        char* argv[] = {arg0.data(), arg1.data(), nullptr};
        pid_t child = 0;
        // Starts the program afresh. The server goes on running in this process, and the child
        // downloads from it.
        ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // If the child ended in another way, its install did not stop at the intended step and the
        // checks below would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed: " << status;
        // The record must have survived the kill, as the next start has nothing else to go by.
        EXPECT_TRUE(CInstallTransaction(install()).pending());
        // The next run gets an index without entries, so what it changes comes from the record
        // alone. A kill before the commit must leave the old files, and a kill after it must lead
        // to the complete update.
        serve("upgradeIndex.txt", "[updateList]\ncount=0\n", false);
    }

    start();
    ASSERT_TRUE(runToEnd());
    if (c.fails) {
        // ASSERT, because the next line reads the first message.
        ASSERT_TRUE(failedOnce()) << testing::PrintToString(prompts.messages);
        EXPECT_NE(prompts.messages[0].find(c.reason), std::string::npos) << prompts.messages[0];
    } else {
        EXPECT_TRUE(prompts.messages.empty()) << testing::PrintToString(prompts.messages);
    }
    const auto after = snapshot(install());
    // Compares by path and bytes, for files that were changed, added or removed.
    EXPECT_EQ(changes(before, after), c.changed);
    if (c.changed.count("VUKA")) {
        EXPECT_EQ(after.at("VUKA"), kNewTerminal);
        EXPECT_EQ(CCodeSignature(root / "publisher-ca.pem").check(install() / "VUKA"), CCodeSignature::Status::Valid);
    }
    EXPECT_EQ(snapshot(outside()), outsideBefore);
    // Nothing of a download or an install is left behind: no record, no new files beside
    // their targets, an empty temporary folder (or the link that stood there).
    EXPECT_FALSE(CInstallTransaction(install()).pending());
    for (const auto& [path, bytes] : after)
        EXPECT_EQ(path.find(CInstallTransaction::kNewSuffix), std::string::npos) << path;
    // Where the folder is a link, counting would look into the outside folder, whose one file was
    // planted there.
    if (!fs::is_symlink(temp())) {
        EXPECT_EQ(filesInTemp(), 0u);
    }
    // The terminal is started again in every case.
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateUnderAttack, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<AttackCase>& param) {
                             // As in the list tests, blanks and commas become underscores to give
                             // a valid test name.
                             std::string n = param.param.what;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// The child of the kill cases above: runs the update of its parent's installation and is
// killed by the install step. Skipped when run on its own.
TEST_F(UpdateSequenceTest, KilledInstallChild)
{
    const char* killAt = std::getenv(kChildKillAt);
    // In an ordinary run of the tests the variables are not set, and an install that kills its
    // process would take the other tests along.
    if (!childRoot() || !killAt || !std::getenv(kChildIndex))
        GTEST_SKIP() << "runs only as the child of a kill case";
    const std::string at = killAt;
    // "1:0" is split into step 1 and index 0. The step travels as a number, which is sound because
    // parent and child are the same program with the same enum.
    const auto step = static_cast<CInstallTransaction::Step>(std::stoi(at.substr(0, at.find(':'))));
    const std::size_t index = std::stoul(at.substr(at.find(':') + 1));
    // Set before start(), which then keeps it and does not ask this process's own server.
    config.indexUrl = std::getenv(kChildIndex);
    // Called by the install at its steps. Only the step and index asked for raise the signal,
    // which ends the process on the spot: nothing is flushed, undone or cleaned up, much as when
    // the power fails.
    config.installFaultHook = [step, index](CInstallTransaction::Step s, std::size_t i) {
        if (s == step && i == index)
            ::raise(SIGKILL);
    };
    start();
    runToEnd();
    // Reached only if the kill did not happen. The child then exits by itself, and the parent
    // reports that it was not killed.
    FAIL() << "the install step did not reach the point of the kill";
}

} // namespace
