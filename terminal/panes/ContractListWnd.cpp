/*
 * Implements two quote panes, a list with a row per contract and a board with a tile per contract,
 * and turns clicks and menu commands on them into calls on the hub. For the list, a QuoteInbox
 * hands batches of contract and field id to applyQuotes, which reads the values from the core and
 * lets the model name the cells to change. The tile board is handed the pushed values directly.
 * Both panes register one listener for all contracts and remove it in their destructors. The list
 * and its model must keep the same row order, because clicks find their contract by row number.
 */
#include "ContractListWnd.h"

#include "PaneLook.h"
#include "PaneText.h"
#include "app/TradeSettings.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <GlentaCtrl/GlentaListCtrl.h>
#include <GlentaCtrl/SymbolViewCtrl.h>

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>

namespace {
QMenu* buildMenu(QWidget* owner, int firstId, const std::function<void(int)>& run)
{
    auto* menu = new QMenu(owner);
    const QStringList texts = panes::ContextMenuTexts();
    // Command ids run on from firstId in the order of the texts: with firstId 100 the third entry
    // runs command 102. Every action holds its own copy of run and id, as the parameters are gone
    // when the menu is used.
    for (int i = 0; i < texts.size(); ++i)
        menu->addAction(texts[i], owner, [run, id = firstId + i] { run(id); });
    return menu;
}

void runMenuCommand(ITraderManager& hub, const QString& contract, int command)
{
    // Stops all commands, even those that take no contract, when the menu has no row or tile
    // behind it.
    if (contract.isEmpty())
        return;
    // The list sends ids from 0 and the tiles send ids from 100, so this lookup has to accept both
    // ranges.
    const panes::MenuCommand c = panes::ContextMenuCommand(command);
    switch (c.action) {
    case panes::MenuAction::OrderDialog:
        hub.ShowOrderDialog(contract.toStdWString(), c.kind, 1, std::nullopt, kQuoteOrderLots, 0);
        break;
    case panes::MenuAction::TradeOption: hub.ShowTradeOption(); break;
    case panes::MenuAction::Chart: hub.OpenChart(contract.toStdWString(), 0); break;
    default: break;
    }
}
} // namespace

// ---- price board -------------------------------------------------------------------

CContractListWnd* CContractListWnd::create(ITraderManager& hub, QMainWindow* frame)
{
    return new CContractListWnd(hub, frame);
}

CContractListWnd::CContractListWnd(ITraderManager& hub, QWidget* parent)
    : CPaneDialogEx(hub, PaneObjectName(PaneKind::PriceBoard), PaneCaptionId(PaneKind::PriceBoard), parent)
{
    const TradeSettings& settings = hub.GetSettings();
    m_list = NewPaneList(this, settings, panes::PriceBoardColumns());
    setWidget(m_list);
    m_menu = buildMenu(this, 0, [this](int id) { OnMenuCommand(id); });
    connect(m_list, &CGlentaListCtrl::itemClicked, this, [this](int r, int c) { OnCellClick(r, c, false); });
    connect(m_list, &CGlentaListCtrl::itemDoubleClicked, this, [this](int r, int c) { OnCellClick(r, c, true); });
    m_quotes = std::make_unique<QuoteInbox>(
        this, std::set<int>{5, 6, 7, 8, 13, 18, 47},
        [this](const std::vector<QuoteInbox::Field>& fields) { applyQuotes(fields); });
    // Has to follow the creation of m_list, whose titles and widths it sets.
    SwitchLanguage(hub.GetLanguage());
}

CContractListWnd::~CContractListWnd()
{
    // The core was given a bare pointer to the inbox, so the inbox is taken off before m_quotes
    // frees it at the end of this destructor.
    if (ITradeCore* core = hub().GetTradeCore())
        core->RemoveAdapter(m_quotes.get(), 0);
}

void CContractListWnd::SwitchLanguage(int language)
{
    // A value outside 0 to 2 changes nothing, neither here nor in the base class.
    if (language < 0 || language > 2)
        return;
    CPaneDialogEx::SwitchLanguage(language);
    const TradeSettings& settings = hub().GetSettings();
    const std::vector<int> ids = panes::PriceBoardColumns();
    for (int i = 0; i < m_list->GetColumnCount() && i < static_cast<int>(ids.size()); ++i) {
        const QString caption = LoadResString(ids[static_cast<std::size_t>(i)]);
        m_list->SetColumnTitle(i, caption);
        // The starting width is the caption's length times a width per character: 6 characters at
        // a setting of 8 give 48. Language 0 takes the narrow setting, the other two the wide one.
        m_list->SetColumnWidth(i, static_cast<int>(caption.size()) *
                                      (language == 0 ? settings.NarrowCharWidth : settings.WideCharWidth));
        m_list->AutoSizeColumn(i);
    }
}

