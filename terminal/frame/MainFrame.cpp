/*
 * Runs the terminal's main window from start to shutdown: it builds the ribbon, has a factory
 * supply the trading core, links both to the hub m_hub, and turns ribbon, menu and status bar
 * commands into hub calls. create() must succeed before the login command is run, and a successful
 * login moves the profile from the default base to the user's own workspace. Network state reports
 * update the status bar and can start a repeating timer, whose reconnect calls run on worker
 * threads and post their results back. Each way of closing ends in releaseCore(), which takes the
 * users of the core down before the core itself. Most handlers finish by bringing the ribbon's
 * check boxes in line with the real state.
 */
#include "frame/MainFrame.h"

#include "app/Formatting.h"
#include "app/Profile.h"
#include "app/StringTable.h"
#include "frame/ActionWnd.h"
#include "frame/HelpWindow.h"
#include "frame/LockCurtain.h"
#include "frame/Login.h"
#include "frame/ModifyPassword.h"
#include "frame/Pictures.h"
#include "frame/RibbonBar.h"
#include "frame/VisualStyle.h"
#include "frame/XTStatusBar.h"
#include "hub/UiServices.h"

#include "GlentaCtrl/GlentaListCtrl.h"

#include <vuka/VukaVersion.h>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace {

QString qs(const std::wstring& s) { return QString::fromStdWString(s); }

// The pane of each visibility command.
const std::pair<int, PaneKind> kPaneCommands[] = {
    {Cmd::QuoteTiles, PaneKind::QuoteTiles},       {Cmd::PriceBoard, PaneKind::PriceBoard},
    {Cmd::OpenPositions, PaneKind::OpenPositions}, {Cmd::Summary, PaneKind::Summary},
    {Cmd::WorkingOrders, PaneKind::WorkingOrders}, {Cmd::PendingOrders, PaneKind::PendingOrders},
};

// These texts identify the category and the panel in later lookups, so adding, finding and
// removing the account panel must all use the same constant.
const QString kHome = QStringLiteral("Home");
const QString kAccountPanel = QStringLiteral("Account");

} // namespace

// The comma expression in the initialiser of m_hub sets the profile's base before the hub is
// constructed, so profile reads made during that construction already use the default base. It
// relies on m_profile being declared ahead of m_hub in the class.
CMainFrame::CMainFrame(Profile& profile, TerminalParts parts, TerminalSettings settings, CoreFactory coreFactory)
    : m_profile(profile), m_terminalSettings(std::move(settings)), m_coreFactory(std::move(coreFactory)),
      m_hub((profile.setRegistryBase(std::string(Profile::kDefaultBase)), profile), std::move(parts))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowIcon(Pictures::appIcon());
    setWindowTitle(QStringLiteral("Tarvell Securities VUKA Trading System"));
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                   QMainWindow::GroupedDragging);
    // The clock is single-shot and rearmed at the end of its own handler, so a slow update delays
    // the next tick instead of letting ticks queue up. It first starts after a successful login,
    // when the status bar exists.
    m_clock.setSingleShot(true);
    connect(&m_clock, &QTimer::timeout, this, [this] {
        m_statusBar->SetTime(qs(m_hub.GetTimeString()));
        m_clock.start(1000);
    });
    // Only streams 1 and 2 are set up. Slot 0 of the arrays exists so that the channel number can
    // be used directly as the index.
    for (int stream : {1, 2}) {
        m_reconnect[stream].setInterval(5000);
        connect(&m_reconnect[stream], &QTimer::timeout, this, [this, stream] { onReconnectTimer(stream); });
    }
}

// The order matters here: the timers stop first so that no new reconnect begins, then the workers
// are joined, since they use m_hub and destroying a joinable std::thread ends the program. The hub
// forgets the frame last, because panes may still reach it while releaseCore() deletes them.
CMainFrame::~CMainFrame()
{
    m_hub.StopPendingOrderAlert();
    for (auto& t : m_reconnect)
        t.stop();
    joinReconnects();
    if (PaneInfrastructure::host() == this)
        PaneInfrastructure::setHost(nullptr);
    releaseCore();
    m_hub.setFrame(nullptr);
}

