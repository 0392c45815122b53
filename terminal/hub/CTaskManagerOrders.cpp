// The task manager's order windows: the order dialogs and the order popup, quick orders,
// modifying an order, the trade options, the account search and further chart windows.
#include "hub/CTaskManager.h"

#include "app/Formatting.h"
#include "app/Profile.h"
#include "app/StringTable.h"
#include "hub/OrderDialogs.h"
#include "hub/TaskManagerAccess.h"
#include "hub/UiServices.h"

#include "platform/base/Numbers.h"

#include <algorithm>

// --- order dialogs, popup and further charts -----------------------------------------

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
