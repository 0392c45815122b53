#include "hub/CTaskManager.h"

#include "app/Formatting.h"
#include "app/Profile.h"
#include "app/StringTable.h"
#include "frame/PaneDialogEx.h"
#include "frame/PlaceholderPane.h"
#include "hub/IMainFrame.h"
#include "hub/OrderDialogs.h"
#include "hub/UiServices.h"

#include "platform/base/Numbers.h"
#include "platform/base/ModulePath.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace {

QString qs(const std::wstring& s) { return QString::fromStdWString(s); }

QWidget* frameWidget(IMainFrame* frame) { return frame ? frame->mainWindow() : nullptr; }

} // namespace

CTaskManager::CTaskManager(Profile& profile, TerminalParts parts, QObject* parent)
    : QObject(parent), m_profile(profile), m_parts(std::move(parts))
{
    m_settings.load(m_profile);
    m_alertTimer.setSingleShot(false);
    connect(&m_alertTimer, &QTimer::timeout, this, [this] { onAlertTimer(); });
}

CTaskManager::~CTaskManager()
{
    m_alertTimer.stop();
}

// --- threads -----------------------------------------------------------------------

void CTaskManager::postToUiThread(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, [fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
            // A routing failure must not end the event loop; the next event goes on.
        }
    }, Qt::QueuedConnection);
}

void CTaskManager::runOnUiThread(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(this, [&fn] {
        try {
            fn();
        } catch (...) {
        }
    }, Qt::BlockingQueuedConnection);
}

// --- panes -------------------------------------------------------------------------

template <typename T> T* CTaskManager::paneAs(PaneKind kind) const
{
    const auto it = m_panes.find(kind);
    if (it == m_panes.end() || !it->second)
        return nullptr;
    return dynamic_cast<T*>(it->second.data());
}

CPaneDialogEx* CTaskManager::pane(PaneKind kind) const
{
    const auto it = m_panes.find(kind);
    return it == m_panes.end() ? nullptr : it->second.data();
}

std::vector<CPaneDialogEx*> CTaskManager::allPanes() const
{
    std::vector<CPaneDialogEx*> panes;
    for (const auto& [kind, p] : m_panes)
        if (p)
            panes.push_back(p.data());
    for (auto* p : m_furtherCharts)
        panes.push_back(p);
    return panes;
}

void CTaskManager::addPane(PaneKind kind, CPaneDialogEx* p)
{
    m_panes[kind] = p;
}

int CTaskManager::CreatePanes()
{
    QMainWindow* window = frameWidget(m_frame) ? m_frame->mainWindow() : nullptr;
    PaneInfrastructure::CalcFloatRect();
    if (m_parts.orderDialogs && !m_orderDialogs)
        m_orderDialogs = m_parts.orderDialogs(*this, window);

    static const PaneKind order[] = {PaneKind::QuoteTiles, PaneKind::PriceBoard, PaneKind::WorkingOrders,
                                     PaneKind::PendingOrders, PaneKind::TradeHistory, PaneKind::OpenPositions,
                                     PaneKind::Summary, PaneKind::Chart};
    int result = 1;
    for (PaneKind kind : order) {
        if (pane(kind))
            continue;
        const int number = kind == PaneKind::Chart ? ++m_chartCounter : 0;
        CPaneDialogEx* created = nullptr;
        const auto it = m_parts.panes.find(kind);
        if (it != m_parts.panes.end() && it->second)
            created = it->second(*this, window, number);
        else
            created = CPlaceholderPane::create(*this, kind, window, number);
        if (!created) {
            result = 0;
            break;
        }
        m_panes[kind] = created;
    }
    if (!window)
        return result;

    auto* tiles = pane(PaneKind::QuoteTiles);
    auto* board = pane(PaneKind::PriceBoard);
    auto* chart = pane(PaneKind::Chart);
    auto* working = pane(PaneKind::WorkingOrders);
    auto* pending = pane(PaneKind::PendingOrders);
    auto* positions = pane(PaneKind::OpenPositions);
    auto* summary = pane(PaneKind::Summary);
    auto* history = pane(PaneKind::TradeHistory);
    for (auto* p : allPanes())
        p->setAllowedAreas(Qt::AllDockWidgetAreas);

    if (tiles) {
        window->addDockWidget(Qt::TopDockWidgetArea, tiles, Qt::Horizontal);
        // The chart goes to the right of the tile group, over the same height.
        if (chart)
            window->addDockWidget(Qt::TopDockWidgetArea, chart, Qt::Horizontal);
        if (board)
            window->tabifyDockWidget(tiles, board);
        tiles->raise();
    } else if (chart) {
        window->addDockWidget(Qt::TopDockWidgetArea, chart);
    }
    if (working) {
        window->addDockWidget(Qt::LeftDockWidgetArea, working);
        for (auto* p : {pending, positions, summary, history})
            if (p)
                window->tabifyDockWidget(working, p);
        // The last activated tab stays in front: the open positions.
        if (positions)
            positions->raise();
        else if (pending)
            pending->raise();
    }
    SizeDefaultPanes();
    SaveState(m_profile.registryBase());
    return result;
}