// Blocks the calling thread until a reconnect in progress has returned. Joining leaves each thread
// non-joinable, so repeated calls do nothing more.
void CMainFrame::joinReconnects()
{
    for (auto& w : m_reconnectWorker)
        if (w.joinable())
            w.join();
}

// Ends what works with the core but leaves the core itself alive. Logout relies on that, because
// its dialog runs afterwards and still needs the core. The password dialog is held by a QPointer,
// so with no dialog open the delete acts on null.
void CMainFrame::closeCoreUsers()
{
    m_hub.CloseCoreUsers();
    // Destroying the dialog waits for a password change in progress.
    delete m_passwordDialog.data();
}

// Tears down everything that depends on the core, then the core. It is reached from both closing
// paths and again from the destructor; the later call finds no core in the hub and skips the
// release.
void CMainFrame::releaseCore()
{
    // The workers call m_hub.Reconnect(), so they must be finished before anything they might use
    // is taken away.
    joinReconnects();
    closeCoreUsers();
    // The panes call the hub and the core while they go (quote listeners, the breakdown
    // and chart history workers): they go first, while both are still there.
    for (CPaneDialogEx* p : m_hub.allPanes())
        delete p;
    m_hub.destroyOrderPopup();
    if (ITradeCore* core = m_hub.GetTradeCore()) {
        // The hub drops its pointer before the release, so code asking for the core from here on
        // gets null and not an object that is going away.
        m_hub.setCore(nullptr);
        core->Release();
    }
}

// Builds the window in dependency order and returns false when the factory is empty or gives no
// core. In that case the view and the status bar are still null, which is why several methods test
// those pointers.
bool CMainFrame::create()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    PaneInfrastructure::setHost(this);
    // At this point no style menu exists, so applyStyle() skips the check marks; buildRibbon()
    // then ticks the entry that matches VisualStyle::current().
    applyStyle(VisualStyle::kDefault);
    buildRibbon();
    m_hub.setFrame(this);
    ITradeCore* core = m_coreFactory ? m_coreFactory() : nullptr;
    if (!core)
        return false;
    m_hub.setCore(core);
    // A network report arriving during initialisation finds no status bar yet. OnNetStatus() then
    // just stores the state, and the netTip() loop below displays it once the bar has been
    // created.
    core->Initialize(&m_hub);

    m_view = new CVUKAView(&m_hub, this);
    setCentralWidget(m_view);
    m_statusBar = new CXTStatusBar(this);
    setStatusBar(m_statusBar);
    connect(m_statusBar, &CXTStatusBar::netButtonClicked, this, [this](int id) { onCommand(id); });
    for (int c = 0; c < 3; ++c)
        netTip(c);

    m_hub.CreatePanes();
    m_ribbon->setMinimized(true);
    // Panes can also be shown or hidden without a ribbon command, for instance with their own
    // close button, so the check boxes follow the docks' signal as well.
    for (auto* p : m_hub.allPanes())
        connect(p, &QDockWidget::visibilityChanged, this, [this] { refreshChecks(); });
    refreshChecks();
    return true;
}

