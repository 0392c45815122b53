#include "HttpsTestServer.h"
#include "TempDir.h"
#include "FileVersion.h"
#include "UpdateSequence.h"

#include "platform/base/ProfileStore.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

using namespace vukaupdate;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class FakeView : public IUpdateView
{
public:
    void setTitle(const std::string& t) override { title = t; }
    void addRow(const std::string& name) override { rows.push_back({name, ""}); }
    void setRowStatus(int row, const std::string& text) override { rows.at(static_cast<std::size_t>(row)).second = text; }
    void setStageLabel(const std::string& t) override { stage = t; }
    void setFileLabel(const std::string& t) override { fileLabel = t; }
    void hideFileLabel() override { fileLabelHidden = true; }
    void showProgressBar() override {}
    void setProgress(int p) override { progress = p; }
    void setStopEnabled(bool e) override
    {
        if (throwOnceInStep) {
            throwOnceInStep = false;
            throw std::runtime_error("disk trouble");
        }
        stopEnabled = e;
    }
    void setCloseEnabled(bool) override {}
    void bringToFront() override {}
    void centre() override {}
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
    void endProcess(int code) override { exitCode = code; }

    // Runs posted tasks; false when none came within the wait.
    bool runPosted(std::chrono::milliseconds wait)
    {
        std::deque<std::function<void()>> tasks;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, wait, [&] { return !m_posted.empty(); });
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

class UpdateSequenceTest : public ::testing::Test
{
protected:
    UpdateSequenceTest() : server(true, dir / "server-ca.pem"), profile(dir / "profile")
    {
        publisher.writeCa(dir / "publisher-ca.pem");
        testpki::writeFile(own(), testpki::elfProgram("1.0.2.3", "updater"));
        installProgram("VUKA", testpki::elfProgram("1.0.0.0", "old terminal"));
        server.routes().Get("/login/upgradeIndex.txt", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Authorization") != "Basic dXNlcjpwYXNz") { // user:pass
                res.status = 401;
                res.set_header("WWW-Authenticate", "Basic realm=\"updates\"");
                return;
            }
            res.set_content("[updateList]\ncount=0\n", "text/plain");
        });
        server.routes().Get(R"(/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(filesMutex);
            const auto it = files.find(req.matches[1]);
            if (it == files.end()) {
                res.status = 404;
                return;
            }
            if (req.matches[1] == "slow.bin") {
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
        sequence.reset();
        while (system.runPosted(0ms)) {
        }
        server.stop();
    }

    fs::path install() const { return dir / "inst"; }
    fs::path own() const { return install() / "Update" / "VUKAupdate"; }
    fs::path temp() const { return install() / "Update" / "Temp"; }

    void serve(const std::string& name, const std::string& bytes, bool sign)
    {
        std::lock_guard lock(filesMutex);
        files[name] = bytes;
        if (sign)
            files[name + ".sig"] = publisher.sign(bytes);
    }
    void installProgram(const std::string& position, const std::string& bytes)
    {
        testpki::writeFile(install() / position, bytes);
        testpki::writeFile(install() / (position + ".sig"), publisher.sign(bytes));
        fs::permissions(install() / position, fs::perms::owner_all);
    }
    std::string url(const std::string& name) const { return server.url("/" + name); }

    void start(const std::string& programToRestart = "VUKA", const std::string& index = "upgradeIndex.txt")
    {
        UpdateSequenceConfig config;
        config.programKey = "VUKA";
        config.programToRestart = programToRestart;
        config.runningMutex = "TarvellVUKA_Mutex";
        config.indexUrl = url(index);
        config.promptName = "VUKA";
        config.ownPath = own();
        config.publisherCa = dir / "publisher-ca.pem";
        config.downloadCa = dir / "server-ca.pem";
        config.profile = &profile;
        sequence = std::make_unique<CUpdateSequence>(config, view, prompts, system);
        sequence->OnInitDialog();
    }

    // Plays the event loop: posted tasks first, then due timers, until done or 20 s.
    bool runUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (system.runPosted(0ms))
                continue;
            if (!view.timers.empty()) {
                const int id = view.timers.begin()->first;
                view.timers.erase(id);
                sequence->OnTimer(id);
                continue;
            }
            system.runPosted(50ms);
        }
        return true;
    }
    bool runToEnd() { return runUntil([this] { return system.exitCode.has_value(); }); }

    std::size_t filesInTemp() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(temp()), fs::directory_iterator()));
    }
    std::string restartLine() const { return (install() / "VUKA").string() + " /updated"; }

    TempDir dir;
    testpki::Publisher publisher;
    TestWebServer server;
    platform::ProfileStore profile;
    std::mutex filesMutex;
    std::map<std::string, std::string> files;
    FakeView view;
    ScriptedPrompts prompts;
    FakeSystem system;
    std::unique_ptr<CUpdateSequence> sequence;
};

