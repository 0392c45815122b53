/*
 * Tests the login, lock, logout, password and about dialogs against a real main frame that runs
 * over a fake core. Each test builds its own rig, sets the core's password or results, drives the
 * widgets as a user would and then checks the dialog, the core and the message texts the rig has
 * collected. A dialog that blocks its caller is handled by a whenModal callback, which has to be
 * registered before the call that opens it. The language is not part of the rig, so tests that
 * change it put it back to 0 at the end.
 */
#include "frame/tests/FrameRig.h"

#include "app/StringTable.h"
#include "frame/ModifyPassword.h"
#include "testsupport/Shots.h"

#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QDialog>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

#include <vuka/VukaVersion.h>

namespace {

TEST(LoginDialog, ProgressTextsByValue)
{
    // The last two rows have no caption of their own. As 55 comes right after 100, its empty text
    // also proves that "Login Finished" is cleared and not left standing.
    const std::pair<int, const char*> cases[] = {
        {10, "User Login"}, {20, "Connect to Servers"}, {21, "Disconnect Price Server"},
        {30, "Initialize User Data"}, {40, "Initialize Contracts"}, {41, "Logout from server"},
        {50, "Download Trade History Data"}, {61, "Clear User Data"}, {70, "Initialize Communications"},
        {75, "Initialize Open Position"}, {80, "Initialize Summary"}, {81, "Reset Windows"},
        {85, "Initialize Window Open Positon"}, {90, "Initialize Window Summary"}, {95, "Initialize Charting"},
        {99, "Logout Finish"}, {100, "Login Finished"}, {55, ""}, {0, ""},
    };
    FrameRig rig;
    CLogin dialog(rig.frame->hub(), rig.frame.get(), CLogin::Login, {}, nullptr);
    for (const auto& [value, text] : cases) {
        // Reported from a worker thread, shown on the user-interface thread.
        std::thread([&dialog, value = value] { dialog.OnLoginProgress(value); }).join();
        // The join guarantees that the report has been made; the label and the bar change only
        // when this thread handles its events, so without this line the checks would see the
        // previous step.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.progressText()->text(), text) << value;
        EXPECT_EQ(dialog.progressBar()->value(), value);
    }
}

TEST(LoginDialog, DisclaimerAddressByUserAndLanguage)
{
    // Only a capital B at the start selects the bullion page: "b8001" and the empty user get the
    // forex one. Languages 0, 1 and 2 map to en-US, zh-CN and zh-TW, and -1 gives an empty address
    // even for a B user.
    const struct { const char* user; int language; const char* url; } cases[] = {
        {"CLIENT1", 0, "https://sim:9/Lirra2/Forex/Dunmarl/ForexDisclaimer.asp?Lang=en-US"},
        {"B8001", 1, "https://sim:9/Lirra2/Forex/Dunmarl/BullionDisclaimer.asp?Lang=zh-CN"},
        {"b8001", 2, "https://sim:9/Lirra2/Forex/Dunmarl/ForexDisclaimer.asp?Lang=zh-TW"},
        {"", 0, "https://sim:9/Lirra2/Forex/Dunmarl/ForexDisclaimer.asp?Lang=en-US"},
        {"B1", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisclaimerUrl("https://sim:9/", c.user, c.language), c.url) << c.user << c.language;
}

TEST(LoginDialog, UserListFromTheWorkspaceAndTheLastUser)
{
    FrameRig rig;
    // A value stored under a user's workspace is enough to put that user in the list. It has to be
    // written before the dialog is built, since the list is checked right after construction.
    for (const wchar_t* user : {L"AE01", L"B8001", L"CLIENT1"})
        rig.profile.setIntAt(Profile::workspaceBase(user), "FirstLogin", 0);
    // Only the beginning of a name: the dialog is expected to select B8001 from it.
    rig.profile.setString("LastUserID", "B8");
    CLogin dialog(rig.frame->hub(), rig.frame.get(), CLogin::Login, {}, nullptr);
    ASSERT_EQ(dialog.userBox()->count(), 3);
    EXPECT_EQ(dialog.userBox()->currentText(), "B8001");
    EXPECT_TRUE(dialog.passwordEdit()->text().isEmpty());
    EXPECT_EQ(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
    // Typed letters become capitals.
    dialog.show();
    // Empties the box first, otherwise the typed letters would join the preselected B8001.
    dialog.userBox()->setEditText("");
    QTest::keyClicks(dialog.userBox()->lineEdit(), "client9");
    EXPECT_EQ(dialog.userBox()->currentText(), "CLIENT9");
    EXPECT_EQ(dialog.width(), 318);
    EXPECT_EQ(dialog.height(), 380);
    vuka::test::saveShot(&dialog, "login_en");
}

TEST(LoginDialog, EnterMovesThroughTheInputs)
{
    FrameRig rig;
    CLogin dialog(rig.frame->hub(), rig.frame.get(), CLogin::Login, {}, nullptr);
    dialog.show();
    // The application reports a focus widget only for its active window, so the dialog must be
    // activated before focus can be checked.
    QApplication::setActiveWindow(&dialog);
    dialog.userBox()->lineEdit()->setFocus();
    QTest::keyClick(dialog.userBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.passwordEdit());
    // Enter in the password field only moves on to the login button; it does not start the login.
    QTest::keyClick(dialog.passwordEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.loginButton());
}

TEST(LoginDialog, ChineseCaptions)
{
    FrameRig rig;
    // Set before construction, because the captions are checked without any later language switch.
    rig.frame->hub().SetLanguage(1);
    CLogin dialog(rig.frame->hub(), rig.frame.get(), CLogin::Login, {}, nullptr);
    EXPECT_EQ(dialog.windowTitle(), LoadResString(101));
    EXPECT_EQ(dialog.loginButton()->text(), QString::fromUtf8("登录"));
    dialog.show();
    vuka::test::saveShot(&dialog, "login_zh_CN");
    // The string table is shared by the whole process and outlives the rig; without the reset
    // later tests would read Chinese texts where they expect English.
    rig.frame->hub().SwitchLanguageAll(0);
    rig.frame->hub().SetLanguage(0);
}

// The lock shows the lock dialog alone, above everything: a floating pane and an open
// dialog go while the terminal is locked and come back where they were at unlock, at
// every lock, not only the first.
TEST(LockDialog, CoversEveryWindowAndGivesThemBackAtUnlock)
{
    FrameRig rig;
    rig.core->password = L"right";
    rig.core->userId = L"CLIENT1";
    CMainFrame& f = *rig.frame;
    f.show();
    auto* chart = f.findChild<QDockWidget*>(QStringLiteral("Charting1"));
    ASSERT_NE(chart, nullptr);
    chart->setFloating(true);
    chart->setGeometry(300, 300, 500, 400);
    chart->show();
    QDialog other(&f);
    other.setWindowTitle(QStringLiteral("a modeless dialog"));
    other.show();
    // Taken once before the first lock, so the second round also shows that the place does not
    // drift from lock to lock.
    const QRect chartPlace = chart->geometry();
    for (int round = 0; round < 2; ++round) {
        bool checked = false;
        // Registered before the lock command, which does not return until the dialog is closed,
        // and it is this callback that closes it.
        whenModal<CLogin>([&](CLogin* dialog) {
            EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
            QStringList seen;
            // Collects names instead of counting, so that a failure says which window stayed
            // visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != dialog && w != &f)
                    seen << w->objectName() + "/" + w->windowTitle();
            EXPECT_TRUE(seen.isEmpty()) << seen.join(", ").toStdString();
            EXPECT_FALSE(chart->isVisible());
            vuka::test::saveShot(dialog, "lock_over_windows");
            dialog->passwordEdit()->setText("right");
            dialog->loginButton()->click();
            checked = true;
        });
        f.onCommand(Cmd::Lock);
        // Without this flag the test could pass with none of the checks in the callback ever run.
        EXPECT_TRUE(checked) << round;
        EXPECT_FALSE(f.hub().GetSettings().Minimized);
        EXPECT_TRUE(chart->isVisible()) << round;
        EXPECT_TRUE(chart->isFloating()) << round;
        EXPECT_EQ(chart->geometry(), chartPlace) << round;
        EXPECT_TRUE(other.isVisible()) << round;
    }
}

TEST(LockDialog, OnlyTheRightPasswordOpensTheTerminal)
{
    FrameRig rig;
    rig.core->password = L"right";
    rig.core->userId = L"CLIENT1";
    CMainFrame& f = *rig.frame;
    // The dialog is built directly here and not through the lock command, so the minimised state
    // that the unlock must clear is set by hand.
    f.hub().MinimizeMainWindow(1);
    CLogin dialog(f.hub(), &f, CLogin::Lock, {}, nullptr);
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog.windowTitle(), "Leaing");
    EXPECT_FALSE(dialog.userBox()->isEnabled());
    EXPECT_EQ(dialog.userBox()->currentText(), "CLIENT1");
    dialog.show();
    // Cancel, Escape and the close box do nothing.
    dialog.cancelButton()->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    // 0 is also the value of a rejected dialog, so the visibility check above is what shows that
    // the three attempts were ignored.
    EXPECT_EQ(dialog.result(), 0);
    vuka::test::saveShot(&dialog, "lock_en");
    dialog.passwordEdit()->setText("wrong");
    dialog.loginButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    // Exactly one text, from the wrong password: cancel, Escape and close have brought up no
    // message either.
    ASSERT_EQ(rig.services.box.texts.size(), 1u);
    EXPECT_EQ(rig.services.box.texts[0], "Wrong Password!");
    EXPECT_TRUE(f.hub().GetSettings().Minimized);
    dialog.passwordEdit()->setText("right");
    dialog.loginButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(f.hub().GetSettings().Minimized);
}

TEST(LogoutDialog, RunsTheLogoutWithProgress)
{
    FrameRig rig;
    rig.core->online = true;
    CLogin dialog(rig.frame->hub(), rig.frame.get(), CLogin::Logout, {}, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Logout!");
    // The logout starts with the construction, before exec is called, which is why the close below
    // is already refused.
    EXPECT_TRUE(dialog.busy());
    EXPECT_EQ(dialog.height(), 200);
    dialog.close(); // ignored while the worker runs
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(rig.core->online);
    // 99 is the "Logout Finish" step of the progress table in the first test.
    EXPECT_EQ(dialog.progressBar()->value(), 99);
}

TEST(LoginDialog, AFailedLoginReturnsToTheInputs)
{
    FrameRig rig;
    rig.core->loginResult = 2;
    whenModal<CLogin>([&rig](CLogin* d) {
        d->userBox()->setEditText("CLIENT1");
        d->passwordEdit()->setText("bad");
        // Each login attempt brings up the disclaimer again, so a callback is registered before
        // each of the two clicks.
        whenModal<CDisclaimer>([](CDisclaimer* x) { x->acceptButton()->click(); });
        d->loginButton()->click();
        // After the failure the user corrects the password and tries again.
        ASSERT_TRUE(waitUntil([d] { return !d->busy() && !d->workerRunning(); }));
        // A failed login keeps both inputs, so the second attempt changes the password alone and
        // still logs in as CLIENT1.
        EXPECT_EQ(d->userBox()->currentText(), "CLIENT1");
        EXPECT_EQ(d->passwordEdit()->text(), "bad");
        rig.core->loginResult = 0;
        d->passwordEdit()->setText("good");
        whenModal<CDisclaimer>([](CDisclaimer* x) { x->acceptButton()->click(); });
        d->loginButton()->click();
    });
    EXPECT_TRUE(rig.frame->runLoginCommand());
    EXPECT_EQ(rig.core->password, L"good");
    // The one message belongs to the first attempt; the second succeeds without any.
    EXPECT_EQ(rig.services.box.texts, std::vector<QString>{"Logined Failed!"});
}

// A rig with the password dialog already open. The password and the user are set before the
// command, as the dialog shows the user it finds. The dialog pointer is borrowed from the frame
// and must not be used after Cancel, which destroys the dialog.
struct PasswordRig : FrameRig
{
    CModifyPassword* dialog;
    PasswordRig()
    {
        core->password = L"old1";
        frame->SetCredentials(L"CLIENT1");
        frame->onCommand(Cmd::Password);
        dialog = frame->passwordDialog();
    }
    void fill(const char* o, const char* n, const char* c)
    {
        dialog->oldEdit()->setText(o);
        dialog->newEdit()->setText(n);
        dialog->confirmEdit()->setText(c);
    }
};

TEST(AboutBox, ShowsTheBuildsVersion)
{
    FrameRig rig;
    QString text;
    whenModal<QDialog>([&text](QDialog* about) {
        // If the label is missing, text stays empty and the comparison at the end fails.
        if (auto* label = about->findChild<QLabel*>(QStringLiteral("ctl_1001")))
            text = label->text();
        vuka::test::saveShot(about, "about_box");
        about->accept();
    });
    rig.frame->onCommand(Cmd::About);
    EXPECT_EQ(text, QStringLiteral("VUKA " VUKA_VERSION_TEXT));
}

TEST(PasswordDialog, ChecksInOrder)
{
    // The first row is wrong in all three fields, yet only 430 is reported, which proves the
    // order. In the second row the two empty fields match, so 431 can come only from the new
    // password being empty. The last column is the index of the field that must get the focus.
    const struct { const char* o; const char* n; const char* c; int text; int focus; } cases[] = {
        {"wrong", "", "x", 430, 0},      // the old password is looked at first
        {"old1", "", "", 431, 1},
        {"old1", "new1", "new2", 432, 2},
    };
    for (const auto& c : cases) {
        // A new rig for each row, so that one message per row can be expected and no earlier focus
        // or text carries over.
        PasswordRig rig;
        ASSERT_NE(rig.dialog, nullptr);
        EXPECT_EQ(rig.dialog->userEdit()->text(), "CLIENT1");
        rig.fill(c.o, c.n, c.c);
        QApplication::setActiveWindow(rig.dialog);
        rig.dialog->okButton()->click();
        ASSERT_EQ(rig.services.box.texts.size(), 1u);
        EXPECT_EQ(rig.services.box.texts[0], LoadResString(c.text));
        QLineEdit* fields[3] = {rig.dialog->oldEdit(), rig.dialog->newEdit(), rig.dialog->confirmEdit()};
        EXPECT_EQ(rig.dialog->focusWidget(), fields[c.focus]) << c.text;
        EXPECT_EQ(rig.core->password, L"old1");
    }
}

TEST(PasswordDialog, DecliningTheQuestionSendsNothing)
{
    PasswordRig rig;
    rig.fill("old1", "old1", "old1"); // the same password passes every check
    // The scripted answer to the confirmation question, text 433, which appears once all checks
    // have passed.
    rig.services.box.answers = {false};
    rig.dialog->okButton()->click();
    EXPECT_EQ(rig.services.box.texts, std::vector<QString>{LoadResString(433)});
    EXPECT_EQ(rig.dialog->oldEdit()->text(), "old1");
    EXPECT_EQ(rig.dialog->newEdit()->text(), "old1");
    // Gives a change that had been started by mistake time to show up before the busy check.
    QTest::qWait(50);
    EXPECT_FALSE(rig.dialog->busy());
}

TEST(PasswordDialog, ChangeAcceptedAndRefused)
{
    PasswordRig rig;
    rig.dialog->show();
    vuka::test::saveShot(rig.dialog, "password_en");
    rig.core->changePwdResult = 1; // refused
    rig.fill("old1", "new1", "new1");
    rig.dialog->okButton()->click();
    // Each click that passes the checks adds two texts, the question and then the result. The
    // first result is therefore at index 1 with a count of 2, the second at index 3 with a count
    // of 4.
    ASSERT_TRUE(waitUntil([&] { return rig.services.box.texts.size() == 2; }));
    EXPECT_EQ(rig.services.box.texts[1], "Password changed failed!");
    EXPECT_EQ(rig.dialog->newEdit()->text(), "new1");
    EXPECT_TRUE(rig.dialog->isVisible());
    rig.core->changePwdResult = 0;
    // No refill is needed, as a refused change leaves the fields filled.
    rig.dialog->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return rig.services.box.texts.size() == 4; }));
    EXPECT_EQ(rig.services.box.texts[3], "Password changed successfully!");
    EXPECT_EQ(rig.core->password, L"new1");
    EXPECT_TRUE(rig.dialog->oldEdit()->text().isEmpty());
    EXPECT_FALSE(rig.dialog->isVisible());
    // A second change needs the new password as the old one.
    rig.frame->onCommand(Cmd::Password);
    // Uses the same pointer as before: a successful change hides the dialog and does not destroy
    // it, unlike Cancel.
    rig.fill("old1", "x", "x");
    rig.dialog->okButton()->click();
    EXPECT_EQ(rig.services.box.texts.back(), "The old password is wrong!");
}

