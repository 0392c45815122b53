/*
 * Runs the order dialog's small chart: it follows one contract, passes its live quotes to the
 * chart control and reports clicks on the price panel to the owner's callbacks. SetContract
 * registers the window with the core, which then calls ReceiveWHData; quotes accepted by the feed
 * are posted to the window's own thread. Unregister undoes this and is reached from a contract
 * switch, Escape, closing and destruction.
 */
#include "charts/CMiniCharting.h"

#include <Zendra_tlb.h>

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <QApplication>
#include <QKeyEvent>

using namespace platform::com;

CMiniCharting::CMiniCharting(ITraderManager& hub, Owner owner, QWidget* parent)
    : CDockableDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_hub(hub), m_owner(std::move(owner))
{
    setWindowTitle(QString());
    setWindowIcon(QApplication::windowIcon());
    // Integer arithmetic gives 604 x 447 pixels.
    resize(403 * 3 / 2, 298 * 3 / 2); // the dialog's 403 x 298 units
    m_control = new CFxpanel(this);
    // No layout manages the control, so its size is set by hand here and again in resizeEvent.
    m_control->setGeometry(rect());
    if (m_control->Create(QStringLiteral("FXPane"), kChartControlId,
                          [this](int id, DispParams& p) { OnControlEvent(id, p); })) {
        m_control->InitFXCtrl();
        m_control->SetLanguage(LanguageModule::loaded()); // the language on the screen
    }
}

void CMiniCharting::SwitchLanguage(int language)
{
    if (HasControl()) m_control->SetLanguage(language);
}

CMiniCharting::~CMiniCharting()
{
    Unregister();
    if (m_control) m_control->destroy();
}

// May be called repeatedly: Escape leads here directly, then through closeEvent, and later from
// the destructor. The flag limits RemoveAdapter to one call per registration, while the feed's
// contract is cleared each time.
void CMiniCharting::Unregister()
{
    if (m_registered) {
        if (ITradeCore* core = m_hub.GetTradeCore()) core->RemoveAdapter(this, 0);
        m_registered = false;
    }
    m_feed.SetContract(std::wstring());
}

void CMiniCharting::SetContract(const std::wstring& symbol)
{
    Unregister();
    // Must come before UpdateAdapter, since ReceiveWHData turns down data whose key differs from
    // the feed's contract.
    m_feed.SetContract(symbol);
    if (HasControl()) m_control->OpenSymbol(symbol, 1);
    if (ITradeCore* core = m_hub.GetTradeCore()) {
        core->AddAdapter(this, symbol, 0);
        m_registered = true;
        core->UpdateAdapter(symbol, this);
    }
}

// Returns 1 for data that is not for this chart and 0 for data of its contract, even when the feed
// makes no quote of it.
int CMiniCharting::ReceiveWHData(const CFidData* data)
{
    if (!data || !m_control || data->key != m_feed.Contract()) return 1;
    if (auto q = m_feed.Receive(*data)) {
        // The control may be gone by the time the posted call runs, so the call checks for it
        // again.
        QMetaObject::invokeMethod(
            this,
            [this, quote = std::move(*q)] {
                if (HasControl()) m_control->PutQuote(quote.symbol, quote.bid, quote.offer, quote.time);
            },
            Qt::QueuedConnection);
    }
    return 0;
}

void CMiniCharting::OnControlEvent(int dispid, DispParams& p)
{
    if (dispid == Zendra::DISPID_OnInputOrder) {
        // "A" sets side 0 (sell) and any other text sets 1 (buy). An order of type 0 keeps its
        // side.
        const std::wstring side = EventText(p, 2);
        // The event's price is not used: the order takes the dialog's own rate.
        if (m_owner.orderType && m_owner.setSide && m_owner.orderType() != 0) m_owner.setSide(side == L"A" ? 0 : 1);
    } else if (dispid == Zendra::DISPID_OnOpenContract) {
        const std::wstring symbol = EventText(p, 0);
        // Posted so that the contract changes only after the control's event has returned.
        QMetaObject::invokeMethod(this, [this, symbol] { SetContract(symbol); }, Qt::QueuedConnection);
    }
}

void CMiniCharting::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        Unregister();
        close();
        return;
    }
    CDockableDialog::keyPressEvent(e);
}

void CMiniCharting::closeEvent(QCloseEvent* e)
{
    Unregister();
    if (CDockableDialog* c = carrier()) c->DetachDialog(this);
    CDockableDialog::closeEvent(e);
}

void CMiniCharting::resizeEvent(QResizeEvent* e)
{
    CDockableDialog::resizeEvent(e);
    if (m_control) m_control->setGeometry(rect());
}

void CMiniCharting::focusInEvent(QFocusEvent* e)
{
    CDockableDialog::focusInEvent(e);
    if (m_control) m_control->setFocus();
}