void CTaskManager::SizeDefaultPanes()
{
    QMainWindow* window = frameWidget(m_frame) ? m_frame->mainWindow() : nullptr;
    if (!window)
        return;
    // Sizes given to docks of a window that has not been laid out are shared out again
    // when it is: lay it out at its present size first.
    if (window->layout())
        window->layout()->activate();
    const int W = window->width(), H = window->height();
    auto* tiles = pane(PaneKind::QuoteTiles);
    auto* chart = pane(PaneKind::Chart);
    auto* working = pane(PaneKind::WorkingOrders);
    auto docked = [&](CPaneDialogEx* p) { return p && !p->isFloating(); };
    if (docked(tiles)) {
        window->resizeDocks({tiles}, {H / 2}, Qt::Vertical);
        if (docked(chart) && window->dockWidgetArea(chart) == window->dockWidgetArea(tiles))
            window->resizeDocks({tiles, chart}, {W / 2, W - W / 2}, Qt::Horizontal);
        else
            window->resizeDocks({tiles}, {W / 2}, Qt::Horizontal);
    }
    if (docked(working)) {
        window->resizeDocks({working}, {5 * (W / 7)}, Qt::Horizontal);
        window->resizeDocks({working}, {2 * (H / 8)}, Qt::Vertical);
    }
}

void CTaskManager::RelabelPaneCaptions(const std::wstring& account)
{
    for (PaneKind kind : {PaneKind::WorkingOrders, PaneKind::Summary, PaneKind::TradeHistory,
                          PaneKind::PendingOrders, PaneKind::OpenPositions})
        if (auto* p = pane(kind))
            p->relabelCaption(account);
}

void CTaskManager::FilterPanesByAccount(const std::wstring& account)
{
    auto* positions = paneAs<IOpenPositionPane>(PaneKind::OpenPositions);
    if (account != L"ALL") {
        if (positions)
            positions->ClearList();
        RefreshSummary();
        if (positions) {
            positions->SetAccountFilter(account);
            positions->ResetCurrentRow();
        }
        return;
    }
    if (positions) {
        positions->SetAccountFilter(L"");
        positions->ClearList();
    }
    if (auto* summary = paneAs<ISummaryPane>(PaneKind::Summary)) {
        summary->RemoveUserMenu();
        summary->SetAccountText(L"");
        summary->ClearList();
    }
}

void CTaskManager::ClearOrderPanes()
{
    if (auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders))
        working->ClearOrders();
    if (auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory))
        history->ClearAll();
}

// --- ITraderGui: copied and handed to the user-interface thread ----------------------

void CTaskManager::OnNetStatusChange(int which, int state)
{
    postToUiThread([this, which, state] {
        if (m_frame)
            m_frame->OnNetStatus(which, state);
    });
}

void CTaskManager::OnOrderHistory(int status, COrder& order)
{
    postToUiThread([this, status, copy = COrder(order)] { routeOrderHistory(status, copy); });
}

void CTaskManager::OnOrderStatusChange(int status, COrder& order)
{
    postToUiThread([this, status, copy = COrder(order)] { routeOrderStatusChange(status, copy); });
}

void CTaskManager::OnOpenPositionChange(CPosition* position)
{
    if (!position)
        return;
    postToUiThread([this, copy = CPosition(*position)] {
        if (auto* p = paneAs<IOpenPositionPane>(PaneKind::OpenPositions))
            p->OnPositionChange(copy);
    });
}

