#pragma once

#include "OrderDetails.h"
#include "SummaryRows.h"

#include "frame/PaneDialogEx.h"
#include "hub/PaneInterfaces.h"

class CGlentaListCtrl;
class QMainWindow;
class QMenu;

// The account summaries, one row per currency ("BASE_HKD" the consolidated one), and
// for an account executive the "Users" menu of the accounts.
class CSummaryWnd : public CPaneDialogEx, public ISummaryPane
{
    Q_OBJECT
public:
    static CSummaryWnd* create(ITraderManager& hub, QMainWindow* frame);

    void OnSummaryChange(const CSummary& summary) override;
    void BuildAccountMenu() override;
    void RemoveUserMenu() override;
    void SetAccountText(const std::wstring& text) override { m_selectedUser = QString::fromStdWString(text); }
    void ClearList() override;
    void Refresh() override;
    void SwitchLanguage(int language) override;

    // Commands: 1000 and above choose a user of the "Users" menu; 0 clears for a user.
    void OnCommand(int command);

    CGlentaListCtrl& list() const { return *m_list; }
    QMenu* popupMenu() const { return m_menu; }
    QMenu* usersMenu() const { return m_users; }
    QString selectedUser() const { return m_selectedUser; }

private:
    CSummaryWnd(ITraderManager& hub, QWidget* parent);
    // Whether every open position behind the currency has a quote with both sides.
    bool profitShown(const QString& currency) const;

    CGlentaListCtrl* m_list;
    QMenu* m_menu;
    QMenu* m_users = nullptr;
    QString m_selectedUser;
    panes::SummaryModel m_model;
};
