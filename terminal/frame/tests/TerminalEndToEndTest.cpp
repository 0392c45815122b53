/*
 * Runs the real main frame and trade core against a broker simulator and drives the login,
 * disclaimer, print, password and lock dialogs as a user would. The fixture starts the simulator,
 * takes the core's settings from it and closes the frame before stopping the broker. Each test
 * then acts through that one terminal and checks what the frame, hub, core and status bar report.
 * A modal dialog blocks the call that opens it, so its handler is registered before the click or
 * command that brings it up. Message texts collect in the test services and are read back from
 * there.
 */
#include "app/Profile.h"
#include "app/StringTable.h"
#include "frame/ActionWnd.h"
#include "frame/Disclaimer.h"
#include "frame/Login.h"
#include "frame/MainFrame.h"
#include "frame/ModifyPassword.h"
#include "frame/RibbonBar.h"
#include "frame/XTStatusBar.h"
#include "testsupport/Shots.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestServices.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"
#include "core/CoreSettings.h"
#include "GlentaCtrl/GlentaListCtrl.h"
#include "platform/base/Text.h"

#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The stream name and password must stay equal to the literals the fixture passes to
// coreSettingsFor. The users cover each type the first test walks through: two clients with one
// account each, an account executive and a supervisor.
brokersim::SimulatorOptions brokerOptions()
{
    brokersim::SimulatorOptions o;
    o.streamUser = "feeduser";
    o.streamPassword = "feed-pw";
    o.extraListeners = false;
    o.seed.users = {
        brokersim::User{"CLIENT1", "client-pw", brokersim::kClient, "", {"A1001"}, false, {}},
        brokersim::User{"B8001", "bullion-pw", brokersim::kClient, "", {"A1002"}, false, {}},
        brokersim::User{"AE01", "ae-pw", brokersim::kAccountExecutive, "AE01", {}, false, {}},
        brokersim::User{"SUPER1", "super-pw", brokersim::kSupervisor, "", {}, false, {}},
    };
    return o;
}

// The broker simulator and one terminal (main frame over the real core) against it.
struct Terminal
{
    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // profile and printed pages kept in it.
    TempDir dir;
    brokersim::Simulator sim{brokerOptions()};
    Profile profile{dir.path() / "profile"};
    ScopedTestServices services;
    std::unique_ptr<CMainFrame> frame;
    QString lastDisclaimerText;
    QString lastDisclaimerTitle;
    int prints = 0;

    Terminal()
    {
        sim.start();
        CoreSettings s = brokersim::coreSettingsFor(sim, "feeduser", "feed-pw");
        TerminalSettings t;
        t.disclaimerSite = sim.disclaimerSite();
        t.caFile = sim.caFile().string();
        // The parts are left empty, so no registered panes take part here. The factory holds its
        // own copy of the settings, as `s` ends with this constructor.
        frame = std::make_unique<CMainFrame>(profile, TerminalParts{}, t, [s] { return CreateTradeCore(s); });
        EXPECT_TRUE(frame->create());
        frame->resize(1280, 800);
        frame->show();
    }
    ~Terminal()
    {
        // A test may already have reset the frame. Closing it before sim.stop() keeps the broker
        // up while the terminal goes down.
        if (frame)
            frame->closeWithoutAsking();
        frame.reset();
        sim.stop();
    }