// Creates the controls whose ids come back through onCommand(). The account panel is not built
// here; AddAccountPanel() adds it to the Home category whose index is kept in m_homeCategory.
void CMainFrame::buildRibbon()
{
    m_ribbon = new RibbonBar(this);
    setMenuWidget(m_ribbon);
    connect(m_ribbon, &RibbonBar::command, this, [this](int id) { onCommand(id); });

    m_ribbon->applicationButton()->setIcon(Pictures::appIcon());
    QMenu* file = m_ribbon->applicationMenu();
    file->setTitle(QStringLiteral("File"));
    // The object names carry the numeric command id, here Cmd::Lock = 2302, so the text must be
    // changed together with the constant.
    file->addAction(Pictures::glyph(Pictures::Glyph::Lock), QStringLiteral("Lock"), this, [this] { onCommand(Cmd::Lock); })
        ->setObjectName(QStringLiteral("cmd_2302"));
    file->addAction(Pictures::glyph(Pictures::Glyph::About), QStringLiteral("About"), this, [this] { onCommand(Cmd::About); })
        ->setObjectName(QStringLiteral("cmd_57664"));
    file->addSeparator();
    file->addAction(Pictures::glyph(Pictures::Glyph::Exit), QStringLiteral("Exit"), this, [this] { onCommand(Cmd::Exit); })
        ->setObjectName(QStringLiteral("cmd_57665"));

    m_homeCategory = m_ribbon->addCategory(kHome);
    const QString dock = QStringLiteral("Dockable Pane");
    m_ribbon->addPanel(m_homeCategory, dock);
    m_ribbon->addCheckBox(m_homeCategory, dock, Cmd::QuoteTiles, QStringLiteral("Contract View"));
    m_ribbon->addCheckBox(m_homeCategory, dock, Cmd::PriceBoard, QStringLiteral("Contract Info"));
    m_ribbon->addCheckBox(m_homeCategory, dock, Cmd::OpenPositions, QStringLiteral("Open Position"));
    m_ribbon->addCheckBox(m_homeCategory, dock, Cmd::Summary, QStringLiteral("Summary"));
    m_ribbon->addCheckBox(m_homeCategory, dock, Cmd::WorkingOrders, QStringLiteral("Order Info"));
    m_ribbon->addCheckBox(m_homeCategory, dock, Cmd::PendingOrders, QStringLiteral("Pending Order"));
    const QString tool = QStringLiteral("Tool");
    m_ribbon->addPanel(m_homeCategory, tool);
    using G = Pictures::Glyph;
    m_ribbon->addButton(m_homeCategory, tool, Cmd::Charting, QStringLiteral("Charting"), Pictures::glyph(G::Chart), true);
    m_ribbon->addButton(m_homeCategory, tool, Cmd::ResetLayout, QStringLiteral("Reset Layout"), Pictures::glyph(G::ResetLayout), true);
    m_ribbon->addButton(m_homeCategory, tool, Cmd::TradeOption, QStringLiteral("Trade Setting"), Pictures::glyph(G::TradeSetting), true);
    m_ribbon->addButton(m_homeCategory, tool, Cmd::Password, QStringLiteral("Change PassWord"), Pictures::glyph(G::Password), true);
    m_ribbon->addButton(m_homeCategory, tool, Cmd::Help, QStringLiteral("Help"), Pictures::glyph(G::Help), true);
    const QString language = QStringLiteral("Language");
    m_ribbon->addPanel(m_homeCategory, language);
    // The order of the entries is the language number: onCommand() passes the index on as the
    // language, and RelabelRibbon() selects by it. Index 0 is English, and 1 and 2 are the two
    // Chinese scripts.
    m_ribbon->addComboBox(m_homeCategory, language, Cmd::Language, QStringLiteral("Language:"),
                          {QStringLiteral("English"), QString::fromUtf8("简体中文"), QString::fromUtf8("繁体中文")});

    auto* styles = new QMenu(m_ribbon);
    m_styleGroup = new QActionGroup(styles);
    const std::pair<int, const char*> items[] = {{215, "Visual 2005"}, {220, "Visual 2008"}, {216, "Blue Style"},
                                                 {217, "Black Style"}, {218, "Silver Style"}, {219, "Aqua Style"},
                                                 {221, "Windows 7"},   {222, "Azure Style"}};
    // Each action carries its style id as data, which applyStyle() compares with the applied
    // command to move the tick. The id is copied into the lambda, since the loop variable is gone
    // when the action fires.
    for (const auto& [id, text] : items) {
        QAction* a = styles->addAction(QString::fromLatin1(text));
        a->setObjectName(QStringLiteral("cmd_%1").arg(id));
        a->setCheckable(true);
        a->setChecked(id == VisualStyle::current());
        a->setData(id);
        m_styleGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, id = id] { onCommand(id); });
    }
    m_ribbon->addTabRowMenu(QStringLiteral("Style"), styles);
}

