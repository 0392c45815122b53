/*
 * Drives a complete CMainFrame, built by FrameRig, and checks what the user would see after
 * commands, logins, language switches and network changes. No rig is shared between tests. A rig
 * carries the frame together with a core, a profile and a message box that the test handles
 * directly: prepared results and answers go into rig.core and rig.services.box before an action,
 * and the recorded calls and texts are read after it. Actions enter through onCommand(), the hub,
 * frame methods or the login dialogs. LoadResString() takes no frame, so its language outlives a
 * rig, and tests that switch the language through the hub end in English.
 */
#include "frame/tests/FrameRig.h"

#include "app/StringTable.h"
#include "frame/ActionWnd.h"
#include "frame/HelpWindow.h"
#include "frame/RibbonBar.h"
#include "frame/XTStatusBar.h"
#include "testsupport/Shots.h"

#include "GlentaCtrl/GlentaListCtrl.h"

#include <QDockWidget>
#include <QFontDatabase>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Finds a pane by its Qt object name, which stays the same while the window title changes with the
// language. The result is nullptr when no such pane exists, so a test that must not go on without
// the pane asserts it first.
QDockWidget* dock(CMainFrame& frame, const char* name)
{
    return frame.findChild<QDockWidget*>(QString::fromLatin1(name));
}

TEST(MainFrame, BuildsTheDefaultLayout)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    const char* names[] = {"ContractMdiView", "ContractInfoList", "WorkingOrder", "PendingOrder",
                           "TradeHistory", "OpenPosition", "Summary", "Charting1"};
    // The names are asserted before the area checks because those go on to use the pointers, and a
    // missing pane would otherwise crash the test instead of naming itself.
    for (const char* name : names)
        ASSERT_NE(dock(f, name), nullptr) << name;
    EXPECT_EQ(f.dockWidgetArea(dock(f, "ContractMdiView")), Qt::TopDockWidgetArea);
    EXPECT_EQ(f.dockWidgetArea(dock(f, "Charting1")), Qt::TopDockWidgetArea);
    EXPECT_EQ(f.tabifiedDockWidgets(dock(f, "ContractMdiView")), QList<QDockWidget*>{dock(f, "ContractInfoList")});
    EXPECT_EQ(f.dockWidgetArea(dock(f, "WorkingOrder")), Qt::LeftDockWidgetArea);
    // tabifiedDockWidgets() leaves out the pane it is asked about, so 4 means a group of five
    // tabs.
    EXPECT_EQ(f.tabifiedDockWidgets(dock(f, "WorkingOrder")).size(), 4);
    // The layout is the default one of the profile.
    EXPECT_TRUE(rig.profile.loadLayout("Settings\\Default").has_value());
    // Captions at start, before any language switch.
    EXPECT_EQ(f.ribbon()->elementText(Cmd::QuoteTiles), "Contract View");
    EXPECT_EQ(f.ribbon()->elementText(Cmd::PriceBoard), "Contract Info");
    EXPECT_EQ(f.ribbon()->elementText(Cmd::Charting), "Charting");
    EXPECT_EQ(f.ribbon()->elementText(Cmd::TradeOption), "Trade Setting");
    EXPECT_EQ(f.windowTitle(), "Tarvell Securities VUKA Trading System");
    // The three channels start disconnected.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(f.netState(c), 1);
    EXPECT_EQ(f.statusBarEx()->netButton(0)->toolTip(), "WebServer\nDisconnected");
}