void CTaskManager::OnSummaryChange(CSummary* summary)
{
    if (!summary)
        return;
    postToUiThread([this, copy = CSummary(*summary)] {
        if (auto* p = paneAs<ISummaryPane>(PaneKind::Summary))
            p->OnSummaryChange(copy);
    });
}

void CTaskManager::routeOrderHistory(int status, const COrder& order)
{
    auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders);
    auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders);
    auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory);
    switch (status) {
    case 1: case 2: case 8:
        if (working) working->InsertOrder(order);
        break;
    case 3: case 9:
        if (pending) pending->InsertOrder(order);
        break;
    case 5: case 10: case 11:
        if (history) history->AddWithdrawn(order);
        break;
    case 6: case 12:
        if (history) history->AddRejected(order);
        break;
    case 7: case 13:
        if (history) history->AddDone(order);
        break;
    default:
        break;
    }
}

void CTaskManager::routeOrderStatusChange(int status, const COrder& order)
{
    auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders);
    auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders);
    auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory);
    const auto removeWorking = [&] { return working && working->RemoveOrder(order); };
    const auto removePending = [&] { return pending && pending->RemoveOrder(order); };
    const auto addWithdrawn = [&] { if (history) history->AddWithdrawn(order); };
    const auto addRejected = [&] { if (history) history->AddRejected(order); };
    const auto addDone = [&] { if (history) history->AddDone(order); };

    std::wstring filter;
    const int type = m_core ? m_core->GetUserType() : UserType::Client;
    if (type == UserType::Supervisor && !order.accode.empty()) {
        switch (status) {
        case 1: case 2: case 7: case 13: removePending(); break;
        case 3: case 9: if (pending) pending->InsertOrder(order); break;
        case 5: case 11: if (removePending()) addWithdrawn(); break;
        case 6: case 12: if (removePending()) addRejected(); break;
        default: break;
        }
    }
    if (type == UserType::Supervisor || type == UserType::AccountExecutive)
        filter = m_currentAccount;
    if (type == UserType::Client || filter == L"ALL" || order.accode == filter) {
        switch (status) {
        case 1: case 2:
            removePending();
            if (working) working->InsertOrder(order);
            break;
        case 3: case 9:
            if (pending) pending->InsertOrder(order);
            break;
        case 5:
            if (removeWorking()) {
                addWithdrawn();
            } else if (removePending()) {
                addWithdrawn();
            } else if (history && history->RemoveDone(order)) {
                addWithdrawn();
                if (auto* s = paneAs<ISummaryPane>(PaneKind::Summary)) s->Refresh();
                if (auto* p = paneAs<IOpenPositionPane>(PaneKind::OpenPositions)) p->Refresh();
            }
            break;
        case 6: case 12:
            if (removeWorking()) addRejected();
            if (removePending()) addRejected();
            break;
        case 7: case 13:
            if (!removeWorking())
                removePending();
            addDone();
            sound().beep(1150, 550);
            break;
        case 8:
            if (removeWorking()) addDone();
            if (working) working->InsertOrder(order);
            break;
        case 10:
            removeWorking();
            break;
        case 11:
            if (removeWorking()) addWithdrawn();
            if (removePending()) addWithdrawn();
            break;
        default:
            break;
        }
    }
    ShowOrderStatusMessage(status, order);
}

// --- messages ----------------------------------------------------------------------

void CTaskManager::ShowOrderStatusMessage(int kind, const COrder& order)
{
    struct Row { const wchar_t* format; int time; bool popup; }; // time: 0 now, 1 done, 2 leg done
    static const Row rows[18] = {
        {nullptr, 0, false},
        {L"Order:%s Input OK", 0, false},
        {L"Order:%s Outstanding", 0, false},
        {L"Order:%s Pending Approve", 1, true},
        {nullptr, 0, false},
        {L"Order:%s Cancel", 1, true},
        {L"Order:%s Reject", 1, true},
        {L"Order:%s Done", 1, true},
        {L"Order:%s Outstanding", 2, false},
        {L"Order:%s Pending Approve", 2, true},
        {L"Order:%s Modify", 2, false},
        {L"Order:%s Cancel", 1, true},
        {L"Order:%s Reject", 2, true},
        {L"Order:%s Done", 2, true},
        {L"Order:%s Input Failed", 1, true},
        {L"Order:%s Cancel Failed", 1, true},
        {L"Order:%s Modify Failed", 1, true},
        {L"Order:%s Input Outcome Unknown", 0, true},
    };
    if (kind < 1 || kind > 17 || !rows[kind].format)
        return;
    std::wstring text = rows[kind].format;
    text.replace(text.find(L"%s"), 2, order.order_code);
    std::optional<std::wstring> time;
    if (rows[kind].time == 1)
        time = order.done_time;
    else if (rows[kind].time == 2)
        time = order.leg_done_time;
    AddActionLog(text, time);
    if (rows[kind].popup && m_frame)
        m_frame->PostOrderMessage(order, kind);
}

