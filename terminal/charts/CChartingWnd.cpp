#include "charts/CChartingWnd.h"

#include <Zendra_tlb.h>

#include "app/StringTable.h"
#include "hub/ITraderManager.h"

#include <QKeyEvent>
#include <QPointer>

#include <map>

using namespace platform::com;

CChartingWnd::CChartingWnd(ITraderManager& hub, int number, QWidget* parent)
    : CPaneDialogEx(hub, PaneObjectName(PaneKind::Chart, number), PaneCaptionId(PaneKind::Chart), parent),
      m_number(number), m_controlId(kFirstControlId + number - 1), m_floating(number > 1)
{
    setFocusPolicy(Qt::StrongFocus);
    m_control = new CFxpanel(this);
    setWidget(m_control);
    resize(600, 400);
    if (m_control->Create(QStringLiteral("FXPane"), kChartControlId,
                          [this](int id, DispParams& p) { OnControlEvent(id, p); })) {
        m_control->InitFXCtrl();
        // A chart opened after a language switch speaks the language on the screen (the
        // switch changes the loaded texts, not the stored setting).
        m_control->SetLanguage(LanguageModule::loaded());
    }
    // History results come back to this window's thread; a window that is gone loses them.
    // The window outlives its worker (the destructor joins it), and a queued call for a
    // window destroyed meanwhile is dropped by Qt.
    m_history = std::make_unique<ChartHistoryWorker>(&hub, [this](ChartHistoryRecord r) {
        QMetaObject::invokeMethod(this, [this, r = std::move(r)] { FeedHistory(r); }, Qt::QueuedConnection);
    });
}

CChartingWnd::~CChartingWnd()
{
    Unregister();
    m_history.reset(); // joins the worker before the control goes
    if (m_control) m_control->destroy();
}

bool CChartingWnd::HasControl() const { return m_control && m_control->exists(); }

void CChartingWnd::Unregister()
{
    if (m_registered) {
        if (ITradeCore* core = hub().GetTradeCore()) core->RemoveAdapter(this, 0);
        m_registered = false;
    }
    m_feed.SetContract(std::wstring());
}

void CChartingWnd::LoadContracts()
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core) return;
    std::map<std::wstring, CContract> contracts;
    if (!core->GetContractCache(contracts) || contracts.empty()) return;
    for (const auto& [code, contract] : contracts) m_control->AddSymbol(code);
    OpenContract(contracts.begin()->first);
}

void CChartingWnd::OpenContract(const std::wstring& symbol)
{
    Unregister();
    m_lastContract = symbol;
    setWindowTitle(QString::fromStdWString(symbol));
    m_feed.SetContract(symbol);
    m_control->OpenSymbol(symbol, 1);
    if (ITradeCore* core = hub().GetTradeCore()) {
        core->AddAdapter(this, symbol, 0);
        m_registered = true;
        core->UpdateAdapter(symbol, this);
    }
    m_history->Request(symbol);
}

void CChartingWnd::FeedHistory(const ChartHistoryRecord& r)
{
    if (!HasControl() || r.text.empty()) return;
    if (r.type == 1) m_control->PutEndOfMinute(r.contract, r.text, r.flag);
    else if (r.type == 11) m_control->PutEndOfDay(r.contract, r.text);
}

void CChartingWnd::OnDownloadData(const std::wstring& symbol, const std::wstring& from, const std::wstring& to,
                                  int dataType)
{
    ITradeCore* core = hub().GetTradeCore();
    if (!core) return;
    const int chartType = dataType == 0 ? 1 : dataType == 1 ? 11 : dataType;
    const std::wstring text = core->GetChartDataByTime(from, to, symbol, chartType);
    if (!text.empty()) FeedHistory(ChartHistoryRecord{chartType, Contract(), text, 0});
}

int CChartingWnd::ReceiveWHData(const CFidData* data)
{
    if (!data || !m_control) return 1;
    if (data->key != m_feed.Contract()) return 1;
    if (auto q = m_feed.Receive(*data)) {
        // The control is called on the UI thread: post a copy of the quote.
        QMetaObject::invokeMethod(
            this,
            [this, quote = std::move(*q)] {
                if (HasControl()) m_control->PutQuote(quote.symbol, quote.bid, quote.offer, quote.time);
            },
            Qt::QueuedConnection);
    }
    return 0;
}

void CChartingWnd::OnControlEvent(int dispid, DispParams& p)
{
    switch (dispid) {
    case Zendra::DISPID_OnOpenContract: {
        const std::wstring symbol = EventText(p, 0);
        // Switched after the event returns: the control is still inside its menu.
        QMetaObject::invokeMethod(this, [this, symbol] { OpenContract(symbol); }, Qt::QueuedConnection);
        break;
    }
    case Zendra::DISPID_OnDownloadData: {
        const std::wstring symbol = EventText(p, 0), from = EventText(p, 1), to = EventText(p, 2);
        const int type = EventNumber(p, 3);
        QMetaObject::invokeMethod(this, [=, this] { OnDownloadData(symbol, from, to, type); }, Qt::QueuedConnection);
        break;
    }
    case Zendra::DISPID_OnInputOrder: {
        // A click on the chart's price panel opens the order dialog at that price, with the
        // amount of an order from a quote.
        const std::wstring symbol = EventText(p, 0), price = EventText(p, 1), side = EventText(p, 2);
        QMetaObject::invokeMethod(
            this,
            [this, symbol, price, side] {
                hub().ShowOrderDialog(symbol, OrderType::Limit, side == L"A" ? 0 : 1, price, kQuoteOrderLots,
                                      OrderDialogMode::New);
            },
            Qt::QueuedConnection);
        break;
    }
    default: break; // alerts and the standard events are not used here
    }
}

void CChartingWnd::SetLanguage(int language)
{
    if (HasControl()) m_control->SetLanguage(language);
}

void CChartingWnd::SwitchLanguage(int language)
{
    CPaneDialogEx::SwitchLanguage(language);
    const std::wstring contract = Contract();
    if (!contract.empty()) setWindowTitle(QString::fromStdWString(contract));
}

void CChartingWnd::keyPressEvent(QKeyEvent* e)
{
    if (e->key() != Qt::Key_Escape) {
        CPaneDialogEx::keyPressEvent(e);
        return;
    }
    Unregister();
    if (m_floating) {
        close();
        deleteLater(); // leaves the hub's list of further chart windows when destroyed
    } else {
        hide(); // the docked pane stays with the hub; reopening shows it again
    }
}

void CChartingWnd::focusInEvent(QFocusEvent* e)
{
    CPaneDialogEx::focusInEvent(e);
    if (m_control) m_control->setFocus();
}

void CChartingWnd::showEvent(QShowEvent* e)
{
    CPaneDialogEx::showEvent(e);
    // Shown again after Escape hid it: the pane takes up its contract again.
    if (!m_lastContract.empty() && Contract().empty() && HasControl()) OpenContract(m_lastContract);
}
