/*
 * Adds a store of whole orders to the working-order tree, because a tree row holds only text and
 * the approval dialog needs the full order. Inserting, removing and clearing update m_store along
 * with the base tree. A double-click goes through OpenApproval, from the clicked row's text to the
 * stored copy.
 */
#include "PendingOrderWnd.h"

#include "PendingOrderDialog.h"

#include "hub/ITraderManager.h"

#include <GlentaCtrl/GlentaTreeListCtrl.h>

#include <QMainWindow>

CPendingOrderWnd* CPendingOrderWnd::create(ITraderManager& hub, QMainWindow* frame)
{
    return new CPendingOrderWnd(hub, frame);
}

CPendingOrderWnd::CPendingOrderWnd(ITraderManager& hub, QWidget* parent)
    : CWorkingOrderWnd(hub, PaneObjectName(PaneKind::PendingOrders), PaneCaptionId(PaneKind::PendingOrders), parent)
{
    connect(m_tree, &CGlentaTreeListCtrl::doubleClicked, this, [this](const QPoint& point) { OpenApproval(point); });
}

void CPendingOrderWnd::InsertOrder(const COrder& order)
{
    // The latest copy: the approval dialog shows what the broker sent last.
    m_store.Put(order);
    CWorkingOrderWnd::InsertOrder(order);
}

bool CPendingOrderWnd::RemoveOrder(const COrder& order)
{
    // The copy is dropped only if the base reports a removal, so an order still in the tree can
    // still be opened.
    const bool removed = CWorkingOrderWnd::RemoveOrder(order);
    if (removed)
        m_store.Drop(order);
    return removed;
}

void CPendingOrderWnd::ClearOrders()
{
    m_store.Clear();
    CWorkingOrderWnd::ClearOrders();
}

bool CPendingOrderWnd::IsTreeEmpty() const
{
    return m_orders.Empty();
}

CPendingOrder* CPendingOrderWnd::OpenApproval(const QPoint& treePoint, bool modal)
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core || core->GetUserType() != UserType::Supervisor)
        return nullptr;
    const HTREEITEM item = m_tree->HitTest(treePoint);
    if (item == 0 || m_orders.IsGroupItem(item))
        return nullptr;
    // The text of column 0 is the key for the store.
    const QString code = glenta::ColumnText(m_tree->GetTreeCtrl().GetItemText(item), 0);
    const COrder* order = m_store.Find(code);
    if (!order)
        return nullptr;
    // The dialog takes its own copy, so changes to m_store while exec runs do not reach it.
    auto* dialog = new CPendingOrder(*order, hub(), this);
    if (modal) {
        dialog->exec();
        delete dialog;
        return nullptr;
    }
    dialog->show();
    return dialog;
}
