#pragma once

#include "PositionRows.h"

#include "frame/PaneDialogEx.h"
#include "hub/PaneInterfaces.h"

#include <QDialog>

#include <memory>

class CGlentaListCtrl;
class QMainWindow;
class QMenu;

// The breakdown window: the executed orders behind one open position.
class CDoneOrder : public QDialog
{
    Q_OBJECT
public:
    explicit CDoneOrder(QWidget* parent);
    CGlentaListCtrl& list() const { return *m_list; }
    void Fill(const std::vector<QStringList>& rows);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CGlentaListCtrl* m_list;
};

// The open positions of the account in view, one row per contract, with buttons that
// open the order dialog to close or protect a position, and the breakdown on a
// double-click, fetched by the pane's worker thread.
class COpenPositionWnd : public CPaneDialogEx, public IOpenPositionPane
{
    Q_OBJECT
public:
    static COpenPositionWnd* create(ITraderManager& hub, QMainWindow* frame);
    ~COpenPositionWnd() override;

    void OnPositionChange(const CPosition& position) override;
    void SetAccountFilter(const std::wstring& account) override;
    void ClearList() override;
    void ResetCurrentRow() override { m_lastRow = -1; }
    void Refresh() override;
    void SwitchLanguage(int language) override;

    // Commands on the selected row: 0 close, 1 protect, 2 refresh, 3 choose an account.
    void OnCommand(int command);
    void SelectRow(int row) { m_selRow = row; }
    // The double-click on a row: the breakdown of its contract.
    void OpenBreakdown(int row);

    CGlentaListCtrl& list() const { return *m_list; }
    CDoneOrder* breakdownWindow() const { return m_doneOrder; }
    const panes::OpenPositionModel& model() const { return m_model; }
    QMenu* contextMenu() const { return m_menu; }
    QString account() const { return m_account; }

signals:
    // The breakdown list was filled (tests wait for it).
    void breakdownShown();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    COpenPositionWnd(ITraderManager& hub, QWidget* parent);
    void closeOrProtect(bool protect);
    QString breakdownAccount() const;

    CGlentaListCtrl* m_list;
    CDoneOrder* m_doneOrder = nullptr;
    QMenu* m_menu;
    QString m_account;
    QString m_contract;
    int m_selRow = -1;
    int m_lastRow = -1;
    panes::OpenPositionModel m_model;
    std::unique_ptr<panes::BreakdownWorker> m_worker;
};