void CTaskManager::AddActionLog(const std::wstring& text, const std::optional<std::wstring>& time)
{
    if (QThread::currentThread() != thread()) {
        postToUiThread([this, text, time] { AddActionLog(text, time); });
        return;
    }
    if (m_frame)
        m_frame->AddLogLine(text, time ? *time : GetTimeString());
}

void CTaskManager::CloseCoreUsers()
{
    if (m_orderDialogs)
        m_orderDialogs->CloseAll();
    // A chart window leaves the list when it is destroyed; work on a copy.
    const std::vector<CPaneDialogEx*> charts = m_furtherCharts;
    for (CPaneDialogEx* chart : charts)
        delete chart;
    m_furtherCharts.clear();
}

IOrderPopup* CTaskManager::orderPopup()
{
    if (!m_orderPopup && m_parts.orderPopup)
        m_orderPopup = m_parts.orderPopup(*this, frameWidget(m_frame));
    return m_orderPopup;
}

void CTaskManager::destroyOrderPopup()
{
    if (auto* w = dynamic_cast<QObject*>(m_orderPopup))
        w->deleteLater();
    else
        delete m_orderPopup;
    m_orderPopup = nullptr;
}

// --- settings and language -----------------------------------------------------------

std::wstring CTaskManager::GetTimeString()
{
    return LocalTimeString();
}

void CTaskManager::SetLanguage(int language)
{
    m_settings.Language = language;
    m_profile.setInt("Language", language);
}

void CTaskManager::SwitchLanguageAll(int language)
{
    if (language < 0 || language > 2)
        return;
    LanguageModule::load(language);
    if (m_frame)
        m_frame->RelabelRibbon(language);
    for (auto* p : allPanes())
        p->SwitchLanguage(language);
    for (auto* p : allPanes())
        if (auto* chart = dynamic_cast<IChartPane*>(p); chart && chart->HasControl())
            chart->SetLanguage(language);
    if (m_frame)
        m_frame->SwitchLogLanguage(language);
    if (m_orderPopup)
        m_orderPopup->SwitchLanguage(language);
    if (m_orderDialogs)
        m_orderDialogs->SwitchLanguage(language);
    m_profile.setInt("Language", language);
    emit languageSwitched(language);
}

void CTaskManager::SetCurrentAccount(const std::wstring& account)
{
    if (account.empty() || !m_core)
        return;
    m_core->SetCurAccount(account);
    if (m_frame) {
        m_frame->SetStatusAccount(m_core->GetACName(account), account);
        m_frame->SetAllAccounts(false);
    }
    m_currentAccount = account;
    RelabelPaneCaptions(account);
}

std::wstring CTaskManager::GetCurrentAccountText()
{
    const int type = m_core ? m_core->GetUserType() : UserType::Client;
    if (type != UserType::Supervisor && type != UserType::AccountExecutive)
        return {};
    if (m_frame && m_frame->AllAccounts())
        return L"ALL";
    return m_currentAccount;
}

bool CTaskManager::PanesTakenOut()
{
    return m_frame && m_frame->PanesTakenOut();
}

// --- login and logout (worker threads) ---------------------------------------------------