// The default layout on a real screen size: the quote tiles take half the width and the
// chart pane beside them the rest of the top half, after the start (the window shown
// maximised once built), after a first login and after Reset Layout.
TEST(MainFrame, DefaultLayoutGivesTheChartHalfTheTop)
{
    for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
        // With false the rig leaves create() to the test, so the frame already has the screen's
        // size when its panes are built. The size is set again after create(), so that the
        // proportions are measured at that size whatever the build did to it.
        FrameRig rig(false);
        CMainFrame& f = *rig.frame;
        f.resize(screen);
        ASSERT_TRUE(f.create());
        f.resize(screen);
        f.show();
        QApplication::processEvents();
        auto check = [&](const char* when) {
            // Qt applies layout changes through posted events, so these are processed before the
            // geometry is read.
            QApplication::processEvents();
            const QDockWidget* chart = dock(f, "Charting1");
            const QDockWidget* tiles = dock(f, "ContractMdiView");
            // A third is the lower bound, not the exact share: a frame 1366 wide needs at least
            // 455 pixels here, and one 1920 wide needs 640.
            EXPECT_GE(chart->width(), f.width() / 3) << when << " " << screen.width() << " chart " << chart->width();
            EXPECT_GE(tiles->width(), f.width() / 3) << when << " " << screen.width() << " tiles " << tiles->width();
            EXPECT_GE(chart->height(), f.height() / 4) << when << " " << screen.width();
            // Equal tops mean that the two panes lie side by side and are not stacked within the
            // top area.
            EXPECT_EQ(chart->geometry().top(), tiles->geometry().top()) << when;
            vuka::test::saveShot(&f, QStringLiteral("default_layout_%1_%2").arg(screen.width()).arg(when));
        };
        check("start");
        ASSERT_TRUE(rig.login("client1", "pw1"));
        check("login");
        // Floating the chart first gives the reset something to undo; without it the last check
        // would pass on the layout left by the login.
        dock(f, "Charting1")->setFloating(true);
        f.onCommand(Cmd::ResetLayout);
        check("reset");
    }
}

TEST(MainFrame, RelabelsEveryElementOnALanguageSwitch)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    // The account panel is added by hand because the table below includes AllAccounts and
    // SelectAccount, and nobody logs in here to bring it up.
    f.AddAccountPanel();
    // Each pair is a ribbon command and the number of its caption in the string table.
    const std::pair<int, int> labels[] = {
        {Cmd::QuoteTiles, 205}, {Cmd::PriceBoard, 204}, {Cmd::OpenPositions, 199}, {Cmd::Summary, 200},
        {Cmd::WorkingOrders, 201}, {Cmd::PendingOrders, 218}, {Cmd::Charting, 128}, {Cmd::TradeOption, 211},
        {Cmd::ResetLayout, 210}, {Cmd::Password, 212}, {Cmd::Help, 213}, {Cmd::AllAccounts, 216},
        {Cmd::SelectAccount, 217}, {Cmd::Language, 206},
    };
    f.show();
    // English comes last, so switching to 0 is a real change and not a repeat of the start. It
    // also leaves the string table in English for later tests.
    for (int language : {1, 2, 0}) {
        f.hub().SwitchLanguageAll(language);
        // The expected captions are looked up after the switch, so LoadResString() already answers
        // in the new language.
        for (const auto& [id, text] : labels)
            EXPECT_EQ(f.ribbon()->elementText(id), LoadResString(text)) << language << " " << id;
        EXPECT_EQ(qobject_cast<QComboBox*>(f.ribbon()->element(Cmd::Language))->currentIndex(), language);
        EXPECT_EQ(dock(f, "ContractMdiView")->windowTitle(), LoadResString(205));
        EXPECT_EQ(dock(f, "WorkingOrder")->windowTitle(), LoadResString(201));
        EXPECT_EQ(f.statusBarEx()->netButton(1)->toolTip(), LoadResString(420) + LoadResString(417));
        // The loop above compares the ribbon with the string table and would still pass if neither
        // had changed language. The literal caption here shows that the table itself has switched.
        if (language == 1) {
            EXPECT_EQ(f.ribbon()->elementText(Cmd::QuoteTiles), QString::fromUtf8("报价看板"));
            f.ribbon()->setMinimized(false);
            vuka::test::saveShot(&f, "main_window_zh_CN");
        }
        if (language == 2)
            vuka::test::saveShot(&f, "main_window_zh_TW");
    }
    // Back in English: the string table's captions, not the ones of the start.
    EXPECT_EQ(f.ribbon()->elementText(Cmd::QuoteTiles), "Symbol View");
    EXPECT_EQ(f.ribbon()->elementText(Cmd::PriceBoard), "Symbol List");
    EXPECT_EQ(f.ribbon()->elementText(Cmd::Charting), "Create Charting");
    EXPECT_EQ(f.ribbon()->elementText(Cmd::TradeOption), "Trade Option");
    vuka::test::saveShot(&f, "main_window_en");
    // A font that has the Chinese characters is installed, so captions are not boxes.
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

