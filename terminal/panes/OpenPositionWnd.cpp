/*
 * Lists open positions and opens order dialogs to close or protect them; a double-click fetches
 * the executed orders behind a position into a second window. Position changes go through the
 * model, which says whether a row is new, and the list follows it by row number. The fetch runs on
 * a worker thread and its answer is posted back to the pane's thread, where a sequence number
 * tells whether it is still wanted. Commands act on m_selRow, which must be set before OnCommand,
 * while m_lastRow remembers the row of the last breakdown.
 */
#include "OpenPositionWnd.h"

#include "PaneLook.h"
#include "PaneText.h"
#include "app/TradeSettings.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMetaObject>
#include <QResizeEvent>

CDoneOrder::CDoneOrder(QWidget* parent) : QDialog(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Done Order"));
    m_list = new CGlentaListCtrl(this, CGlentaListCtrl::Creation::Attached);
    m_list->SetExtendedStyle(glenta::LVS_EX_FULLROWSELECT | glenta::LVS_EX_DOUBLEBUFFER);
    for (int id : panes::BreakdownColumns())
        m_list->InsertColumn(m_list->GetColumnCount(), LoadResString(id), glenta::LVCFMT_CENTER, 100);
    resize(600, 260);
}

void CDoneOrder::Fill(const std::vector<QStringList>& rows)
{
    // Painting is held back until the rows and widths are all in place.
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const QStringList& cells = rows[static_cast<std::size_t>(i)];
        // The first cell goes in with the item, so the loop below starts at 1. A row without cells
        // gives an empty text here.
        m_list->InsertItem(i, cells.value(0));
        for (int c = 1; c < cells.size(); ++c)
            m_list->SetItemText(i, c, cells[c]);
    }
    FitColumns(*m_list);
    m_list->setUpdatesEnabled(true);
}

void CDoneOrder::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_list->setGeometry(0, 1, width(), std::max(0, height() - 1));
    for (int i = 0; i < m_list->GetColumnCount(); ++i)
        m_list->SetColumnWidth(i, width() / 6);
}

COpenPositionWnd* COpenPositionWnd::create(ITraderManager& hub, QMainWindow* frame)
{
    return new COpenPositionWnd(hub, frame);
}

COpenPositionWnd::COpenPositionWnd(ITraderManager& hub, QWidget* parent)
    : CPaneDialogEx(hub, PaneObjectName(PaneKind::OpenPositions), PaneCaptionId(PaneKind::OpenPositions), parent)
{
    const TradeSettings& settings = hub.GetSettings();
    m_list = NewPaneList(this, settings, panes::OpenPositionColumns());
    setWidget(m_list);

    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Close Position"), this, [this] { OnCommand(0); });
    m_menu->addAction(QStringLiteral("Procted Position"), this, [this] { OnCommand(1); });
    m_menu->addAction(QStringLiteral("Refresh Position"), this, [this] { OnCommand(2); });

    connect(m_list, &CGlentaListCtrl::itemClicked, this, [this](int row, int column) {
        // Set first, because OnCommand works on the selected row. Columns 7 and 8 hold the buttons
        // made in OnPositionChange; a click on another column only selects.
        m_selRow = row;
        if (column == 7)
            OnCommand(0);
        else if (column == 8)
            OnCommand(1);
    });
    connect(m_list, &CGlentaListCtrl::itemDoubleClicked, this, [this](int row, int) { OpenBreakdown(row); });
    SwitchLanguage(hub.GetLanguage());
}

COpenPositionWnd::~COpenPositionWnd()
{
    // Joins the worker: no web call outlives the pane.
    m_worker.reset();
}

void COpenPositionWnd::SwitchLanguage(int language)
{
    if (language < 0 || language > 2)
        return;
    CPaneDialogEx::SwitchLanguage(language);
    const TradeSettings& settings = hub().GetSettings();
    const std::vector<int> ids = panes::OpenPositionColumns();
    // Stops at the shorter of the list's columns and the caption ids, so neither is read past its
    // end.
    for (int i = 0; i < m_list->GetColumnCount() && i < static_cast<int>(ids.size()); ++i) {
        const QString caption = LoadResString(ids[static_cast<std::size_t>(i)]);
        m_list->SetColumnTitle(i, caption);
        m_list->SetColumnWidth(i, static_cast<int>(caption.size()) *
                                      (language == 0 ? settings.NarrowCharWidth : settings.WideCharWidth));
        m_list->AutoSizeColumn(i);
    }
}

void COpenPositionWnd::OnPositionChange(const CPosition& position)
{
    // Without a core the quote keeps its default values and the position is applied all the same.
    panes::QuotePair quote;
    if (ITradeCore* core = hub().GetTradeCore()) {
        quote.bid = panes::ValueOf(panes::Q(core->GetFidValue(position.contract, FieldId::Bid)));
        quote.offer = panes::ValueOf(panes::Q(core->GetFidValue(position.contract, FieldId::Offer)));
    }
    const auto update = m_model.Apply(position, quote);
    if (update.row < 0)
        return;
    // A new row needs its item before any other cell can be set. Columns 7 and 8 are written only
    // here, which is why the loop below ends at 6.
    if (update.appended) {
        m_list->InsertItem(update.row, update.cells.value(0));
        m_list->SetItemText(update.row, 7, update.cells.value(7));
        m_list->SetItemText(update.row, 8, update.cells.value(8));
        m_list->CreateButtonItem(update.row, 7, 3);
        m_list->CreateButtonItem(update.row, 8, 3);
    }
    for (int c = 1; c <= 6; ++c)
        if (m_list->GetItemText(update.row, c) != update.cells.value(c))
            m_list->SetItemText(update.row, c, update.cells.value(c));
    // Updates to existing rows don't refit, so the columns don't shift with each price.
    if (update.appended)
        FitColumns(*m_list);
}