TEST(PasswordDialog, EnterMovesAndCancelDestroys)
{
    PasswordRig rig;
    rig.dialog->show();
    QApplication::setActiveWindow(rig.dialog);
    rig.dialog->oldEdit()->setFocus();
    QTest::keyClick(rig.dialog->oldEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), rig.dialog->newEdit());
    QTest::keyClick(rig.dialog->newEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), rig.dialog->confirmEdit());
    QTest::keyClick(rig.dialog->confirmEdit(), Qt::Key_Return);
    // From the last field Enter goes to Cancel, not to OK.
    EXPECT_EQ(QApplication::focusWidget(), rig.dialog->cancelButton());
    rig.dialog->cancelButton()->click();
    // The dialog is deleted through a posted event, which no event loop picks up here, so it is
    // delivered by hand before the frame's pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rig.frame->passwordDialog(), nullptr);
}

TEST(PasswordDialog, ChineseCaptionsFromTheStoredLanguage)
{
    FrameRig rig;
    // The language is set in two places, the stored setting and the loaded string module, both
    // before the command builds the dialog.
    rig.profile.setInt("Language", 2);
    LanguageModule::load(2);
    rig.frame->onCommand(Cmd::Password);
    CModifyPassword* d = rig.frame->passwordDialog();
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("修改密碼"));
    EXPECT_EQ(d->okButton()->text(), QString::fromUtf8("確定"));
    vuka::test::saveShot(d, "password_zh_TW");
    LanguageModule::load(0);
}

} // namespace
