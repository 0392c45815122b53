#pragma once

#include "OrderTree.h"
#include "QuoteInbox.h"

#include "frame/PaneDialogEx.h"
#include "hub/PaneInterfaces.h"

#include <functional>
#include <memory>

class CGlentaTreeListCtrl;
class QMenu;
class QMainWindow;

// The working-order pane: one group row per main order type, the orders below it. It
// follows the quotes of its trailing-stop rows, and its menu modifies or cancels the
// order under the right-click.
class CWorkingOrderWnd : public CPaneDialogEx, public IWorkingOrderPane, protected panes::IOrderTreeSink
{
    Q_OBJECT
public:
    static CWorkingOrderWnd* create(ITraderManager& hub, QMainWindow* frame);
    ~CWorkingOrderWnd() override;

    // IWorkingOrderPane (and the pending pane's)
    void InsertOrder(const COrder& order) override;
    bool RemoveOrder(const COrder& order) override;
    void ClearOrders() override;
    IWHClientAdapter* QuoteListener() override { return m_quotes.get(); }

    void SwitchLanguage(int language) override;

    CGlentaTreeListCtrl& tree() const { return *m_tree; }
    const panes::OrderTree& orders() const { return m_orders; }
    QMenu* contextMenu() const { return m_menu; }

    // The right-click: remembers the order under the point (tree list coordinates) and
    // shows the menu unless it is a group row or empty space; false when no menu.
    bool OpenContextMenu(const QPoint& treePoint, bool show = true);
    // The menu's commands on the remembered order; only while that order still exists.
    void OnCancelOrder();
    void OnModifyOrder();
    int contextOrder() const { return m_contextKey; }

    // The confirmation asked before a cancel (the cancel dialog of the order part when
    // it registers one; a plain OK/Cancel question otherwise).
    using CancelConfirmation = std::function<bool(QWidget* parent, int orderNo)>;
    static void setCancelConfirmation(CancelConfirmation confirm);

    // Applies coalesced quote fields now (tests, benchmarks).
    void applyQuotes(const std::vector<QuoteInbox::Field>& fields);

protected:
    CWorkingOrderWnd(ITraderManager& hub, const QString& name, int captionId, QWidget* parent);
    void contextMenuEvent(QContextMenuEvent* event) override;

    // IOrderTreeSink
    Handle createGroup(int mainType) override;
    Handle insertRow(Handle group, const QString& text) override;
    void writeRow(Handle item, Handle group, const panes::OrderRow& row) override;
    void writeCell(Handle item, int column, const QString& text) override;
    void deleteItem(Handle item) override;

    void setGroupTexts(Handle group, int mainType);

    CGlentaTreeListCtrl* m_tree = nullptr;
    panes::OrderTree m_orders;
    QMenu* m_menu = nullptr;
    int m_contextKey = 0;
    std::unique_ptr<QuoteInbox> m_quotes;
};