    // Through the real login dialog, the disclaimer page of the simulator and the core.
    bool login(const QString& user, const QString& password, int language = 0, const QString& grabName = {})
    {
        // The handlers nest in the order the dialogs appear: the disclaimer's is registered inside
        // the login's, before the login button is clicked.
        whenModal<CLogin>([=, this](CLogin* dialog) {
            dialog->userBox()->setEditText(user);
            dialog->passwordEdit()->setText(password);
            dialog->languageBox()->setCurrentIndex(language);
            // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by
            // the user.
            emit dialog->languageBox()->activated(language); // as the user picks it
            whenModal<CDisclaimer>([=, this](CDisclaimer* d) {
                // The page arrives over the network, so its text is read only after loading. Text
                // and title are copied because the tests compare them after the dialog has closed.
                const bool loaded = waitUntil([d] { return !d->browser()->loading(); }, 15000);
                EXPECT_TRUE(loaded);
                lastDisclaimerText = d->browser()->toPlainText();
                lastDisclaimerTitle = d->windowTitle();
                // An "app:" link is handed to the application, not followed; the page's
                // Print link asks for a printer and prints the page (here into a file).
                const QString url = d->browser()->currentUrl();
                // The counter gives each login its own file, disclaimer1.pdf, then
                // disclaimer2.pdf, so an earlier print cannot pass for this one.
                const auto printed = dir.path() / ("disclaimer" + std::to_string(++prints) + ".pdf");
                bool asked = false;
                whenModal<QPrintDialog>([&asked, printed](QPrintDialog* p) {
                    asked = true;
                    // The file name field is looked up by object name and may be absent; the
                    // printer's output file is set in either case.
                    if (auto* name = p->findChild<QLineEdit*>(QStringLiteral("filename")))
                        name->setText(QString::fromStdString(printed.string()));
                    p->printer()->setOutputFileName(QString::fromStdString(printed.string()));
                    p->accept();
                });
                // Emitting the signal stands for a click on the link. `asked` is checked right
                // after it, so the print dialog must open and close within this call; the
                // unchanged address shows that the link was not followed.
                emit d->browser()->anchorClicked(QUrl("app:print"));
                EXPECT_TRUE(asked);
                EXPECT_EQ(d->browser()->lastAppCommand(), "print");
                EXPECT_EQ(d->browser()->currentUrl(), url);
                std::error_code ec;
                EXPECT_GT(std::filesystem::file_size(printed, ec), 1000u) << printed << " " << ec.message();
                if (!grabName.isEmpty())
                    vuka::test::saveShot(d, grabName);
                d->acceptButton()->click();
            });
            dialog->loginButton()->click();
            if (!grabName.isEmpty()) {
                // The progress picture is optional: if the login finishes before the bar is seen
                // at 20, the dialog is hidden and no shot is taken.
                waitUntil([dialog] { return dialog->progressBar()->value() >= 20 || !dialog->isVisible(); }, 5000);
                if (dialog->isVisible())
                    vuka::test::saveShot(dialog, grabName + "_progress");
            }
        });
        return frame->runLoginCommand() && frame->hub().GetTradeCore()->IsOnline();
    }

    void logout()
    {
        frame->onCommand(Cmd::Logout);
    }

    ITradeCore* core() { return frame->hub().GetTradeCore(); }
};

// Four users share one terminal in turn, so every logout must also clear what the previous user
// type brought up, such as the account panel or the alert.
TEST(TerminalEndToEnd, EachUserTypeLogsInAndOutThroughTheRealDialogs)
{
    Terminal t;
    // The name is typed in lower case, yet the status bar must show CLIENT1.
    ASSERT_TRUE(t.login("client1", "client-pw", 0, "disclaimer_en"));
    EXPECT_TRUE(t.lastDisclaimerText.contains("Foreign Exchange Trading Disclaimer"));
    EXPECT_EQ(t.lastDisclaimerTitle, "Disclaimer");
    EXPECT_EQ(t.frame->statusBarEx()->userText(), "CLIENT1");
    EXPECT_EQ(t.frame->statusBarEx()->accountCodeText(), "A1001");
    EXPECT_EQ(t.frame->actionLog()->list()->GetItemText(0, 0), "Logined");
    EXPECT_FALSE(t.frame->hasAccountPanel());
    // The price stream may connect after the login has returned, so its state is waited for rather
    // than read once.
    EXPECT_TRUE(waitUntil([&] { return t.frame->netState(1) == 0; }, 10000)) << "the price stream reports no connection";
    vuka::test::saveShot(t.frame.get(), "main_window_logged_in_en");
    t.logout();
    EXPECT_FALSE(t.core()->IsOnline());

    // Another user, in Chinese: the bullion disclaimer of the simulator in that language.
    ASSERT_TRUE(t.login("B8001", "bullion-pw", 1, "disclaimer_zh_CN"));
    EXPECT_TRUE(t.lastDisclaimerText.contains(QString::fromUtf8("贵金属交易免责声明")));
    EXPECT_EQ(t.lastDisclaimerTitle, QString::fromUtf8("声明"));
    EXPECT_EQ(t.frame->statusBarEx()->userText(), "B8001");
    EXPECT_EQ(t.frame->ribbon()->elementText(Cmd::Help), QString::fromUtf8("帮助"));
    vuka::test::saveShot(t.frame.get(), "main_window_logged_in_zh_CN");
    t.logout();

    ASSERT_TRUE(t.login("AE01", "ae-pw", 0));
    EXPECT_TRUE(t.frame->hasAccountPanel());
    // An executive starts on all accounts; for a client the hub returns an empty text instead.
    EXPECT_EQ(t.frame->hub().GetCurrentAccountText(), L"ALL");
    t.logout();
    EXPECT_FALSE(t.frame->hasAccountPanel());

    ASSERT_TRUE(t.login("SUPER1", "super-pw", 2));
    EXPECT_TRUE(t.frame->hasAccountPanel());
    EXPECT_TRUE(t.frame->hub().alertRunning());
    // The supervisor's login leaves the profile on a workspace key of his own, named after the
    // user.
    EXPECT_EQ(t.profile.registryBase(), "Workspace\\SUPER1");
    t.logout();
    EXPECT_FALSE(t.frame->hub().alertRunning());
    // The language was 2 after the last login; back to 0, since the other tests compare English
    // messages.
    t.frame->hub().SwitchLanguageAll(0);
}