TEST(MainFrame, MessageLogNewestOnTopAndHeadersByLanguage)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    // Entries go in at row 0 and push the older ones down, so after three calls "first" is in row
    // 2.
    f.hub().AddActionLog(L"first", std::wstring(L"t1"));
    f.hub().AddActionLog(L"second", std::wstring(L"t2"));
    f.hub().AddActionLog(L"third", std::nullopt);
    CGlentaListCtrl* list = f.actionLog()->list();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 0), "third");
    EXPECT_EQ(list->GetItemText(1, 0), "second");
    EXPECT_EQ(list->GetItemText(2, 0), "first");
    EXPECT_EQ(list->GetItemText(2, 1), "t1");
    // "third" came without a time, so the log stamps it itself: 10 characters of date, a space and
    // 8 of time make 19.
    EXPECT_EQ(list->GetItemText(0, 1).size(), 19); // "%d/%m/%Y %H:%M:%S"
    f.actionLog()->SwitchLanguage(2);
    EXPECT_EQ(list->GetColumnTitle(0), QString::fromUtf8("消息"));
    EXPECT_EQ(list->GetColumnTitle(1), QString::fromUtf8("時間"));
    // The time heading must read the same after language 3 as it did after 2.
    f.actionLog()->SwitchLanguage(3);
    EXPECT_EQ(list->GetColumnTitle(1), QString::fromUtf8("時間"));
    f.actionLog()->SwitchLanguage(0);
    EXPECT_EQ(list->GetColumnTitle(0), "Messages");
    // "Messages" has 8 characters, and 8 x 40 gives 320.
    EXPECT_EQ(list->GetColumnWidth(0), 320);   // caption length x 40 while the entries are shorter
    EXPECT_GE(list->GetColumnWidth(1), 160);
}

// Every column is at least as wide as its caption and its longest entry, in every
// language, and a longer entry that arrives later widens its column.
TEST(MainFrame, MessageLogColumnsFitCaptionsAndEntries)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    CGlentaListCtrl* list = f.actionLog()->list();
    const QFontMetrics metrics(list->GetFont());
    // Works out the width a column needs as the larger of its caption, measured in the header's
    // font, and its longest entry, measured in the list's font. The two fonts can differ, so each
    // text is measured in its own.
    auto fits = [&](int column) {
        int needed = QFontMetrics(list->GetHeaderCtrl()->font()).horizontalAdvance(list->GetColumnTitle(column));
        for (int row = 0; row < list->GetItemCount(); ++row)
            needed = std::max(needed, metrics.horizontalAdvance(list->GetItemText(row, column)));
        return list->GetColumnWidth(column) >= needed;
    };
    const std::pair<int, const char*> cases[] = {
        {1, "订单:1234 已成交 EUR/USD 买入 1.08532"}, {2, "訂單:1234 修改失敗 XAU/USD 賣出 2035.10"},
        {0, "Order:1234 Modify Failed XAU/USD Sell 2035.10 (the broker closed the market)"}};
    // Rows from earlier rounds stay in the list, so a later round also checks that the older
    // entries still fit after another language switch.
    for (const auto& [language, message] : cases) {
        f.hub().AddActionLog(QString::fromUtf8(message).toStdWString(), std::wstring(L"17/12/2026 10:00:00"));
        f.hub().SwitchLanguageAll(language);
        EXPECT_TRUE(fits(0) && fits(1)) << language;
        // The doubled text is wider than the one the column was just fitted to, so this passes
        // only if adding an entry also refits the columns, without a language switch to trigger
        // it.
        f.hub().AddActionLog(QString::fromUtf8(message).repeated(2).toStdWString(), std::nullopt);
        EXPECT_TRUE(fits(0) && fits(1)) << language << " after a longer entry";
        f.actionLog()->resize(900, 300);
        vuka::test::saveShot(f.actionLog(), QStringLiteral("message_log_%1").arg(language));
    }
}

