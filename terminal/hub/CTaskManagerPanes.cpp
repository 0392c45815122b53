// The task manager's panes: creating and docking them, their default sizes, the account
// they show, and the contracts on the quote panes.
#include "hub/CTaskManager.h"

#include "app/Profile.h"
#include "frame/PlaceholderPane.h"
#include "hub/OrderDialogs.h"
#include "hub/TaskManagerAccess.h"

#include <QLayout>

// --- panes ---------------------------------------------------------------------------

CPaneDialogEx* CTaskManager::pane(PaneKind kind) const
{
    // The map holds QPointers, so a pane that Qt has destroyed reads as null although its entry is
    // still there. Callers get null for both cases and must test for it.
    const auto it = m_panes.find(kind);
    return it == m_panes.end() ? nullptr : it->second.data();
}

std::vector<CPaneDialogEx*> CTaskManager::allPanes() const
{
    std::vector<CPaneDialogEx*> panes;
    for (const auto& [kind, p] : m_panes)
        if (p)
            panes.push_back(p.data());
    // These are plain pointers, without the null check above. They stay valid because OpenChart
    // connects each window's destroyed signal to a handler that takes it out of the list.
    for (auto* p : m_furtherCharts)
        panes.push_back(p);
    return panes;
}

void CTaskManager::addPane(PaneKind kind, CPaneDialogEx* p)
{
    // Only registers the pane: it is not docked, and a pane registered earlier for the same kind
    // is replaced but not deleted.
    m_panes[kind] = p;
}

int CTaskManager::CreatePanes()
{
    QMainWindow* window = frameWidget(m_frame) ? m_frame->mainWindow() : nullptr;
    PaneInfrastructure::CalcFloatRect();
    // Built once, so a second call keeps the existing dialogs.
    if (m_parts.orderDialogs && !m_orderDialogs)
        m_orderDialogs = m_parts.orderDialogs(*this, window);

    static const PaneKind order[] = {PaneKind::QuoteTiles, PaneKind::PriceBoard, PaneKind::WorkingOrders,
                                     PaneKind::PendingOrders, PaneKind::TradeHistory, PaneKind::OpenPositions,
                                     PaneKind::Summary, PaneKind::Chart};
    int result = 1;
    for (PaneKind kind : order) {
        // Panes from an earlier call or from addPane are kept, and only missing ones are created.
        // A pane destroyed since then reads as null and is made again.
        if (pane(kind))
            continue;
        // The counter is shared with OpenChart, so numbers are not reused: if the chart made here
        // gets 1, the first further chart window gets 2.
        const int number = kind == PaneKind::Chart ? ++m_chartCounter : 0;
        CPaneDialogEx* created = nullptr;
        const auto it = m_parts.panes.find(kind);
        // The placeholder stands in only where no factory is registered. A factory that returns
        // null counts as a failure instead.
        if (it != m_parts.panes.end() && it->second)
            created = it->second(*this, window, number);
        else
            created = CPlaceholderPane::create(*this, kind, window, number);
        // The first failure ends the loop, so the kinds after it are not created either. If the
        // trade history fails, the open positions, the summary and the chart are left out too. The
        // panes that do exist are still docked below, which is why each one is tested for null.
        if (!created) {
            result = 0;
            break;
        }
        m_panes[kind] = created;
    }
    // Without a main window the panes exist and are registered, but nothing is docked, sized or
    // saved.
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

    // The tiles anchor the top area. The chart is added beside them before the price board is
    // tabbed onto them, and raise brings the tiles back to the front of that tab group.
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
    // The working orders anchor the second tab group: the other order panes can only be tabbed
    // onto a pane that is already docked.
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
    // Sizing comes before saving, so that the layout is stored in its final proportions.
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
    // A floating pane has no share in the dock areas, so it is left at its own size.
    auto docked = [&](CPaneDialogEx* p) { return p && !p->isFloating(); };
    if (docked(tiles)) {
        window->resizeDocks({tiles}, {H / 2}, Qt::Vertical);
        // Widths can only be shared between docks that lie side by side, so the chart is included
        // only while it is in the same area as the tiles. It gets the odd pixel: a width of 1001
        // gives 500 and 501.
        if (docked(chart) && window->dockWidgetArea(chart) == window->dockWidgetArea(tiles))
            window->resizeDocks({tiles, chart}, {W / 2, W - W / 2}, Qt::Horizontal);
        else
            window->resizeDocks({tiles}, {W / 2}, Qt::Horizontal);
    }
    if (docked(working)) {
        // The division comes first and drops the remainder: a width of 1000 gives 5 * 142 = 710,
        // not 714. In the same way a height of 799 gives 2 * 99 = 198. Qt treats these sizes as
        // wishes and still keeps to each dock's minimum and maximum.
        window->resizeDocks({working}, {5 * (W / 7)}, Qt::Horizontal);
        window->resizeDocks({working}, {2 * (H / 8)}, Qt::Vertical);
    }
}