TEST(TerminalEndToEnd, AWrongPasswordIsRefusedAndTheDialogStays)
{
    Terminal t;
    whenModal<CLogin>([&t](CLogin* dialog) {
        dialog->userBox()->setEditText("CLIENT1");
        dialog->passwordEdit()->setText("not-it");
        whenModal<CDisclaimer>([](CDisclaimer* d) { d->acceptButton()->click(); });
        dialog->loginButton()->click();
        // The refusal arrives after the click has returned, so the handler waits until the dialog
        // is idle before it reads the message and tries again.
        ASSERT_TRUE(waitUntil([dialog] { return !dialog->busy(); }, 15000));
        // The whole list is compared, so a second message would fail the test too.
        EXPECT_EQ(t.services.box.texts, std::vector<QString>{"Logined Failed!"});
        dialog->passwordEdit()->setText("client-pw");
        whenModal<CDisclaimer>([](CDisclaimer* d) { d->acceptButton()->click(); });
        dialog->loginButton()->click();
    });
    EXPECT_TRUE(t.frame->runLoginCommand());
    EXPECT_TRUE(t.core()->IsOnline());
}

TEST(TerminalEndToEnd, LockAndUnlockWithAChangedPassword)
{
    Terminal t;
    ASSERT_TRUE(t.login("CLIENT1", "client-pw"));
    // This dialog is not modal: onCommand returns while it is open, and the test fills it in
    // directly.
    t.frame->onCommand(Cmd::Password);
    CModifyPassword* dialog = t.frame->passwordDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->userEdit()->text(), "CLIENT1");
    dialog->oldEdit()->setText("client-pw");
    dialog->newEdit()->setText("fresh-pw");
    dialog->confirmEdit()->setText("fresh-pw");
    dialog->okButton()->click();
    // String 433 does not count as the outcome, so the wait goes on until a different message is
    // the last one.
    ASSERT_TRUE(waitUntil([&] { return !t.services.box.texts.empty() && t.services.box.texts.back() != LoadResString(433); }, 15000));
    EXPECT_EQ(t.services.box.texts.back(), "Password changed successfully!");

    // Locked: the old password no longer opens the terminal, the new one does.
    whenModal<CLogin>([&t](CLogin* lock) {
        EXPECT_EQ(lock->mode(), CLogin::Lock);
        vuka::test::saveShot(lock, "lock_e2e");
        // Neither Cancel nor Escape may close the lock; only the right password does.
        lock->cancelButton()->click();
        QTest::keyClick(lock, Qt::Key_Escape);
        EXPECT_TRUE(lock->isVisible());
        lock->passwordEdit()->setText("client-pw");
        lock->loginButton()->click();
        // Read without a wait, unlike at login: the lock must answer within the click itself.
        EXPECT_EQ(t.services.box.texts.back(), "Wrong Password!");
        EXPECT_TRUE(lock->isVisible());
        lock->passwordEdit()->setText("fresh-pw");
        lock->loginButton()->click();
    });
    // Returns only once the handler above has unlocked the terminal, so the next line sees the
    // restored state.
    t.frame->onCommand(Cmd::Lock);
    EXPECT_FALSE(t.frame->hub().GetSettings().Minimized);
    t.logout();
    // The broker took the new password.
    ASSERT_TRUE(t.login("CLIENT1", "fresh-pw"));
}

} // namespace
