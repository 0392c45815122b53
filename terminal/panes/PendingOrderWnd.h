#pragma once

#include "WorkingOrderWnd.h"

// The orders that wait for a supervisor's approval. It keeps the latest copy of each
// order; a supervisor's double-click opens the approval dialog on it.
class CPendingOrderWnd : public CWorkingOrderWnd, public IPendingOrderPane
{
    Q_OBJECT
public:
    static CPendingOrderWnd* create(ITraderManager& hub, QMainWindow* frame);

    void InsertOrder(const COrder& order) override;
    bool RemoveOrder(const COrder& order) override;
    void ClearOrders() override;
    bool IsTreeEmpty() const override;

    const panes::PendingOrderStore& store() const { return m_store; }
    // The double-click at a point of the tree list: the approval dialog for a supervisor.
    // Modal: runs it and returns null. Otherwise shows it modelessly and hands it to the
    // caller (tests); null when nothing opens.
    class CPendingOrder* OpenApproval(const QPoint& treePoint, bool modal = true);

private:
    CPendingOrderWnd(ITraderManager& hub, QWidget* parent);
    panes::PendingOrderStore m_store;
};