// Replaces the ribbon texts with those of the current string table, pairing command ids with
// string ids. The two account entries are listed as well, although their panel is present only
// between AddAccountPanel() and RemoveAccountPanel().
void CMainFrame::RelabelRibbon(int language)
{
    const std::pair<int, int> labels[] = {
        {Cmd::QuoteTiles, 205}, {Cmd::PriceBoard, 204},   {Cmd::OpenPositions, 199}, {Cmd::Summary, 200},
        {Cmd::WorkingOrders, 201}, {Cmd::PendingOrders, 218}, {Cmd::Charting, 128}, {Cmd::TradeOption, 211},
        {Cmd::ResetLayout, 210}, {Cmd::Password, 212},   {Cmd::Help, 213},          {Cmd::AllAccounts, 216},
        {Cmd::SelectAccount, 217}, {Cmd::Language, 206},
    };
    for (const auto& [id, text] : labels)
        m_ribbon->setElementText(id, LoadResString(text));
    // Only 0 to 2 are valid entries of the combo box; another number leaves the selection as it
    // is.
    if (auto* combo = qobject_cast<QComboBox*>(m_ribbon->element(Cmd::Language)); combo && language >= 0 && language <= 2)
        combo->setCurrentIndex(language);
    // The tooltips hold translated text too, so they are rebuilt from the stored states, without
    // waiting for the next network report.
    if (m_statusBar)
        for (int c = 0; c < 3; ++c)
            netTip(c);
    m_ribbon->recalcLayout();
}

// --- commands ------------------------------------------------------------------------

void CMainFrame::onCommand(int id)
{
    try {
        if (VisualStyle::isStyleCommand(id)) {
            applyStyle(id);
            return;
        }
        switch (id) {
        case Cmd::Login:
            runLoginCommand();
            break;
        case Cmd::Logout: {
            // Charts, the password dialog and other users of the core are closed first, so nothing
            // is working with it while the logout dialog runs.
            closeCoreUsers();
            CLogin dialog(m_hub, this, CLogin::Logout, m_terminalSettings, this);
            dialog.exec();
            RemoveAccountPanel();
            break;
        }
        case Cmd::Lock:
            // With the frame already marked as minimised in the settings the command does nothing,
            // which also keeps a second lock dialog from opening on top of the first.
            if (!m_hub.GetSettings().Minimized) {
                // The other windows go before the frame is minimised, so none of them is
                // taken out onto the desktop above the lock dialog; they come back at unlock.
                LockCurtain curtain(this);
                m_hub.MinimizeMainWindow(1);
                // The dialog gets no parent, because a window owned by the minimised frame could
                // disappear with it. It is declared after the curtain and so destroyed before it:
                // the other windows return only when the dialog is gone.
                CLogin dialog(m_hub, this, CLogin::Lock, m_terminalSettings, nullptr);
                dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
                dialog.exec();
            }
            break;
        case Cmd::TradeOption:
            m_hub.ShowTradeOption();
            break;
        case Cmd::Password:
            // The dialog deletes itself when cancelled or closed, which sets the QPointer to null,
            // and a new one is made here. After a successful change it is merely hidden and gets
            // reused.
            if (!m_passwordDialog)
                m_passwordDialog = new CModifyPassword(m_hub, this);
            m_passwordDialog->open(m_userId);
            break;
        case Cmd::Charting:
            m_hub.OpenChart(L"", 0);
            break;
        case Cmd::Language:
            if (auto* combo = qobject_cast<QComboBox*>(m_ribbon->element(Cmd::Language)))
                m_hub.SwitchLanguageAll(combo->currentIndex());
            break;
        case Cmd::AllAccounts:
            // Choosing the option while it is on changes nothing, but the break still leads to
            // refreshChecks(), which puts back a tick that the click has cleared. The mode is left
            // only by selecting an account.
            if (m_allAccounts)
                break;
            SetAllAccounts(true);
            SetStatusAccount(L"", L"");
            m_hub.setCurrentAccountCode(L"ALL");
            m_hub.RelabelPaneCaptions(L"ALL");
            m_hub.FilterPanesByAccount(L"ALL");
            // The order panes are emptied before the core is asked for the working orders, so rows
            // of the earlier selection do not mix with the new ones.
            m_hub.ClearOrderPanes();
            if (ITradeCore* core = m_hub.GetTradeCore())
                core->UpdateWorkingOrder(L"ALL");
            break;
        case Cmd::SelectAccount: {
            const auto code = m_hub.SearchAccount();
            // Without a result from the search, the current account, the filters and the order
            // panes all stay as they were.
            if (!code)
                break;
            m_hub.SetCurrentAccount(*code);
            m_hub.setCurrentAccountCode(*code);
            m_hub.FilterPanesByAccount(*code);
            m_hub.ClearOrderPanes();
            if (ITradeCore* core = m_hub.GetTradeCore())
                core->UpdateWorkingOrder(*code);
            SetAllAccounts(false);
            break;
        }
        case Cmd::ResetLayout:
            m_hub.LoadState(std::string(Profile::kDefaultBase));
            // After reading from the default base the profile is pointed at the base held in the
            // settings, which login sets to the user's workspace, so later values are written
            // there.
            m_profile.setRegistryBase(m_hub.GetSettings().RegistryBase);
            showMaximized();
            // The stored layout keeps the sizes of the screen it was saved on: the default
            // proportions are given again for the frame as it is now.
            m_hub.SizeDefaultPanes();
            break;
        case Cmd::Help:
            openHelp();
            break;
        case Cmd::WebServer:
            messageBox().information(this, QStringLiteral("WebService"), QStringLiteral("VUKA"));
            break;
        case Cmd::PriceServer:
            messageBox().information(this, QStringLiteral("PriceServer"), QStringLiteral("VUKA"));
            break;
        case Cmd::OrderServer:
            messageBox().information(this, QStringLiteral("OutstandServer"), QStringLiteral("VUKA"));
            break;
        case Cmd::About:
            showAbout();
            break;
        case Cmd::Exit:
            close();
            break;
        default:
            // Ids that no case handles are looked up among the pane commands; an unknown id
            // matches no row and is ignored.
            for (const auto& [command, kind] : kPaneCommands)
                if (command == id)
                    togglePane(kind);
            break;
        }
    } catch (const std::exception& e) {
        messageBox().information(this, QString::fromLocal8Bit(e.what()), QStringLiteral("VUKA"));
    } catch (...) {
        messageBox().information(this, QStringLiteral("The command failed."), QStringLiteral("VUKA"));
    }
    refreshChecks();
}