// Help (the ribbon button and F1) shows the terminal's own help page in the language on
// the screen: the main window, order types, charts and shortcuts.
TEST(MainFrame, HelpShowsTheBuiltInPageInTheTerminalsLanguage)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    f.show();
    struct Case {
        int language;
        const char* page;
        std::vector<const char*> sections;
    };
    const Case cases[] = {
        {1, "zh_CN.html", {"主窗口", "订单类型", "图表", "快捷键"}},
        {2, "zh_TW.html", {"主視窗", "訂單類型", "圖表", "快速鍵"}},
        {0, "en.html", {"The main window", "Order types", "Charts", "Shortcuts", "Trailing Stop Order"}},
    };
    for (const Case& c : cases) {
        f.hub().SwitchLanguageAll(c.language);
        f.hub().SetLanguage(c.language);
        // Language 2 goes through the F1 key and the other two through the ribbon command, so both
        // ways in are covered.
        if (c.language == 2)
            QTest::keyClick(&f, Qt::Key_F1);
        else
            f.onCommand(Cmd::Help);
        CHelpWindow* help = f.helpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        // The source shows which page was loaded; the section titles checked below show that it
        // has its content in the right language.
        EXPECT_TRUE(help->browser()->source().toString().endsWith(QString::fromLatin1(c.page)));
        const QString text = help->browser()->toPlainText();
        for (const char* section : c.sections)
            EXPECT_TRUE(text.contains(QString::fromUtf8(section))) << c.page << " " << section;
        EXPECT_EQ(rig.services.box.texts.size(), 0u);   // no "help file missing" box
        vuka::test::saveShot(help, QStringLiteral("help_%1").arg(c.language));
    }
}

TEST(MainFrame, ARepeatedNetworkStateStartsNoSecondReconnectTimer)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    // Channels start in state 1, so this call changes nothing. The timer starts on the step from 0
    // (connected) to 1 (lost), which the next calls go through.
    f.OnNetStatus(1, 1); // already down at start: nothing
    EXPECT_FALSE(f.reconnectTimerActive(1));
    f.OnNetStatus(1, 0);
    EXPECT_EQ(f.statusBarEx()->netButton(1)->toolTip(), "PriceServer\nConnected");
    f.OnNetStatus(1, 1);
    EXPECT_TRUE(f.reconnectTimerActive(1));
    // The wait lets the timer run down a little. A restart would put the remaining time back to
    // the full interval, above the value read here, and the comparison after the repeated state
    // would fail.
    QTest::qWait(150);
    const int remaining = f.reconnectRemainingMs(1);
    f.OnNetStatus(1, 1);
    EXPECT_LE(f.reconnectRemainingMs(1), remaining); // not restarted
    f.OnNetStatus(0, 0);
    f.OnNetStatus(0, 1); // the web service has no reconnect timer
    EXPECT_FALSE(f.reconnectTimerActive(0));
    // There is no channel 5: the call must be ignored, and netState() answers -1 for it.
    f.OnNetStatus(5, 1);
    EXPECT_EQ(f.netState(5), -1);

    // A reconnect that fails keeps the timer; one that succeeds stops it.
    rig.core->reconnectResult = 3;
    f.fireReconnectTimer(1);
    // The call is waited for because the reconnect need not have reached the core when
    // fireReconnectTimer() returns.
    ASSERT_TRUE(waitUntil([&] { return rig.core->reconnectCalls == 1; }));
    // A timer that stays active gives no event to wait for, so the failed result gets 50 ms to
    // arrive before the timer is checked.
    QTest::qWait(50);
    EXPECT_TRUE(f.reconnectTimerActive(1));
    rig.core->reconnectResult = 0;
    f.fireReconnectTimer(1);
    ASSERT_TRUE(waitUntil([&] { return !f.reconnectTimerActive(1); }));
    EXPECT_EQ(rig.core->reconnectCalls, 2);
}

