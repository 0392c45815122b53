/*
 * Shows live orders as a tree and connects three flows through it. Order inserts and removals go
 * to the order tree, which calls back through the sink methods here to create, write and delete
 * rows. Batched quotes arrive through the inbox and update trailing stops. A right-click stores
 * the order's key, and the menu commands act on that key rather than on a tree item, checking that
 * the order still exists.
 */
#include "WorkingOrderWnd.h"

#include "PaneLook.h"
#include "PaneText.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"
#include "hub/UiServices.h"

#include <GlentaCtrl/GlentaTreeListCtrl.h>

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMenu>

namespace {
CWorkingOrderWnd::CancelConfirmation& cancelConfirmation()
{
    // A function-local static is built on first use and shared by all panes of this class. While
    // it is empty, OnCancelOrder asks the plain question instead.
    static CWorkingOrderWnd::CancelConfirmation confirm;
    return confirm;
}
} // namespace

void CWorkingOrderWnd::setCancelConfirmation(CancelConfirmation confirm)
{
    cancelConfirmation() = std::move(confirm);
}

CWorkingOrderWnd* CWorkingOrderWnd::create(ITraderManager& hub, QMainWindow* frame)
{
    return new CWorkingOrderWnd(hub, PaneObjectName(PaneKind::WorkingOrders), PaneCaptionId(PaneKind::WorkingOrders),
                                frame);
}

// The order tree receives this pane as its sink before the tree control exists, so the sink
// methods may only be called once m_tree has been created below. The pips lookup fetches the core
// anew each time and yields 0.0 without one; it holds the hub by reference, so the hub must
// outlive the pane.
CWorkingOrderWnd::CWorkingOrderWnd(ITraderManager& hub, const QString& name, int captionId, QWidget* parent)
    : CPaneDialogEx(hub, name, captionId, parent),
      m_orders(*this,
               [&hub](const QString& contract) {
                   ITradeCore* core = hub.GetTradeCore();
                   return core ? core->GetContractPips(contract.toStdWString()) : 0.0;
               })
{
    m_tree = new CGlentaTreeListCtrl(this);
    m_tree->resize(600, 400);
    m_tree->SetFont(PaneFont(hub.GetSettings()));
    m_tree->SetBkColor(hub.GetSettings().backQColor());
    setWidget(m_tree);

    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Modify Order"), this, &CWorkingOrderWnd::OnModifyOrder);
    m_menu->addAction(QStringLiteral("Cancel Order"), this, &CWorkingOrderWnd::OnCancelOrder);

    // Only the bid and offer move trailing stops.
    m_quotes = std::make_unique<QuoteInbox>(this, std::set<int>{FieldId::Bid, FieldId::Offer},
                                            [this](const std::vector<QuoteInbox::Field>& f) { applyQuotes(f); });
    // No columns yet: they come with the first group row or a language switch.
    CPaneDialogEx::SwitchLanguage(hub.GetLanguage());
}

// Members are destroyed after this body has run, so the inbox is still alive while it is being
// unregistered.
CWorkingOrderWnd::~CWorkingOrderWnd()
{
    // The core must not call a listener that is gone.
    if (ITradeCore* core = hub().GetTradeCore())
        core->RemoveAdapter(m_quotes.get(), 0);
}

void CWorkingOrderWnd::InsertOrder(const COrder& order)
{
    m_orders.InsertOrder(order);
}

bool CWorkingOrderWnd::RemoveOrder(const COrder& order)
{
    return m_orders.RemoveOrder(order) != 0;
}

void CWorkingOrderWnd::ClearOrders()
{
    m_orders.Clear();
    m_tree->DeleteAllItems();
    // Forgetting the key keeps a menu command from acting on an order of the cleared set.
    m_contextKey = 0;
}

void CWorkingOrderWnd::SwitchLanguage(int language)
{
    if (language < 0 || language > 2)
        return;
    CPaneDialogEx::SwitchLanguage(language);
    for (int type : panes::kOrderGroupTypes)
        setGroupTexts(m_orders.GroupItem(type), type);
}

// Creates any columns still lacking, then writes the type's captions into its group row. With
// group 0, a type that has no row yet, only the columns are created.
void CWorkingOrderWnd::setGroupTexts(Handle group, int mainType)
{
    const std::vector<int> ids = panes::BuildOrderColumns(mainType);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int column = static_cast<int>(i);
        if (column >= m_tree->GetColumnCount())
            m_tree->InsertColumn(column, QStringLiteral(" "), 0, 100);
        if (group == 0)
            continue;
        const QString caption = panes::NoTabs(LoadResString(ids[i]));
        m_tree->SetItemText(group, column, caption);
        // A caption wider than its column widens it, so the group row reads whole.
        const int wanted = QFontMetrics(m_tree->GetFont()).horizontalAdvance(caption) + (column == 0 ? 48 : 12);
        // Widths only grow here: a caption 100 pixels wide asks for 148 in column 0 and 112
        // elsewhere, and a column already wider keeps its width.
        if (wanted > m_tree->GetColumnWidth(column))
            m_tree->SetColumnWidth(column, wanted);
    }
}