void CMainFrame::togglePane(PaneKind kind)
{
    CPaneDialogEx* p = m_hub.pane(kind);
    if (!p)
        return;
    if (p->isVisible()) {
        p->hide();
    } else {
        p->show();
        p->raise();
    }
}

// Uses isHidden() and not isVisible(), because a child of a window that is not on the screen is
// never visible. During create() the frame is not shown yet, and isVisible() would leave each box
// unticked. The const_cast is needed because pane() is not a const method.
bool CMainFrame::paneCommandChecked(int id) const
{
    for (const auto& [command, kind] : kPaneCommands)
        if (command == id)
            if (CPaneDialogEx* p = const_cast<CTaskManager&>(m_hub).pane(kind))
                return !p->isHidden();
    return false;
}

// Sets the boxes from the real state of the panes and from m_allAccounts, never from what was
// clicked, so it may be called at any time once the ribbon exists.
void CMainFrame::refreshChecks()
{
    if (!m_ribbon)
        return;
    for (const auto& [command, kind] : kPaneCommands)
        m_ribbon->setChecked(command, paneCommandChecked(command));
    m_ribbon->setChecked(Cmd::AllAccounts, m_allAccounts);
}

// Logs in and then switches the terminal to the user's workspace. It returns false without a core
// or when the dialog is given up, which also closes the frame; when already online it shows a
// message and returns true with nothing changed.
bool CMainFrame::runLoginCommand()
{
    ITradeCore* core = m_hub.GetTradeCore();
    if (!core)
        return false;
    if (core->IsOnline()) {
        messageBox().information(this, QStringLiteral("Logout First!"), QStringLiteral("VUKA"));
        return true;
    }
    // A hidden frame is not used as parent, so the login dialog can stand alone when it appears
    // before the main window.
    CLogin dialog(m_hub, this, CLogin::Login, m_terminalSettings, isVisible() ? this : nullptr);
    if (dialog.exec() != QDialog::Accepted) {
        closeWithoutAsking();
        return false;
    }
    m_statusBar->SetUser(qs(core->GetUserID()));
    m_statusBar->SetTime(qs(m_hub.GetTimeString()));
    m_clock.start(1000);
    // For a client user the status bar shows the first account of the cache, which is the one with
    // the smallest key, since std::map is sorted. An empty cache leaves the display unchanged.
    if (core->GetUserType() == UserType::Client) {
        std::map<std::wstring, CAccount> accounts;
        if (core->GetAccountCache(accounts) && !accounts.empty())
            SetStatusAccount(accounts.begin()->second.name, accounts.begin()->second.code);
    }
    // The language must be read before the base changes, as it belongs to the base used during
    // login. If that holds 2 and the workspace holds 0, reading it later would give 0 and undo the
    // choice; here 2 is kept and written into the workspace below.
    const int language = static_cast<int>(m_profile.getInt("Language", 0));
    const std::string base = Profile::workspaceBase(core->GetUserID());
    m_hub.GetSettings().RegistryBase = base;
    m_profile.setRegistryBase(base);
    // A workspace without a FirstLogin value reads as 1: the present layout is saved as its
    // starting point and the mark is set to 0. On the next login the 0 leads to the other branch,
    // which loads what was stored.
    if (m_profile.getInt("FirstLogin", 1) != 0) {
        m_hub.SaveState(base);
        m_profile.setInt("FirstLogin", 0);
    } else {
        m_hub.LoadState(base);
        m_hub.GetSettings().load(m_profile);
        m_profile.setInt("Language", language);
        m_hub.SwitchLanguageAll(language);
        // The settings follow the language on the screen, so that the lock screen and the
        // next login dialog do not switch the terminal back to the stored one.
        m_hub.GetSettings().Language = language;
    }
    // layoutReady() reports this flag to the panes, so it is set only after the workspace has been
    // saved or restored.
    m_loggedIn = true;
    emit loggedInChanged();
    return true;
}

