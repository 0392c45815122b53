/*
 * Shows the summaries in a list and keeps the accounts' "Users" menu. A summary passes through the
 * model, which picks the row and formats the cells, and only the differing cells are written to
 * the list. The model's row numbers address the list directly, so both are filled and cleared
 * together. Choosing a user records the account's text and empties the rows.
 */
#include "SummaryWnd.h"

#include "PaneLook.h"
#include "PaneText.h"
#include "app/TradeSettings.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <GlentaCtrl/GlentaListCtrl.h>

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>

CSummaryWnd* CSummaryWnd::create(ITraderManager& hub, QMainWindow* frame)
{
    return new CSummaryWnd(hub, frame);
}

CSummaryWnd::CSummaryWnd(ITraderManager& hub, QWidget* parent)
    : CPaneDialogEx(hub, PaneObjectName(PaneKind::Summary), PaneCaptionId(PaneKind::Summary), parent)
{
    const TradeSettings& settings = hub.GetSettings();
    m_list = NewPaneList(this, settings, panes::SummaryColumns());
    setWidget(m_list);
    m_menu = new QMenu(this);
    // Comes last because it writes captions into m_list, which must exist by then.
    SwitchLanguage(hub.GetLanguage());
}

void CSummaryWnd::SwitchLanguage(int language)
{
    if (language < 0 || language > 2)
        return;
    CPaneDialogEx::SwitchLanguage(language);
    const TradeSettings& settings = hub().GetSettings();
    const std::vector<int> ids = panes::SummaryColumns();
    for (int i = 0; i < m_list->GetColumnCount() && i < static_cast<int>(ids.size()); ++i) {
        const QString caption = LoadResString(ids[static_cast<std::size_t>(i)]);
        m_list->SetColumnTitle(i, caption);
        // The first width is an estimate from the caption's length: ten characters in language 0
        // give ten times NarrowCharWidth, and in languages 1 and 2 ten times WideCharWidth.
        m_list->SetColumnWidth(i, static_cast<int>(caption.size()) *
                                      (language == 0 ? settings.NarrowCharWidth : settings.WideCharWidth));
        m_list->AutoSizeColumn(i);
    }
}

// Walks the cached contracts and stops at the first open position whose quote is not valid.
// Without a core the profit stays hidden; when the contract cache cannot be read, or no position
// is open, it is shown.
bool CSummaryWnd::profitShown(const QString& currency) const
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core)
        return false;
    std::map<std::wstring, CContract> contracts;
    if (!core->GetContractCache(contracts))
        return true;
    const std::wstring cur = currency.toStdWString();
    const bool base = currency.startsWith(QStringLiteral("BASE_"));
    for (const auto& [code, contract] : contracts) {
        // A contract belongs to the currency that ends its code, so USDJPY counts for JPY but not
        // for USD. A "BASE_" currency takes in every contract, and codes shorter than three
        // characters are passed over for the others.
        if (!base && (code.size() < 3 || code.compare(code.size() - 3, 3, cur) != 0))
            continue;
        CPosition position;
        if (!core->GetPosition(code, position) || (position.buy_qty == 0 && position.sell_qty == 0))
            continue;
        panes::QuotePair q{panes::ValueOf(panes::Q(core->GetFidValue(code, FieldId::Bid))),
                           panes::ValueOf(panes::Q(core->GetFidValue(code, FieldId::Offer)))};
        if (!q.valid())
            return false;
    }
    return true;
}

void CSummaryWnd::OnSummaryChange(const CSummary& summary)
{
    const auto update = m_model.Apply(summary, profitShown(panes::Q(summary.currency)));
    if (update.row < 0)
        return;
    if (update.appended) {
        m_list->InsertItem(update.row, update.cells.value(0));
        m_list->SetItemText(update.row, 9, update.cells.value(9));
    }
    // Column 0 holds the currency, the row's key, so it is written once at insertion. Comparing
    // first avoids rewriting cells whose text is unchanged.
    for (int c = 1; c < update.cells.size(); ++c)
        if (m_list->GetItemText(update.row, c) != update.cells[c])
            m_list->SetItemText(update.row, c, update.cells[c]);
    if (update.appended)
        FitColumns(*m_list);
}

void CSummaryWnd::BuildAccountMenu()
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core)
        return;
    std::map<std::wstring, CAccount> accounts;
    core->GetAccountCache(accounts);
    std::vector<QString> codes;
    for (const auto& [code, account] : accounts)
        codes.push_back(QString::fromStdWString(code));
    const auto items = panes::UsersMenuItems(core->GetUserType(), codes);
    if (items.empty())
        return;
    RemoveUserMenu();
    m_users = new QMenu(QStringLiteral("Users"), m_menu);
    // An action group is exclusive by default, so checking one account unchecks the one before.
    auto* group = new QActionGroup(m_users);
    for (const auto& [id, code] : items) {
        // The id is copied into the lambda because the loop's binding is gone by the time the
        // action fires.
        QAction* action = m_users->addAction(code, this, [this, command = id] { OnCommand(command); });
        action->setCheckable(true);
        action->setData(id);
        group->addAction(action);
    }
    m_menu->addMenu(m_users);
}

void CSummaryWnd::RemoveUserMenu()
{
    if (!m_users)
        return;
    // The entry is taken out of the parent menu before its submenu is deleted. The pointer is then
    // reset because OnCommand tests it; the actions and their group go with the menu that owns
    // them.
    m_menu->removeAction(m_users->menuAction());
    delete m_users;
    m_users = nullptr;
}

void CSummaryWnd::ClearList()
{
    m_model.Clear();
    m_list->DeleteAllItems();
}

void CSummaryWnd::Refresh()
{
    ClearList();
    if (ITradeCore* core = hub().GetTradeCore())
        core->UpdateOpenPosition();
}

void CSummaryWnd::OnCommand(int command)
{
    // An id that matches no action leaves the selection alone, yet the rows are still cleared.
    // Command 0 clears only when a user has been selected.
    if (command >= 1000 && m_users) {
        for (QAction* action : m_users->actions()) {
            if (action->data().toInt() == command) {
                action->setChecked(true);
                m_selectedUser = action->text();
            }
        }
        ClearList();
    } else if (command == 0 && !m_selectedUser.isEmpty()) {
        ClearList();
    }
}