int CTaskManager::Login(const std::wstring& userId, const std::wstring& password, ILoginGui* progress)
{
    if (!m_core)
        return 0;
    runOnUiThread([&] {
        if (m_frame)
            m_frame->SetCredentials(userId);
    });
    if (progress)
        progress->OnLoginProgress(10);
    const int r = m_core->Login(userId, password, progress);
    if (r != LoginResult::Ok) {
        const wchar_t* text = r == 1 ? L"The User Have Logined!" : r == 2 ? L"Logined Failed!"
                              : r == 3 ? L"Login is suspended!" : nullptr;
        if (text)
            runOnUiThread([&] { messageBox().information(frameWidget(m_frame), qs(text), EnglishResString(Str::AppTitle)); });
        return 0;
    }
    if (progress) {
        progress->OnLoginProgress(85);
        progress->OnLoginProgress(90);
    }
    runOnUiThread([&] {
        if (auto* s = paneAs<ISummaryPane>(PaneKind::Summary))
            s->BuildAccountMenu();
    });
    if (progress)
        progress->OnLoginProgress(95);
    runOnUiThread([&] {
        for (auto* p : allPanes())
            if (auto* chart = dynamic_cast<IChartPane*>(p))
                chart->LoadContracts();
    });
    std::map<std::wstring, CAccount> accounts;
    std::vector<std::wstring> codes;
    if (m_core->GetAccountCache(accounts))
        for (const auto& [code, account] : accounts)
            codes.push_back(code);
    runOnUiThread([&] {
        if (m_orderDialogs)
            m_orderDialogs->SetAccountCodes(codes);
    });
    if (progress)
        progress->OnLoginProgress(100);
    return 1;
}

int CTaskManager::Logout(ILoginGui* progress)
{
    if (!m_core)
        return 1;
    // The dialogs hold this user's accounts and quotes: they do not survive the logout.
    runOnUiThread([&] { CloseCoreUsers(); });
    m_core->Logout(progress);
    if (progress)
        progress->OnLoginProgress(81);
    runOnUiThread([&] {
        StopPendingOrderAlert();
        if (auto* tiles = paneAs<IQuoteTilePane>(PaneKind::QuoteTiles); tiles && tiles->QuoteListener())
            m_core->RemoveAdapter(tiles->QuoteListener(), 0);
        if (auto* board = paneAs<IPriceBoardPane>(PaneKind::PriceBoard); board && board->QuoteListener())
            m_core->RemoveAdapter(board->QuoteListener(), 0);
        if (auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders); working && working->QuoteListener())
            m_core->RemoveAdapter(working->QuoteListener(), 0);
        if (auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders))
            working->ClearOrders();
        if (auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders))
            pending->ClearOrders();
        if (auto* positions = paneAs<IOpenPositionPane>(PaneKind::OpenPositions)) {
            positions->SetAccountFilter(L"");
            positions->ClearList();
        }
        if (auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory))
            history->ClearAll();
        if (auto* summary = paneAs<ISummaryPane>(PaneKind::Summary)) {
            summary->RemoveUserMenu();
            summary->SetAccountText(L"");
            summary->ClearList();
        }
    });
    if (progress)
        progress->OnLoginProgress(99);
    return 1;
}

int CTaskManager::ChangePassword(const std::wstring& userId, const std::wstring& oldPassword,
                                 const std::wstring& newPassword)
{
    if (!m_core)
        return 0;
    return m_core->ChangePwd(userId, oldPassword, newPassword) == 0 ? 1 : 0;
}

int CTaskManager::MinimizeMainWindow(int flag)
{
    if (m_frame)
        m_frame->ShowMinimizedState(flag != 0);
    m_settings.Minimized = flag != 0;
    return 1;
}

// --- supervisor alert ----------------------------------------------------------------

void CTaskManager::StartPendingOrderAlert()
{
    // One alert at a time: a second supervisor login restarts the same timer.
    m_alertTimer.start(2000);
}

void CTaskManager::StopPendingOrderAlert()
{
    m_alertTimer.stop();
}

void CTaskManager::onAlertTimer()
{
    if (m_alertTimer.interval() != 500)
        m_alertTimer.setInterval(500);
    auto* pending = paneAs<IPendingOrderPane>(PaneKind::PendingOrders);
    if (pending && !pending->IsTreeEmpty()) {
        const auto file = platform::executablePath().parent_path() / "AmendRequest.wav";
        sound().playFile(QString::fromStdString(file.string()));
    }
}

// --- charts, orders, contracts ----------------------------------------------------------