// Adds the panel at most once and starts it in the all-accounts mode, with the hub's account code
// and the check box set together so that they agree.
void CMainFrame::AddAccountPanel()
{
    if (hasAccountPanel())
        return;
    m_ribbon->addPanel(m_homeCategory, kAccountPanel);
    m_ribbon->addCheckBox(m_homeCategory, kAccountPanel, Cmd::AllAccounts, LoadResString(216));
    m_ribbon->addButton(m_homeCategory, kAccountPanel, Cmd::SelectAccount, LoadResString(217),
                        Pictures::glyph(Pictures::Glyph::Account), false);
    m_hub.setCurrentAccountCode(L"ALL");
    SetAllAccounts(true);
    refreshChecks();
}

void CMainFrame::RemoveAccountPanel()
{
    m_ribbon->removePanel(m_homeCategory, kAccountPanel);
}

bool CMainFrame::hasAccountPanel() const
{
    return m_ribbon->hasPanel(m_homeCategory, kAccountPanel);
}

// Applies a style to the whole application, moves the tick in the style menu and stores the choice
// under the profile's current base. Override cursors form a stack, so the set and the restore must
// stay paired.
void CMainFrame::applyStyle(int command)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        VisualStyle::apply(*app, command);
    if (m_styleGroup)
        for (QAction* a : m_styleGroup->actions())
            a->setChecked(a->data().toInt() == command);
    update();
    m_profile.setInt("ApplicationLook", command);
    QApplication::restoreOverrideCursor();
}

// The window is created on first use and then kept. The QPointer turns null if it is destroyed
// elsewhere, and the next call makes a new one.
void CMainFrame::openHelp()
{
    if (!m_helpWindow)
        m_helpWindow = new CHelpWindow(this);
    m_helpWindow->ShowPage(m_hub.GetLanguage());
}