void CContractListWnd::ensureRegistered()
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core || m_registered)
        return;
    // Once for all contracts: the core hands every quote to every listener, so one
    // registration per contract would deliver each quote that many times. The hub
    // removes the listener at logout, so the first contract of a batch (a login adds
    // them all in one turn of the event loop) registers it again; the hub then replays
    // every contract's quotes.
    core->RemoveAdapter(m_quotes.get(), 0);
    core->AddAdapter(m_quotes.get(), std::wstring(), 0);
    m_registered = true;
    // The zero timer fires when the event loop runs again, after the current batch of inserts.
    // With the pane as its context it is dropped if the pane goes first.
    QTimer::singleShot(0, this, [this] { m_registered = false; });
}

void CContractListWnd::InsertContract(const std::wstring& contract)
{
    const QString key = QString::fromStdWString(contract);
    // Comes before the duplicate check, so that inserting a contract the list already has still
    // renews the listener.
    ensureRegistered();
    if (!m_model.Insert(key))
        return;
    // Relies on the model adding at the end: the third contract has index 3 - 1 = 2 and goes to
    // row 2 of the list as well.
    const int row = m_model.Count() - 1;
    m_list->InsertItem(row, key);
    m_list->SetItemData(row, row);
    for (int column : {1, 2, 3})
        m_list->CreateButtonItem(row, column, panes::kButtonState);
}

void CContractListWnd::RemoveContract(const std::wstring& contract)
{
    const int row = m_model.Remove(QString::fromStdWString(contract));
    // Deleting the very index that the model gave up keeps both in step; a negative row means
    // there was nothing to remove.
    if (row >= 0)
        m_list->DeleteItem(row);
}

void CContractListWnd::RemoveAll()
{
    m_model.Clear();
    // Lets the next set of contracts fit the columns anew.
    m_fitted = false;
    m_list->DeleteAllButtonItem();
    m_list->DeleteAllItems();
    m_quotes->Discard();
}

void CContractListWnd::applyQuotes(const std::vector<QuoteInbox::Field>& fields)
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core)
        return;
    for (const auto& [contract, fid] : fields) {
        const std::wstring key = contract.toStdWString();
        // The batch carries no values, so a cell shows what the core holds now, not what it held
        // at the push. The reader refers to key on this stack frame, so Apply may use it only
        // during the call.
        const auto changes = m_model.Apply(contract, fid, [core, &key](int f) {
            return panes::Q(core->GetFidValue(key, f));
        });
        for (const panes::BoardCellChange& c : changes) {
            if (c.hasState)
                m_list->SetGlentaItem(c.row, c.column, c.state, c.picture, panes::kFlashMilliseconds, true, false);
            m_list->SetItemText(c.row, c.column, c.text);
        }
        // A quote time that changes no cell doesn't count, and the fit waits for the next one.
        // After it, quotes leave the widths alone until RemoveAll.
        if (fid == FieldId::QuoteTime && !m_fitted && !changes.empty()) {
            // Once the first quote times are in, the columns fit their texts.
            FitColumns(*m_list, 200);
            m_fitted = true;
        }
    }
}

void CContractListWnd::OnCellClick(int row, int column, bool doubleClick)
{
    // Single and double clicks both arrive here; the trade mode, the kind of click and the column
    // together decide whether there is a request.
    const auto request = panes::BoardClickAction(hub().GetSettings().TradeMode, doubleClick, column);
    const QString contract = m_model.ContractAt(row);
    if (!request || contract.isEmpty())
        return;
    hub().ShowOrderDialog(contract.toStdWString(), request->kind, request->side, std::nullopt, kQuoteOrderLots, 0);
}

bool CContractListWnd::OpenContextMenu(const QPoint& viewportPoint, bool show)
{
    // The row is kept in a member because popup returns at once and the command comes later. A
    // click off the rows stores a negative row and reports false.
    m_menuRow = m_list->HitTest(viewportPoint).first;
    if (m_menuRow < 0)
        return false;
    // With show false the row is still looked up and kept, but no menu opens.
    if (show)
        m_menu->popup(m_list->viewport()->mapToGlobal(viewportPoint));
    return true;
}

void CContractListWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // HitTest wants viewport coordinates, so the global position is converted here and mapped back
    // for the popup.
    OpenContextMenu(m_list->viewport()->mapFromGlobal(event->globalPos()));
    event->accept();
}

void CContractListWnd::OnMenuCommand(int command)
{
    runMenuCommand(hub(), m_model.ContractAt(m_menuRow), command);
}

// ---- quote tiles ---------------------------------------------------------------------

CContractViewWnd* CContractViewWnd::create(ITraderManager& hub, QMainWindow* frame)
{
    return new CContractViewWnd(hub, frame);
}

CContractViewWnd::CContractViewWnd(ITraderManager& hub, QWidget* parent)
    : CPaneDialogEx(hub, PaneObjectName(PaneKind::QuoteTiles), PaneCaptionId(PaneKind::QuoteTiles), parent)
{
    m_board = new CSymbolViewCtrl(this);
    m_board->resize(400, 600);
    m_board->SetBkColor(hub.GetSettings().backQColor());
    setWidget(m_board);
    m_menu = buildMenu(this, 100, [this](int id) { OnMenuCommand(id); });
    connect(m_board, &CSymbolViewCtrl::symbolClicked, this,
            [this](const QString& key, int block) { OnBlockClick(key, block, false); });
    connect(m_board, &CSymbolViewCtrl::symbolDoubleClicked, this,
            [this](const QString& key, int block) { OnBlockClick(key, block, true); });
    connect(m_board, &CSymbolViewCtrl::symbolContextMenu, this, [this](const QString& key, const QPoint& at) {
        // Stored even when empty, so a right-click beside the tiles clears the previous contract
        // and opens no menu.
        m_menuKey = key;
        if (!key.isEmpty())
            m_menu->popup(at);
    });
    SwitchLanguage(hub.GetLanguage());
    // Comes last, since pushes can arrive on another thread once the pane is registered, and they
    // need m_board. If there is no core yet, InsertContract tries again.
    ensureRegistered();
}

CContractViewWnd::~CContractViewWnd()
{
    // Unregisters while the pane is still whole, because the core was given a bare pointer to it.
    if (ITradeCore* core = hub().GetTradeCore())
        core->RemoveAdapter(this, 0);
}

void CContractViewWnd::SwitchLanguage(int language)
{
    if (language < 0 || language > 2)
        return;
    CPaneDialogEx::SwitchLanguage(language);
    m_board->SwitchLanguage(language);
}

void CContractViewWnd::ensureRegistered()
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core || m_registered)
        return;
    // Registered once for all contracts; hiding or reattaching the pane leaves it so.
    // After the hub removed it at logout, the next batch of contracts registers it again.
    core->RemoveAdapter(this, 0);
    core->AddAdapter(this, std::wstring(), 0);
    m_registered = true;
    QTimer::singleShot(0, this, [this] { m_registered = false; });
}

int CContractViewWnd::ReceiveWHData(const CFidData* data)
{
    // This can run on any thread, so it must touch nothing of the pane but m_board. Order pushes
    // are not for the tiles and are answered with 0.
    if (!data || data->fid == FieldId::OrderPush)
        return 0;
    // The tile board keeps its quotes under its own lock and paints on its timer.
    return m_board->ReceiveWHData(QString::fromStdWString(data->key), data->fid,
                                  QString::fromStdWString(data->value));
}

void CContractViewWnd::InsertContract(const std::wstring& contract)
{
    ensureRegistered();
    const QString key = QString::fromStdWString(contract);
    if (key.isEmpty() || m_board->tile(key))
        return;
    m_board->InsertItem(key);
}

void CContractViewWnd::RemoveContract(const std::wstring& contract)
{
    m_board->DeleteItem(QString::fromStdWString(contract));
}

void CContractViewWnd::RemoveAll()
{
    m_board->DeleteAllItems();
}

void CContractViewWnd::OnBlockClick(const QString& key, int block, bool doubleClick)
{
    const auto request = panes::TileClickAction(hub().GetSettings().TradeMode, doubleClick, block);
    if (!request || key.isEmpty())
        return;
    hub().ShowOrderDialog(key.toStdWString(), request->kind, request->side, std::nullopt, kQuoteOrderLots, 0);
}

void CContractViewWnd::OnMenuCommand(int command)
{
    // The right-click kept the contract itself and not a position, so tiles added or removed while
    // the menu is open don't change the target.
    runMenuCommand(hub(), m_menuKey, command);
}