void CTaskManager::RelabelPaneCaptions(const std::wstring& account)
{
    // Only the panes whose content belongs to an account are relabelled. The quote panes and the
    // charts keep their captions.
    for (PaneKind kind : {PaneKind::WorkingOrders, PaneKind::Summary, PaneKind::TradeHistory,
                          PaneKind::PendingOrders, PaneKind::OpenPositions})
        if (auto* p = pane(kind))
            p->relabelCaption(account);
}

void CTaskManager::FilterPanesByAccount(const std::wstring& account)
{
    auto* positions = paneAs<IOpenPositionPane>(PaneKind::OpenPositions);
    // For a single account the old positions are cleared first. RefreshSummary then empties the
    // summary pane and asks the core to update the open positions, and the filter and current row
    // are set last.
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
    // For "ALL" the filter becomes empty and both panes are cleared. The core is not asked for
    // positions here, so the panes stay empty until something fills them again.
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
    // The pending orders are left alone here. Logout clears them itself.
    if (auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders))
        working->ClearOrders();
    if (auto* history = paneAs<ITradeHistoryPane>(PaneKind::TradeHistory))
        history->ClearAll();
}

// --- contracts -----------------------------------------------------------------------

int CTaskManager::InsertContract(const std::wstring& contract)
{
    auto* board = paneAs<IPriceBoardPane>(PaneKind::PriceBoard);
    auto* tiles = paneAs<IQuoteTilePane>(PaneKind::QuoteTiles);
    auto* working = paneAs<IWorkingOrderPane>(PaneKind::WorkingOrders);
    if (board)
        board->InsertContract(contract);
    // A tile pane may exist without a board. Each call that changes its contracts therefore checks
    // HasBoard first.
    if (tiles && tiles->HasBoard())
        tiles->InsertContract(contract);
    if (working && working->QuoteListener() && m_core) {
        // The core delivers every quote to every registered listener, whatever contract it
        // was registered for: the working pane is registered once, not once per contract.
        m_core->RemoveAdapter(working->QuoteListener(), 0);
        m_core->AddAdapter(working->QuoteListener(), contract, 0);
    }
    // Runs after the panes were given the contract and the working pane's listener was registered,
    // so each listener is ready when the core is told to update it. A pane without a listener is
    // skipped.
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
    // Only the two quote panes are told to drop the contract. Nothing here unregisters a listener
    // from the core, which Logout does for the whole session.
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
    // The old figures go before the core is asked for new ones. Without a core the pane is still
    // emptied and stays so.
    if (auto* summary = paneAs<ISummaryPane>(PaneKind::Summary)) {
        summary->RemoveUserMenu();
        summary->SetAccountText(L"");
        summary->ClearList();
    }
    if (m_core)
        m_core->UpdateOpenPosition();
}