void CMainFrame::showAbout()
{
    QDialog about(this);
    about.setObjectName(QStringLiteral("AboutDlg"));
    about.setWindowTitle(QStringLiteral("About VUKA"));
    auto* layout = new QVBoxLayout(&about);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(&about);
    icon->setPixmap(Pictures::appIcon().pixmap(48, 48));
    auto* text = new QLabel(QStringLiteral("VUKA " VUKA_VERSION_TEXT), &about);
    text->setObjectName(QStringLiteral("ctl_1001"));
    row->addWidget(icon);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

// --- network state -------------------------------------------------------------------

int CMainFrame::netState(int channel) const
{
    const auto it = m_netStates.find(channel);
    return it == m_netStates.end() ? -1 : it->second;
}

bool CMainFrame::reconnectTimerActive(int stream) const
{
    return stream >= 1 && stream <= 2 && m_reconnect[stream].isActive();
}

// The -1 for a stream out of range is the same value QTimer gives for a timer that is not running,
// so callers have one value for "no reconnect due".
int CMainFrame::reconnectRemainingMs(int stream) const
{
    return stream >= 1 && stream <= 2 ? m_reconnect[stream].remainingTime() : -1;
}

// Builds the tooltip from the channel's name and a text for its state: channel 2 in state 0 gives
// string 421 followed by 418. Other states show the name alone. The status bar must exist, which
// the callers make sure of.
void CMainFrame::netTip(int channel)
{
    const int state = netState(channel);
    QString tip = LoadResString(419 + channel);
    if (state == 0)
        tip += LoadResString(418);
    else if (state == 1)
        tip += LoadResString(417);
    m_statusBar->setNetState(channel, state, tip);
}

// Records a channel's state and starts the reconnect timer when channel 1 or 2 goes to state 1.
// Channel 0 is only displayed. A return to state 0 does not stop the timer; that is done by a
// reconnect that gives 0.
void CMainFrame::OnNetStatus(int channel, int state)
{
    if (channel < 0 || channel > 2)
        return;
    auto it = m_netStates.find(channel);
    if (it != m_netStates.end()) {
        // Repeated reports end here. The states begin as 1, so a first report of 1 changes nothing
        // and starts no timer; a channel has to leave state 1 before a fall back to it counts.
        if (it->second == state)
            return;
        it->second = state;
    }
    if (m_statusBar)
        netTip(channel);
    if (state == 1 && (channel == 1 || channel == 2) && !m_reconnect[channel].isActive())
        m_reconnect[channel].start();
}

void CMainFrame::onReconnectTimer(int stream)
{
    // The reconnect is a network call: it runs off the user-interface thread, one at a time.
    if (m_reconnectBusy[stream])
        return;
    // The earlier thread has already posted its result but still counts as joinable, and assigning
    // to a joinable std::thread would end the program. The wait is short, since posting was its
    // last step.
    if (m_reconnectWorker[stream].joinable())
        m_reconnectWorker[stream].join();
    m_reconnectBusy[stream] = true;
    QPointer<CMainFrame> self(this);
    m_reconnectWorker[stream] = std::thread([this, self, stream] {
        const int r = m_hub.Reconnect(stream);
        // The result is handled on the frame's own thread, so the busy flag and the timer are not
        // touched by the worker. A result of 0 stops the timer; with another result it goes on and
        // tries again.
        QMetaObject::invokeMethod(this, [this, self, stream, r] {
            if (!self)
                return;
            m_reconnectBusy[stream] = false;
            if (r == 0)
                m_reconnect[stream].stop();
        }, Qt::QueuedConnection);
    });
}

// --- the order popup, the log, layout ----------------------------------------------------

void CMainFrame::PostOrderMessage(const COrder& order, int kind)
{
    QMetaObject::invokeMethod(this, [this, copy = COrder(order), kind] {
        if (IOrderPopup* popup = m_hub.orderPopup())
            popup->AddOrder(copy, kind);
    }, Qt::QueuedConnection);
}

void CMainFrame::SetStatusAccount(const std::wstring& name, const std::wstring& code)
{
    if (m_statusBar)
        m_statusBar->SetAccount(qs(name), qs(code));
}

void CMainFrame::SetAllAccounts(bool all)
{
    m_allAccounts = all;
    if (m_ribbon)
        m_ribbon->setChecked(Cmd::AllAccounts, all);
}

CActionWnd* CMainFrame::actionLog() const
{
    return m_view ? m_view->log() : nullptr;
}

// Returns false while the view does not exist yet, which tells the caller that the line was not
// written.
bool CMainFrame::AddLogLine(const std::wstring& text, const std::wstring& time)
{
    if (!m_view)
        return false;
    m_view->log()->AddLine(qs(text), qs(time));
    return true;
}

void CMainFrame::SwitchLogLanguage(int language)
{
    if (m_view)
        m_view->log()->SwitchLanguage(language);
}

void CMainFrame::ShowMinimizedState(bool minimized)
{
    if (minimized)
        showMinimized();
    else
        showMaximized();
}

// Qt identifies docks and toolbars in this data by their object names, so a renamed pane no longer
// finds its place in a stored layout.
QByteArray CMainFrame::SaveDockLayout()
{
    return saveState();
}

bool CMainFrame::RestoreDockLayout(const QByteArray& state)
{
    return restoreState(state);
}

// --- close, minimise ------------------------------------------------------------------

void CMainFrame::closeWithoutAsking()
{
    // The flag must be set before close(), because closeEvent() then accepts at once and asks
    // nothing.
    m_closeConfirmed = true;
    m_hub.StopPendingOrderAlert();
    releaseCore();
    close();
}

// Either accepts at once, when closing is already confirmed, or asks, runs the logout dialog and
// only then releases the core. closed() is emitted on both accepting paths.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_closeConfirmed) {
        event->accept();
        emit closed();
        return;
    }
    // Refusing comes first, so both early returns below leave the window open; the event is
    // accepted only after the question and the logout dialog have been passed.
    event->ignore();
    if (!messageBox().askOkCancel(this, LoadResString(102), QStringLiteral("VUKA"), false))
        return;
    closeCoreUsers();
    CLogin dialog(m_hub, this, CLogin::Logout, m_terminalSettings, this);
    if (dialog.exec() == QDialog::Rejected)
        return;
    m_hub.StopPendingOrderAlert();
    m_clock.stop();
    for (auto& t : m_reconnect)
        t.stop();
    // This has to follow the logout dialog, which still works with the hub and its core.
    releaseCore();
    m_closeConfirmed = true;
    event->accept();
    emit closed();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_defaultLayoutSized || isMinimized())
        return;
    // The panes were sized when they were created, before the frame had been laid out at
    // its size on the screen; the first time it is shown they get their default sizes for
    // that size, and that is the default layout Reset Layout brings back.
    m_defaultLayoutSized = true;
    // When the first showing comes after login, the panes already have the user's layout. Sizing
    // them now would overwrite it and store it as the default.
    if (m_loggedIn)
        return;
    m_hub.SizeDefaultPanes();
    m_hub.SaveState(std::string(Profile::kDefaultBase));
}