void COpenPositionWnd::SetAccountFilter(const std::wstring& account)
{
    const QString next = QString::fromStdWString(account);
    // A breakdown still under way would be for the former account. Setting the same account again
    // leaves it alone, and before the first breakdown there is no worker.
    if (next != m_account && m_worker)
        m_worker->Forget();
    m_account = next;
}

void COpenPositionWnd::ClearList()
{
    m_model.Clear();
    m_list->DeleteAllButtonItem();
    m_list->DeleteAllItems();
    // The old number could later stand for another position, so commands have no row until the
    // next selection.
    m_selRow = -1;
}

void COpenPositionWnd::Refresh()
{
    ClearList();
    if (ITradeCore* core = hub().GetTradeCore())
        core->UpdateOpenPosition();
}

void COpenPositionWnd::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint point = m_list->viewport()->mapFromGlobal(event->globalPos());
    // The row under the pointer becomes the one the menu acts on. The menu opens off the rows too,
    // where refreshing is still of use.
    m_selRow = m_list->HitTest(point).first;
    m_menu->popup(event->globalPos());
    event->accept();
}

void COpenPositionWnd::OnCommand(int command)
{
    switch (command) {
    case 0: closeOrProtect(false); break;
    case 1: closeOrProtect(true); break;
    case 2:
        ClearList();
        hub().RefreshSummary();
        break;
    case 3:
        // A search that returns no code, or an empty one, leaves the account and the list as they
        // are.
        if (auto code = hub().SearchAccount(); code && !code->empty()) {
            SetAccountFilter(*code);
            hub().SetCurrentAccount(*code);
            ClearList();
            hub().RefreshSummary();
            // The same row number now belongs to another account. Without the reset, OpenBreakdown
            // could take a double-click on it for the breakdown already on view.
            m_lastRow = -1;
        }
        break;
    default: break;
    }
}

void COpenPositionWnd::closeOrProtect(bool protect)
{
    ITradeCore* core = hub().GetTradeCore();
    const QString contract = m_model.ContractAt(m_selRow);
    if (!core || contract.isEmpty())
        return;
    // The position is read again from the core and not from the list's texts, so side and amount
    // follow its present state.
    CPosition position;
    if (!core->GetPosition(contract.toStdWString(), position))
        return;
    const auto request = panes::ClosePositionRequest(position, core->GetContractLotSize(contract.toStdWString()));
    if (!request)
        return;
    // Closing and protecting share side and amount; they differ only in order type and dialog
    // mode.
    hub().ShowOrderDialog(contract.toStdWString(), protect ? OrderType::Oco : OrderType::Market, request->side,
                          std::nullopt, request->amount,
                          protect ? OrderDialogMode::ProtectPosition : OrderDialogMode::ClosePosition);
}

QString COpenPositionWnd::breakdownAccount() const
{
    if (!m_account.isEmpty())
        return m_account;
    // A client has no account filter: the breakdown is of the account in use.
    ITradeCore* core = hub().GetTradeCore();
    return core ? panes::Q(core->GetCurAccount()) : QString();
}

void COpenPositionWnd::OpenBreakdown(int row)
{
    const QString contract = m_model.ContractAt(row);
    if (contract.isEmpty())
        return;
    if (!m_doneOrder)
        m_doneOrder = new CDoneOrder(this);
    // A repeated double-click asks for nothing while the window is visible. Once it is closed, the
    // same row is fetched again.
    if (row == m_lastRow && m_doneOrder->isVisible())
        return;
    m_contract = contract;
    m_lastRow = row;
    if (!m_worker) {
        // The fetch runs on the worker's thread, so it gets just the hub and touches no widget.
        ITraderManager* hubPtr = &hub();
        m_worker = std::make_unique<panes::BreakdownWorker>(
            [hubPtr](const QString& account, const QString& c) {
                return panes::Q(hubPtr->GetOpenPositions_BreakDown(account.toStdWString(), c.toStdWString()));
            },
            [this](const panes::BreakdownWorker::Request& request, const QString& text) {
                // Posted as values; the pane joins this thread before it goes.
                QMetaObject::invokeMethod(
                    this,
                    [this, request, text] {
                        // Checked here and not when posting, since another double-click or a
                        // change of account can outdate the answer while it waits in the event
                        // queue. A stale answer is dropped.
                        if (!m_worker || !m_worker->IsCurrent(request.sequence) || !m_doneOrder)
                            return;
                        // Uses the contract of the request, which belongs to this text; m_contract
                        // may have moved on.
                        m_doneOrder->Fill(panes::BreakdownRows(text, request.contract));
                        m_doneOrder->show();
                        m_doneOrder->raise();
                        emit breakdownShown();
                    },
                    Qt::QueuedConnection);
            });
    }
    const QString account = breakdownAccount();
    m_worker->Ask(account, contract);
    // The title names the new request at once, for example "Done Order: A1(XY)" for account A1 and
    // contract XY; the rows follow with the answer.
    m_doneOrder->setWindowTitle(QStringLiteral("Done Order: ") + account + QStringLiteral("(") + contract +
                                QStringLiteral(")"));
}
