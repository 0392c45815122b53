#pragma once

#include "OrderDetails.h"

#include "core/Order.h"

#include <QDialog>

#include <thread>

class CCommandButton;
class CGlentaListCtrl;
class ITraderManager;

// The supervisor's approval dialog: the order's details, the open positions of its
// account at the current quotes, and Approve / Reject. The web calls run on a worker
// thread while the dialog is busy; a failed approval or rejection is reported and the
// dialog stays open.
class CPendingOrder : public QDialog
{
    Q_OBJECT
public:
    CPendingOrder(COrder order, ITraderManager& hub, QWidget* parent = nullptr);
    ~CPendingOrder() override;

    const COrder& order() const { return m_order; }
    CGlentaListCtrl& details() const { return *m_details; }
    CGlentaListCtrl& positions() const { return *m_positions; }
    CCommandButton& approveButton() const { return *m_approve; }
    CCommandButton& rejectButton() const { return *m_reject; }
    bool busy() const { return m_busy; }

    void OnApprove();
    void OnReject();
    // Fills the positions list from the broker's text (on the UI thread).
    void FillPositions(const QString& text);

signals:
    // Emitted when a web call of the dialog has ended (tests wait for it).
    void callFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void reject() override;

private:
    template <typename Work, typename Done> void runBusy(Work work, Done done);
    void setBusy(bool busy);

    COrder m_order;
    ITraderManager& m_hub;
    CGlentaListCtrl* m_details;
    CGlentaListCtrl* m_positions;
    CCommandButton* m_approve;
    CCommandButton* m_reject;
    bool m_busy = false;
    std::jthread m_worker;
};