TEST(MainFrame, LayoutIsSavedAndRestoredPerUser)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    // The account has to be in the core before the login, since the status bar is expected to show
    // its name right afterwards.
    rig.core->accounts[L"A1001"] = CAccount();
    rig.core->accounts[L"A1001"].code = L"A1001";
    rig.core->accounts[L"A1001"].name = L"Chan Tai Man";
    ASSERT_TRUE(rig.login("client1", "pw1"));
    EXPECT_TRUE(f.loggedIn());
    EXPECT_EQ(rig.core->userId, L"CLIENT1"); // typed in lower case, sent in capitals
    EXPECT_EQ(rig.profile.registryBase(), "Workspace\\CLIENT1");
    // The default passed here is 1, so reading 0 proves that the login wrote the value.
    EXPECT_EQ(rig.profile.getIntAt("Workspace\\CLIENT1", "FirstLogin", 1), 0);
    EXPECT_EQ(f.statusBarEx()->userText(), "CLIENT1");
    EXPECT_EQ(f.statusBarEx()->accountNameText(), "Chan Tai Man");
    EXPECT_FALSE(f.hasAccountPanel()); // a client has none
    EXPECT_TRUE(f.clockRunning());
    EXPECT_EQ(f.actionLog()->list()->GetItemText(0, 0), "Logined");

    // The user hides the summary pane; the layout of the user keeps that.
    dock(f, "Summary")->hide();
    // The state is saved while Summary is hidden, and the pane is shown again after the logout.
    // The screen and the saved layout now differ, so the later logins reveal which of the two was
    // used.
    f.hub().SaveState(rig.profile.registryBase());
    rig.logout();
    EXPECT_FALSE(rig.core->online);
    dock(f, "Summary")->show();

    // Another user starts from the layout on the screen.
    ASSERT_TRUE(rig.login("AE01", "pw2", 0, 2));
    EXPECT_TRUE(f.hasAccountPanel());
    EXPECT_TRUE(f.AllAccounts());
    EXPECT_EQ(f.hub().currentAccount(), L"ALL");
    EXPECT_FALSE(dock(f, "Summary")->isHidden());
    rig.logout();
    EXPECT_FALSE(f.hasAccountPanel()); // removed at logout

    // The first user gets the saved layout back, in the language chosen at the login.
    ASSERT_TRUE(rig.login("CLIENT1", "pw1", 1));
    // AE01 left the pane visible, so a hidden pane can only come from the layout saved under
    // CLIENT1.
    EXPECT_TRUE(dock(f, "Summary")->isHidden());
    EXPECT_EQ(f.hub().GetLanguage(), 1);
    EXPECT_EQ(rig.profile.getInt("Language", 0), 1);
    EXPECT_EQ(f.ribbon()->elementText(Cmd::Summary), QString::fromUtf8("账户汇总"));
    auto users = rig.profile.workspaceUsers();
    // The order in which the profile lists its users is not part of the check, so they are sorted
    // before the comparison.
    std::sort(users.begin(), users.end());
    EXPECT_EQ(users, (std::vector<std::wstring>{L"AE01", L"CLIENT1"}));
    // The last login chose language 1; English is put back because the string table's language is
    // not tied to this rig.
    f.hub().SwitchLanguageAll(0);
}

TEST(MainFrame, LoginWhileOnlineAsksToLogOutFirst)
{
    FrameRig rig;
    rig.core->online = true;
    // No handler for a login dialog is registered here: the command has to finish with the message
    // box alone. It still returns true, unlike a login that is given up.
    EXPECT_TRUE(rig.frame->runLoginCommand());
    ASSERT_EQ(rig.services.box.texts.size(), 1u);
    EXPECT_EQ(rig.services.box.texts[0], "Logout First!");
}

TEST(MainFrame, AGivenUpLoginReleasesTheCore)
{
    FrameRig rig;
    // The handler must be registered before runLoginCommand(), which does not return until the
    // modal dialog is closed.
    whenModal<CLogin>([](CLogin* d) { d->cancelButton()->click(); });
    EXPECT_FALSE(rig.frame->runLoginCommand());
    EXPECT_TRUE(rig.core->released);
    EXPECT_EQ(rig.frame->hub().GetTradeCore(), nullptr);
}