int CTaskManager::OpenChart(const std::wstring&, int)
{
    auto* chart = pane(PaneKind::Chart);
    QMainWindow* window = m_frame ? m_frame->mainWindow() : nullptr;
    if (chart && !chart->isVisible()) {
        chart->show();
        chart->raise();
        chart->activateWindow();
        return 0;
    }
    const auto it = m_parts.panes.find(PaneKind::Chart);
    if (it == m_parts.panes.end() || !it->second || !window)
        return 1;
    CPaneDialogEx* further = it->second(*this, window, ++m_chartCounter);
    if (!further)
        return 1;
    if (auto* c = dynamic_cast<IChartPane*>(further))
        c->LoadContracts();
    further->setAllowedAreas(Qt::AllDockWidgetAreas);
    window->addDockWidget(Qt::RightDockWidgetArea, further);
    further->setFloating(true);
    further->setGeometry(QRect(QPoint(200, 200), QPoint(599, 599)));
    further->show();
    m_furtherCharts.push_back(further);
    connect(further, &QObject::destroyed, this, [this, further] {
        m_furtherCharts.erase(std::remove(m_furtherCharts.begin(), m_furtherCharts.end(), further),
                              m_furtherCharts.end());
    });
    return 0;
}

int CTaskManager::ShowOrderDialog(const std::wstring& contract, int kind, int side,
                                  const std::optional<std::wstring>& price, int amount, int mode)
{
    if (!m_core)
        return 1;
    const bool quick = kind == OrderRequestKind::Quick ||
                       (kind == OrderRequestKind::AtClickedSide && m_settings.TradeMode != 0);
    if (quick) {
        COrder order;
        // The account the panes show is the one a quick order trades: a supervisor's or an
        // account executive's choice in the frame ("ALL" until one is chosen), a client's
        // own account otherwise. The core's current account is not it: the core sets it to
        // the first account at login, and "All Accounts" never resets it.
        const int userType = m_core->GetUserType();
        order.accode = userType == UserType::Client ? m_core->GetCurAccount() : GetCurrentAccountText();
        order.contract = contract;
        order.order_type = OrderType::Market;
        order.buy = side;
        order.price = price ? *price : m_core->GetFidValue(contract, side == 1 ? 6 : 5);
        order.qty = 10000;
        order.order_pips = m_settings.MaxPips;
        order.AE = m_core->GetAECode(order.accode);
        // A quick order passes the order dialog's account checks: never trade on "ALL",
        // on an account an account executive may not trade, or on one that may not
        // trade the contract.
        QString refusal;
        if (m_orderDialogs)
            refusal = m_orderDialogs->CheckQuickOrder(order);
        else if (order.accode.empty() || order.accode == L"ALL")
            refusal = QStringLiteral("Please select user account.");
        if (!refusal.isEmpty()) {
            messageBox().information(frameWidget(m_frame), refusal, EnglishResString(Str::AppTitle));
            return 1;
        }
        InputOrder(order);
        return 1;
    }
    if (!m_orderDialogs)
        return 1;
    OrderRequest request;
    request.contract = contract;
    request.kind = kind == OrderRequestKind::AtClickedSide ? OrderType::Market : kind;
    request.side = side;
    request.price = price;
    request.amount = amount;
    request.mode = mode;
    return m_orderDialogs->OpenOrderDialog(request, PanesTakenOut()) ? 0 : 1;
}

int CTaskManager::ModifyOrderDialog(int orderNo)
{
    if (!m_core || !m_orderDialogs)
        return 1;
    COrder cached;
    if (!m_core->GetOrderCache(orderNo, cached))
        return 1;
    COrder built;
    if (!m_orderDialogs->RunModifyDialog(cached, built))
        return 1;
    built.order_code = FormatInt(orderNo);
    m_core->ModifyOrder(orderNo, built);
    return 0;
}

void CTaskManager::ShowTradeOption()
{
    if (!m_orderDialogs)
        return;
    int mode = m_settings.TradeMode;
    double pips = m_settings.MaxPips;
    if (!m_orderDialogs->RunTradeOption(mode, pips))
        return;
    m_settings.TradeMode = mode;
    m_profile.setInt("TradeMode", mode);
    m_settings.MaxPips = pips;
    m_profile.setString("MaxPips", platform::formatFixed(pips, 5));
}

std::optional<std::wstring> CTaskManager::SearchAccount()
{
    if (!m_orderDialogs)
        return std::nullopt;
    auto code = m_orderDialogs->RunSearchAccount();
    if (code && code->empty())
        return std::nullopt;
    return code;
}

