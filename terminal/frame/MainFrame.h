#pragma once

#include "app/TerminalParts.h"
#include "app/TerminalSettings.h"
#include "frame/HelpWindow.h"
#include "frame/PaneDialogEx.h"
#include "hub/CTaskManager.h"
#include "hub/IMainFrame.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <thread>

class CActionWnd;
#include "frame/ModifyPassword.h"
class CVUKAView;
class CXTStatusBar;
class Profile;
class QActionGroup;
class RibbonBar;

// Command ids of the frame.
namespace Cmd {
inline constexpr int Login = 2300, Logout = 2301, Lock = 2302, TradeOption = 2303, Password = 2304,
                     Charting = 2305, QuoteTiles = 2306, PriceBoard = 2307, OpenPositions = 2308,
                     Summary = 2309, WorkingOrders = 2310, PendingOrders = 2311, Language = 2313,
                     AllAccounts = 2315, SelectAccount = 2316, ResetLayout = 2317, Help = 2318,
                     WebServer = 2319, PriceServer = 2320, OrderServer = 2321, About = 57664, Exit = 57665;
}

// The terminal's main window: ribbon, status bar with the network state of the three
// broker channels and the clock, the dockable panes of the hub and the message log in the
// middle. It creates the core, runs the login, logout, lock and close sequences.
class CMainFrame : public QMainWindow, public IMainFrame, public IPaneHost
{
    Q_OBJECT
public:
    using CoreFactory = std::function<ITradeCore*()>;
    CMainFrame(Profile& profile, TerminalParts parts, TerminalSettings settings, CoreFactory coreFactory);
    ~CMainFrame() override;

    // Creation: ribbon, core, panes, status bar. False when the core or a needed window
    // cannot be created (the program ends).
    bool create();
    // The login command; false when the login was given up (the frame then closes).
    bool runLoginCommand();
    void onCommand(int id);

    CTaskManager& hub() { return m_hub; }
    RibbonBar* ribbon() const { return m_ribbon; }
    CXTStatusBar* statusBarEx() const { return m_statusBar; }
    CActionWnd* actionLog() const;
    CModifyPassword* passwordDialog() const { return m_passwordDialog; }
    CHelpWindow* helpWindow() const { return m_helpWindow; }
    const TerminalSettings& terminalSettings() const { return m_terminalSettings; }
    bool loggedIn() const { return m_loggedIn; }
    int netState(int channel) const;
    bool reconnectTimerActive(int stream) const;
    int reconnectRemainingMs(int stream) const;
    // Runs one reconnect step now (what the 5000 ms timer does).
    void fireReconnectTimer(int stream) { onReconnectTimer(stream); }
    bool clockRunning() const { return m_clock.isActive(); }
    void AddAccountPanel();
    void RemoveAccountPanel();
    bool hasAccountPanel() const;
    // Pane visibility commands: whether the pane of a command is visible (the check box).
    bool paneCommandChecked(int id) const;
    // Ends the frame without the close question (login given up, or tests).
    void closeWithoutAsking();

    // IMainFrame
    QMainWindow* mainWindow() override { return this; }
    void OnNetStatus(int channel, int state) override;
    void PostOrderMessage(const COrder& order, int kind) override;
    void RelabelRibbon(int language) override;
    void SetCredentials(const std::wstring& userId) override { m_userId = userId; }
    std::wstring UserId() const override { return m_userId; }
    void SetStatusAccount(const std::wstring& name, const std::wstring& code) override;
    bool AllAccounts() const override { return m_allAccounts; }
    void SetAllAccounts(bool all) override;
    bool PanesTakenOut() const override { return m_panesTakenOut; }
    bool AddLogLine(const std::wstring& text, const std::wstring& time) override;
    void SwitchLogLanguage(int language) override;
    void ShowMinimizedState(bool minimized) override;
    QByteArray SaveDockLayout() override;
    bool RestoreDockLayout(const QByteArray& state) override;

    // IPaneHost
    QMainWindow* hostWindow() override { return this; }
    bool panesDetached() const override { return m_panesTakenOut; }
    bool layoutReady() const override { return m_loggedIn; }

signals:
    void loggedInChanged();
    // The frame has closed for good (Exit confirmed, or closed without asking): the
    // program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildRibbon();
    void applyStyle(int command);
    void togglePane(PaneKind kind);
    void refreshChecks();
    void netTip(int channel);
    void onReconnectTimer(int stream);
    void openHelp();
    void showAbout();
    void closeCoreUsers();
    void releaseCore();
    void joinReconnects();

    Profile& m_profile;
    TerminalSettings m_terminalSettings;
    CoreFactory m_coreFactory;
    CTaskManager m_hub;
    RibbonBar* m_ribbon = nullptr;
    CXTStatusBar* m_statusBar = nullptr;
    CVUKAView* m_view = nullptr;
    QPointer<CModifyPassword> m_passwordDialog;
    QPointer<CHelpWindow> m_helpWindow;
    bool m_defaultLayoutSized = false;   // the first showing gave the default layout its sizes
    QActionGroup* m_styleGroup = nullptr;
    std::wstring m_userId;
    std::map<int, int> m_netStates{{0, 1}, {1, 1}, {2, 1}};
    int m_homeCategory = -1;
    bool m_allAccounts = false;
    bool m_panesTakenOut = false;
    bool m_loggedIn = false;
    bool m_closeConfirmed = false;
    QTimer m_clock;
    QTimer m_reconnect[3];
    std::thread m_reconnectWorker[3];
    bool m_reconnectBusy[3] = {false, false, false};
};