TEST(MainFrame, ADeclinedDisclaimerEndsTheLogin)
{
    FrameRig rig;
    whenModal<CLogin>([](CLogin* d) {
        d->userBox()->setEditText("CLIENT1");
        // The disclaimer opens from within the click on the login button, so its handler is
        // registered before that click and inside the handler of the login dialog.
        whenModal<CDisclaimer>([](CDisclaimer* disclaimer) { disclaimer->cancelButton()->click(); });
        d->loginButton()->click();
    });
    EXPECT_FALSE(rig.frame->runLoginCommand());
    EXPECT_FALSE(rig.core->online);
}

TEST(MainFrame, ClosingWithCancelKeepsTheProgramRunning)
{
    FrameRig rig;
    rig.frame->show();
    // The answer is set before close(), because the question is asked and answered inside that
    // call. False stands for Cancel and has to leave both the window and the core as they were.
    rig.services.box.answers = {false};
    EXPECT_FALSE(rig.frame->close());
    EXPECT_TRUE(rig.frame->isVisible());
    EXPECT_FALSE(rig.core->released);
    // OK logs out, releases the core and closes.
    rig.core->online = true;
    rig.services.box.answers = {true};
    EXPECT_TRUE(rig.frame->close());
    EXPECT_FALSE(rig.core->online);
    EXPECT_TRUE(rig.core->released);
}

TEST(MainFrame, AccountCommands)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    rig.core->userType = 0;
    f.AddAccountPanel();
    // A second call must not add the panel again; the next check counts the elements whose id
    // contains 2315.
    f.AddAccountPanel(); // once
    EXPECT_EQ(f.ribbon()->elementIds().filter("2315").size(), 1);
    EXPECT_TRUE(f.ribbon()->isChecked(Cmd::AllAccounts));
    // The command does nothing while all accounts are already selected, so the selection is taken
    // off first.
    f.SetAllAccounts(false);
    f.onCommand(Cmd::AllAccounts);
    EXPECT_TRUE(f.AllAccounts());
    // Comparing the whole list also shows that adding the panel and SetAllAccounts(false) asked
    // the core for no update of their own.
    EXPECT_EQ(rig.core->updateWorkingOrder, std::vector<std::wstring>{L"ALL"});
    EXPECT_EQ(f.hub().GetCurrentAccountText(), L"ALL");
    f.onCommand(Cmd::AllAccounts); // already all: nothing
    EXPECT_EQ(rig.core->updateWorkingOrder.size(), 1u);
}

TEST(MainFrame, PaneCommandsToggleThePanes)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    f.show();
    EXPECT_TRUE(f.paneCommandChecked(Cmd::Summary));
    f.onCommand(Cmd::Summary);
    EXPECT_FALSE(f.paneCommandChecked(Cmd::Summary));
    EXPECT_FALSE(f.ribbon()->isChecked(Cmd::Summary));
    f.onCommand(Cmd::Summary);
    EXPECT_TRUE(f.paneCommandChecked(Cmd::Summary));
    // Reset layout brings the default back.
    f.onCommand(Cmd::Summary);
    f.onCommand(Cmd::ResetLayout);
    EXPECT_TRUE(f.paneCommandChecked(Cmd::Summary));
    // The reset must leave the profile at the registry base held in the hub's settings, or later
    // reads and saves would go to another place.
    EXPECT_EQ(rig.profile.registryBase(), f.hub().GetSettings().RegistryBase);
}

TEST(MainFrame, StyleCommandsAreWrittenNeverRead)
{
    FrameRig rig;
    rig.frame->onCommand(222);
    // The default is 0, so 222 can only have been written by the command.
    EXPECT_EQ(rig.profile.getInt("ApplicationLook", 0), 222);
    rig.frame->onCommand(217);
    EXPECT_EQ(rig.profile.getInt("ApplicationLook", 0), 217);
    rig.frame->onCommand(216);
}

} // namespace