int CTaskManager::InsertContract(const std::wstring& contract)
{
    auto* board = paneAs<IPriceBoardPane>(PaneKind::PriceBoard);
    auto* tiles = paneAs<IQuoteTilePane>(PaneKind::QuoteTiles);
    auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders);
    if (board)
        board->InsertContract(contract);
    if (tiles && tiles->HasBoard())
        tiles->InsertContract(contract);
    if (working && working->QuoteListener() && m_core) {
        // The core delivers every quote to every registered listener, whatever contract it
        // was registered for: the working pane is registered once, not once per contract.
        m_core->RemoveAdapter(working->QuoteListener(), 0);
        m_core->AddAdapter(working->QuoteListener(), contract, 0);
    }
    if (m_core) {
        if (board && board->QuoteListener())
            m_core->UpdateAdapter(contract, board->QuoteListener());
        if (tiles && tiles->QuoteListener())
            m_core->UpdateAdapter(contract, tiles->QuoteListener());
        if (working && working->QuoteListener())
            m_core->UpdateAdapter(contract, working->QuoteListener());
    }
    return 0;
}

int CTaskManager::RemoveContract(const std::wstring& contract)
{
    if (auto* board = paneAs<IPriceBoardPane>(PaneKind::PriceBoard))
        board->RemoveContract(contract);
    if (auto* tiles = paneAs<IQuoteTilePane>(PaneKind::QuoteTiles); tiles && tiles->HasBoard())
        tiles->RemoveContract(contract);
    return 0;
}

void CTaskManager::RemoveAllContracts()
{
    if (auto* tiles = paneAs<IQuoteTilePane>(PaneKind::QuoteTiles); tiles && tiles->HasBoard())
        tiles->RemoveAll();
    if (auto* board = paneAs<IPriceBoardPane>(PaneKind::PriceBoard))
        board->RemoveAll();
}

void CTaskManager::RefreshSummary()
{
    if (auto* summary = paneAs<ISummaryPane>(PaneKind::Summary)) {
        summary->RemoveUserMenu();
        summary->SetAccountText(L"");
        summary->ClearList();
    }
    if (m_core)
        m_core->UpdateOpenPosition();
}

// --- layout --------------------------------------------------------------------------

void CTaskManager::LoadState(const std::string& registryBase)
{
    m_profile.setRegistryBase(registryBase);
    if (!m_frame)
        return;
    if (const auto state = m_profile.loadLayout(registryBase))
        m_frame->RestoreDockLayout(*state);
}

void CTaskManager::SaveState(const std::string& registryBase)
{
    m_profile.setRegistryBase(registryBase);
    if (m_frame)
        m_profile.saveLayout(registryBase, m_frame->SaveDockLayout());
}

// --- forwarders ------------------------------------------------------------------------

// Without a core (the terminal is closing) nothing is sent and nothing is known.
std::wstring CTaskManager::GetFidValue(const std::wstring& contract, int fid)
{
    return m_core ? m_core->GetFidValue(contract, fid) : std::wstring();
}
int CTaskManager::InputOrder(COrder& order) { return m_core ? m_core->InputOrder(order) : -1; }
int CTaskManager::CancelOrder(int orderNo) { return m_core ? m_core->CancelOrder(orderNo) : -1; }
bool CTaskManager::ApproveOrder(int orderNo, const std::wstring& remark)
{
    return m_core && m_core->Supervisor_ApproveOrder(orderNo, remark);
}
bool CTaskManager::RejectOrder(int orderNo, const std::wstring& remark, const std::wstring& userId)
{
    return m_core && m_core->Supervisor_RejectOrder(orderNo, remark, userId);
}
bool CTaskManager::ManualApproveOrder(int orderNo, double price)
{
    return m_core && m_core->Supervisor_ManualApproveOrder(orderNo, price);
}
bool CTaskManager::ManualReInputOrder(int orderNo) { return m_core && m_core->Supervisor_ManualReInputOrder(orderNo); }
std::wstring CTaskManager::GetMarginReq_PerContract() { return m_core ? m_core->GetMarginReq_PerContract() : std::wstring(); }
std::wstring CTaskManager::GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract)
{
    return m_core ? m_core->GetOpenPositions_BreakDown(account, contract) : std::wstring();
}
std::wstring CTaskManager::GetOpenPosition_All(const std::wstring& account)
{
    return m_core ? m_core->GetOpenPosition_All(account) : std::wstring();
}
int CTaskManager::Reconnect(int stream) { return m_core ? m_core->Reconnect(stream) : -1; }