CWorkingOrderWnd::Handle CWorkingOrderWnd::createGroup(int mainType)
{
    // The blank text is a placeholder; setGroupTexts writes the captions column by column. A
    // failed insert returns 0 before anything is written.
    const Handle group = m_tree->InsertItem(QStringLiteral(" "), glenta::TVI_ROOT, glenta::TVI_LAST);
    if (group == 0)
        return 0;
    setGroupTexts(group, mainType);
    m_tree->CreateFunsionRow(group, panes::kGroupRowState);
    return group;
}

CWorkingOrderWnd::Handle CWorkingOrderWnd::insertRow(Handle group, const QString& text)
{
    return m_tree->InsertItem(panes::NoTabs(text), group, glenta::TVI_LAST);
}

void CWorkingOrderWnd::writeRow(Handle item, Handle group, const panes::OrderRow& row)
{
    // The whole row is set as one text with a tab after each cell, so cells A and B become "A",
    // tab, "B", tab. This is why insertRow strips tabs from its text.
    m_tree->GetTreeCtrl().SetItemText(item, row.cells.join(QLatin1Char('\t')) + QLatin1Char('\t'));
    m_tree->CreateFunsionRow(item, row.state);
    // Expanding the group on each write keeps its orders in view, even if the user had collapsed
    // it.
    m_tree->Expand(group, glenta::TVE_EXPAND);
}

void CWorkingOrderWnd::writeCell(Handle item, int column, const QString& text)
{
    m_tree->SetItemText(item, column, text);
}

void CWorkingOrderWnd::deleteItem(Handle item)
{
    // The selection is dropped first so that it does not rest on an item about to be deleted.
    if (m_tree->GetTreeCtrl().GetSelectedItem() == item)
        m_tree->GetTreeCtrl().SelectItem(0);
    m_tree->DeleteItem(item);
}

void CWorkingOrderWnd::applyQuotes(const std::vector<QuoteInbox::Field>& fields)
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core)
        return;
    std::set<QString> done;
    for (const auto& [contract, fid] : fields) {
        // Both prices are read from the core below, so one pass per contract is enough: a batch
        // with the bid and the offer of one contract updates its stops once. Contracts without
        // trailing orders are skipped before any price is read.
        if (!done.insert(contract).second || m_orders.TrailingKeys(contract).empty())
            continue;
        const std::wstring key = contract.toStdWString();
        m_orders.UpdateTrailingStops(contract, panes::Q(core->GetFidValue(key, FieldId::Bid)),
                                     panes::Q(core->GetFidValue(key, FieldId::Offer)));
    }
}

bool CWorkingOrderWnd::OpenContextMenu(const QPoint& treePoint, bool show)
{
    const HTREEITEM item = m_tree->HitTest(treePoint);
    // A click on a group row or empty space also clears the remembered key, so an earlier order
    // cannot be the target of the next command.
    if (item == 0 || m_orders.IsGroupItem(item)) {
        m_contextKey = 0;
        return false;
    }
    m_contextKey = m_orders.KeyOfItem(item);
    if (m_contextKey == 0)
        return false;
    m_tree->GetTreeCtrl().SelectItem(item);
    if (show)
        m_menu->popup(m_tree->mapToGlobal(treePoint));
    return true;
}

void CWorkingOrderWnd::contextMenuEvent(QContextMenuEvent* event)
{
    OpenContextMenu(m_tree->mapFromGlobal(event->globalPos()));
    event->accept();
}

void CWorkingOrderWnd::OnCancelOrder()
{
    // The key is copied because the remembered one can change while the question is open; the
    // check and the cancel then concern the order that was asked about.
    const int key = m_contextKey;
    if (key <= 0 || !m_orders.Contains(key))
        return;
    const auto& confirm = cancelConfirmation();
    const bool ok = confirm ? confirm(this, key)
                            : messageBox().askOkCancel(this, QStringLiteral("Yes.Cancel This Order!"),
                                                       QStringLiteral("Cancel Order"), true);
    // The order may have been done while the question was open.
    if (ok && m_orders.Contains(key))
        hub().CancelOrder(key);
}

void CWorkingOrderWnd::OnModifyOrder()
{
    const int key = m_contextKey;
    // The order can have left the tree since the right-click, in which case no dialog opens.
    if (key <= 0 || !m_orders.Contains(key))
        return;
    hub().ModifyOrderDialog(key);
}