TEST_F(UpdateSequenceTest, EmptyIndexRestartsTheTerminal)
{
    serve("upgradeIndex.txt", "[updateList]\ncount=0\n", false);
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
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Programs upgrade fails."});
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

TEST_F(UpdateSequenceTest, NoRestartWhileTheTerminalRuns)
{
    serve("upgradeIndex.txt", "[updateList]\ncount=0\n", false);
    system.setLock("TarvellVUKA_Mutex", true);
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(system.started.empty());
}

TEST_F(UpdateSequenceTest, FullUpdateInstallsRunsAndRestarts)
{
    const std::string terminal = testpki::elfProgram("2.0.0.0", "new terminal");
    const std::string newUpdater = testpki::elfProgram("1.0.2.4", "new updater");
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
    system.setLock("Vadodez-Aviro", true);
    start();
    ASSERT_TRUE(runUntil([this] { return prompts.promptOpen; }));
    EXPECT_EQ(prompts.promptTitle, "VUKA update");
    EXPECT_EQ(prompts.promptTexts.front(), "Please close VUKA at first, in order to update the files.");
    EXPECT_EQ(GetFileVersionString(install() / "VUKA"), "1.0.0.0");
    EXPECT_FALSE(fs::exists(install() / "skip.bin")); // dropped: may not wait
    EXPECT_EQ(view.progress, 50);
    sequence->OnClose(); // no cancelling during the install
    EXPECT_TRUE(prompts.questions.empty());

    system.setLock("Vadodez-Aviro", false);
    prompts.promptOpen = false;
    sequence->OnPromptClosed();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(GetFileVersionString(install() / "VUKA"), "2.0.0.0");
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
    ASSERT_TRUE(runUntil([this] { return fs::exists(temp() / "slow.bin") && !view.fileLabel.empty(); }));
    prompts.yes = false;
    sequence->OnClose();
    EXPECT_FALSE(system.exitCode);
    prompts.yes = true;
    sequence->OnClose();
    EXPECT_EQ(system.exitCode, 0);
    EXPECT_EQ(prompts.questions.size(), 2u);
    EXPECT_EQ(filesInTemp(), 0u);
    EXPECT_FALSE(fs::exists(install() / "slow.bin"));
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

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
    if (c.tamperSignature)
        serve("VUKA.sig", testpki::Publisher(testpki::Usage::CodeSigning, "Other").sign(program), false);
    std::string index = "[updateList]\ncount=1\nFileName0=VUKA\nFilePosition0=VUKA\nFileVersion0=2.0.0.0\n"
                        "NeedVersion0=1\nFileURL0=" + url("VUKA") + "\n";
    if (c.unsignedExecute) {
        testpki::writeFile(install() / "tools" / "run.sh", "#!/bin/sh\n");
        index += "[executeList]\ncount=1\nFilePosition0=tools\\run.sh\nExecuteBeforeOverwrite0=1\n";
    }
    serve("upgradeIndex.txt", index, false);
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Programs upgrade fails."}) << c.what;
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
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Programs upgrade fails."});
    EXPECT_FALSE(fs::exists(install() / "gone.bin"));
}

TEST_F(UpdateSequenceTest, NoRestartProgramShowsTheFinishNotice)
{
    serve("lang_en.ini", "[LastUpdate]\nlast=2\n", false);
    serve("upgradeIndex.txt",
          "[updateList]\ncount=1\nNeedRestart=1\nFileName0=lang_en.ini\nFilePosition0=lang_en.ini\n"
          "FileURL0=" + url("lang_en.ini") + "\n", false);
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
    view.throwOnceInStep = true;
    start();
    ASSERT_TRUE(runToEnd());
    EXPECT_FALSE(view.throwOnceInStep);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(fs::exists(install() / "lang_en.ini"));
}

TEST_F(UpdateSequenceTest, AbsoluteRestartProgramStartsUnchanged)
{
    serve("upgradeIndex.txt", "[updateList]\ncount=0\n", false);
    start("/opt/other/tool");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(system.started, std::vector<std::string>{"/opt/other/tool"});
}

} // namespace

namespace {

TEST_F(UpdateSequenceTest, LoginIsAskedOnTheWindowsThreadAndSent)
{
    prompts.credentials = Credentials{"user", "pass"};
    start("VUKA", "login/upgradeIndex.txt");
    ASSERT_TRUE(runToEnd());
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(system.started, std::vector<std::string>{restartLine()});
}

TEST_F(UpdateSequenceTest, RefusedLoginFailsTheUpdate)
{
    start("VUKA", "login/upgradeIndex.txt");
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Programs upgrade fails."});
}

} // namespace
