// The requests that leave the chart for the host: orders, alerts, contracts, history.
#include "TMainFrame.h"

#include "../service/TFXPanel.h"

#include <platform/base/Numbers.h>

#include <QDate>

namespace {
std::string two(int v)
{
    std::string text = v < 10 ? "0" : "";
    text += std::to_string(v);
    return text;
}
} // namespace

bool TMainFrame::CanRaiseOrder() const
{
    // A view with a signal record allows orders only at period code 2, which the plain view
    // reports for cycle 1. Without a view or such a record the period does not matter.
    const bool periodOk = !m_view || !m_view->HasSignalRecord() || m_view->PeriodCode() == 2;
    return periodOk && m_controlForm && !m_hostSymbol.empty();
}

void TMainFrame::RaiseInputOrder(const std::string& price, const std::string& side, int mode)
{
    if (!CanRaiseOrder()) return;
    m_controlForm->DoInputOrder(m_hostSymbol, price, side, mode);
}

void TMainFrame::RaiseInputOrderAtPrice(float price, const std::string& side, int mode)
{
    if (!CanRaiseOrder()) return;
    // Formats with the contract's decimals, so 1.1 at 5 decimals is sent as "1.10000".
    m_controlForm->DoInputOrder(m_hostSymbol, platform::formatFixed(double(price), PriceDecimals()), side, mode);
}

void TMainFrame::HandleOrderHotKey(int key)
{
    // Key 0 is dropped first so that it cannot match a binding whose value is 0.
    if (key == 0) return;
    if (key == m_orders.hotKeyBuy) {
        // With a last bid of 1.1000 and a spread of 0.0005, buy asks for 1.0995 and sell for
        // 1.1005. A result of zero or less sends nothing.
        const double price = m_lastBid - m_orders.buySpread;
        if (price > 0) RaiseInputOrderAtPrice(float(price), "B", 0);
    } else if (key == m_orders.hotKeySell) {
        const double price = m_lastBid + m_orders.sellSpread;
        if (price > 0) RaiseInputOrderAtPrice(float(price), "A", 0);
    }
}

void TMainFrame::RaiseAlertOrder(const std::string& price)
{
    // Alerts need a form and a selected contract but, unlike orders, no particular period.
    if (m_controlForm && !m_hostSymbol.empty()) m_controlForm->DoAlertOrder(m_hostSymbol, price);
}

void TMainFrame::RaiseOpenContract(const std::string& caption)
{
    if (!m_controlForm) return;
    std::string symbol;
    // Menu captions may carry '&' as a shortcut mark, so "E&UR" is sent as "EUR".
    for (char c : caption)
        if (c != '&') symbol.push_back(c);
    m_controlForm->DoOpenContract(symbol);
}

void TMainFrame::RequestHistory(int type, int count)
{
    if (!m_controlForm || m_hostSymbol.empty()) return;
    const QDateTime now = Clock()();
    // Type 1 counts in blocks of 365 days, other types in days: a count of 2 goes back 730 days or
    // 2. The range starts at midnight and ends at the current minute.
    const QDate first = now.date().addDays(-qint64(count) * (type == 1 ? 365 : 1));
    const std::string from = std::to_string(first.year()) + "-" + two(first.month()) + "-" + two(first.day()) + " 00:00";
    const std::string to = std::to_string(now.date().year()) + "-" + two(now.date().month()) + "-" +
                           two(now.date().day()) + " " + two(now.time().hour()) + ":" + two(now.time().minute());
    m_controlForm->DoDownloadData(m_hostSymbol, from, to, type);
}
