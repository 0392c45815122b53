/*
 * Declares the pane that files finished orders under three tabs. The three Add methods share one
 * private add, which updates the model and the matching list in step.
 */
#pragma once

#include "HistoryRows.h"

#include "frame/PaneDialogEx.h"
#include "hub/PaneInterfaces.h"

#include <array>

class CGlentaListCtrl;
class QMainWindow;
class QTabWidget;

// The finished orders since the login in three tabs: done, withdrawn and rejected,
// newest first. The lists belong to this pane.
class CTradeHistoryWnd : public CPaneDialogEx, public ITradeHistoryPane
{
    Q_OBJECT
public:
    static CTradeHistoryWnd* create(ITraderManager& hub, QMainWindow* frame);

    void AddDone(const COrder& order) override;
    void AddWithdrawn(const COrder& order) override;
    void AddRejected(const COrder& order) override;
    // Returns false when the model holds no such done order.
    bool RemoveDone(const COrder& order) override;
    void ClearAll() override;
    void SwitchLanguage(int language) override;

    QTabWidget& tabs() const { return *m_tabs; }
    // Indexes by enumerator value without a bounds check, so the tab must be one of the three.
    CGlentaListCtrl& list(panes::HistoryTab tab) const { return *m_lists[static_cast<int>(tab)]; }
    const panes::TradeHistoryModel& model() const { return m_model; }

private:
    CTradeHistoryWnd(ITraderManager& hub, QWidget* parent);
    void add(panes::HistoryTab tab, const COrder& order);

    QTabWidget* m_tabs;
    // Null until the constructor fills each slot.
    std::array<CGlentaListCtrl*, 3> m_lists{};
    panes::TradeHistoryModel m_model;
};
