/*
 * Opens the order dialogs for the hub and hands their results back. New orders get modeless
 * dialogs that live on the heap and delete themselves when closed; modifying an order, the trade
 * options and the cancel question run as modal dialogs on the stack and report only after OK. The
 * account search box is made once and kept. The dialogs work with the hub and its trade core, so
 * CloseAll, also run by the destructor, has to come before either goes away.
 */
#include "orders/COrderDialogs.h"

#include "orders/CCreateOrder.h"
#include "orders/CSearchBox.h"
#include "orders/CTradeOption.h"
#include "orders/CWarnMessage.h"
#include "orders/OrderSubmission.h"
#include "orders/RegisterOrders.h"

#include "app/TerminalParts.h"
#include "hub/ITraderManager.h"

#include <QMainWindow>

COrderDialogs::COrderDialogs(ITraderManager& hub, QMainWindow* frame) : m_hub(hub), m_frame(frame) {}

COrderDialogs::~COrderDialogs()
{
    CloseAll();
}

bool COrderDialogs::OpenOrderDialog(const OrderRequest& request, bool topMost)
{
    auto* dialog = new CCreateOrder(m_frame);
    dialog->m_pManager = &m_hub;
    dialog->m_pCore = m_hub.GetTradeCore();
    dialog->m_selfOwned = 1;
    // A non-zero result refuses the dialog. It has not been shown and does not yet delete itself
    // on close, so it is deleted here.
    if (dialog->PrepareNew(request.contract) != 0) {
        delete dialog;
        return false;
    }
    // The request is written after PrepareNew, so the preparation can't overwrite it, and before
    // show. Without a price in the request, the price left by PrepareNew stands.
    dialog->m_order.buy = request.side;
    dialog->m_order.order_type = request.kind;
    if (request.price)
        dialog->m_order.price = *request.price;
    dialog->m_order.qty = request.amount;
    dialog->m_mode = request.mode;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (topMost)
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->show();
    return true;
}

bool COrderDialogs::RunModifyDialog(const COrder& cached, COrder& built)
{
    CCreateOrder dialog(nullptr);
    dialog.m_pManager = &m_hub;
    dialog.m_pCore = m_hub.GetTradeCore();
    dialog.m_selfOwned = 0;
    if (dialog.PrepareModify(cached) != 0)
        return false;
    dialog.m_mode = OrderDialogMode::Modify;
    // exec blocks until the dialog closes. On Cancel, built is left untouched, so the caller may
    // read it only after true.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.GetOrder(built);
    return true;
}

bool COrderDialogs::RunTradeOption(int& tradeMode, double& maxPips)
{
    CTradeOption dialog(m_frame);
    dialog.m_tradeMode = tradeMode;
    dialog.m_maxPips = maxPips;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both values go in as the starting choice and are written back only after OK; a cancelled
    // dialog leaves the caller's values alone.
    tradeMode = dialog.m_tradeMode;
    maxPips = dialog.m_maxPips;
    return true;
}

// Made at first use, which may be SetAccountCodes before any search, and kept so that its list is
// still there for the next search.
CSearchBox& COrderDialogs::searchBox()
{
    if (!m_searchBox)
        m_searchBox = std::make_unique<CSearchBox>(m_frame);
    return *m_searchBox;
}

std::optional<std::wstring> COrderDialogs::RunSearchAccount()
{
    CSearchBox& box = searchBox();
    // Given anew before each search, since whether the panes are taken out can change between two
    // searches.
    box.setFrame(m_frame, m_hub.PanesTakenOut());
    const QString code = box.search();
    if (code.isEmpty())
        return std::nullopt;
    return code.toStdWString();
}

void COrderDialogs::SetAccountCodes(const std::vector<std::wstring>& codes)
{
    QStringList list;
    for (const auto& c : codes)
        list << QString::fromStdWString(c);
    searchBox().setItems(list);
}

// An empty result means the order may go on; otherwise it is the text of the refusal. Without a
// trade core there are no accounts to check against, so that case is refused first.
QString COrderDialogs::CheckQuickOrder(const COrder& order)
{
    ITradeCore* core = m_hub.GetTradeCore();
    if (!core)
        return QStringLiteral("Please select user account.");
    std::map<std::wstring, CAccount> accounts;
    core->GetAccountCache(accounts);
    const auto refusal = order_entry::CheckQuickOrderAccount(core->GetUserType(), core->GetUserID(), order.accode,
                                                             accounts, order.contract);
    return refusal ? QString::fromStdWString(*refusal) : QString();
}

void COrderDialogs::SwitchLanguage(int language)
{
    for (CCreateOrder* dialog : CCreateOrder::OpenOrderDialogs())
        dialog->SwitchLanguage(language);
}

void COrderDialogs::CloseAll()
{
    // Closed and destroyed now, not later: the core they listen to and the hub they call
    // may go next. Destroying removes a dialog from the list; work on a copy.
    const std::vector<CCreateOrder*> open = CCreateOrder::OpenOrderDialogs();
    for (CCreateOrder* dialog : open) {
        dialog->close();
        // close may already have asked Qt for a later deletion, as the new order dialogs delete
        // themselves on close. Deleting now is still correct, because destroying an object removes
        // its pending events.
        delete dialog;
    }
}

bool ConfirmCancelOrder(ITraderManager& hub, int orderNo, QWidget* parent)
{
    CWarnMessage ask(parent);
    if (ask.exec() != QDialog::Accepted)
        return false;
    hub.CancelOrder(orderNo);
    return true;
}

void RegisterOrders(TerminalParts& parts)
{
    // Stores a maker, not an object: nothing is built until the program calls it. The result keeps
    // a reference to the hub and a pointer to the frame, so both must outlive it.
    parts.orderDialogs = [](ITraderManager& hub, QMainWindow* frame) -> std::unique_ptr<IOrderDialogs> {
        return std::make_unique<COrderDialogs>(hub, frame);
    };
}