// Takes floating panes off the desktop while the frame is minimised and brings them back
// afterwards. Comparing the old state with the present one leaves out changes that do not involve
// minimising, such as going from normal to maximised.
void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimized) {
        if (PaneInfrastructure::floatingCount() != 0) {
            // The layout is saved while the panes are still floating, as their places could not be
            // read back once detached. The flag is raised before the detaching so that
            // panesDetached() already answers true during it.
            m_hub.SaveState(std::string(Profile::kUserRunBase));
            m_panesTakenOut = true;
            PaneInfrastructure::DetachFloatingPanes();
        }
    } else if (!isMinimized() && wasMinimized) {
        if (m_panesTakenOut && PaneInfrastructure::floatingCount() > 0) {
            // The panes must belong to the frame again before the stored layout is loaded onto
            // them. The flag falls last, so panes asking during the restore still see themselves
            // as taken out.
            PaneInfrastructure::RestoreDetachedPanes(this);
            m_hub.LoadState(std::string(Profile::kUserRunBase));
            m_profile.setRegistryBase(m_hub.GetSettings().RegistryBase);
            m_panesTakenOut = false;
        }
        m_panesTakenOut = false;
    }
}

// F1 gets here when the focused widget has not used the key itself; other keys go on to the base
// class.
void CMainFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        openHelp();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
