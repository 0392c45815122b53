/*
 * Prepares the texts and rows of the open-position pane without any widget, and loads breakdowns
 * in the background. OpenPositionModel maps contracts to row numbers, and Apply tells the pane
 * which row to write. BreakdownWorker passes the newest request to its thread through m_pending.
 * m_latest numbers the requests, so a result overtaken by Ask or Forget is recognised as old;
 * m_lock guards both members.
 */
#include "PositionRows.h"

#include "PaneText.h"


namespace panes {

std::vector<int> OpenPositionColumns()
{
    // One id for each cell of OpenPositionCells, in the same order.
    return {118, 119, 120, 121, 124, 125, 126, 127, 129};
}

std::vector<int> BreakdownColumns()
{
    return {108, 119, 120, 121, 124, 125};
}

QStringList OpenPositionCells(const CPosition& position, const QuotePair& quote)
{
    QStringList cells;
    cells << Q(position.contract) << FormatNumber(position.buy_qty, 2) << FormatNumber(position.sell_qty, 2)
          << FormatNumber(position.net_qty, 2) << FormatNumber(position.avg_buy, 5)
          << FormatNumber(position.avg_sell, 5)
          << (quote.valid() ? FormatNumber(position.profit_loss, 2) : QString()) << QStringLiteral("Close Position")
          << QStringLiteral("Protect Position");
    return cells;
}

OpenPositionModel::Update OpenPositionModel::Apply(const CPosition& position, const QuotePair& quote)
{
    Update update;
    const QString contract = Q(position.contract);
    if (contract.isEmpty())
        return update;
    update.row = RowOf(contract);
    if (update.row < 0) {
        // Rows are added only at the end and removed only by Clear, so a contract keeps its row
        // number until then.
        m_contracts.push_back(contract);
        update.row = Count() - 1;
        update.appended = true;
    }
    update.cells = OpenPositionCells(position, quote);
    return update;
}

int OpenPositionModel::RowOf(const QString& contract) const
{
    if (contract.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_contracts.size(); ++i)
        if (m_contracts[i] == contract)
            return static_cast<int>(i);
    return -1;
}

QString OpenPositionModel::ContractAt(int row) const
{
    return row >= 0 && row < Count() ? m_contracts[static_cast<std::size_t>(row)] : QString();
}

std::optional<CloseRequest> ClosePositionRequest(const CPosition& position, int lotSize)
{
    // A lot size that is not positive cannot be divided by: nothing to open.
    if (lotSize <= 0)
        return std::nullopt;
    // The conversion to int cuts toward zero. With a lot size of 10000, a net of 25000 gives 2
    // lots on side 0, -25000 gives 2 lots on side 1, and 9999 gives no request.
    const int lots = position.net_qty / lotSize;
    if (lots == 0)
        return std::nullopt;
    CloseRequest request;
    request.side = lots > 0 ? 0 : 1;
    request.amount = lots > 0 ? lots : -lots;
    return request;
}

std::vector<QStringList> BreakdownRows(const QString& text, const QString& contract)
{
    std::vector<QStringList> rows;
    if (contract.isEmpty())
        return rows;
    for (const QStringList& record : SplitRecords(text)) {
        if (record.isEmpty() || record[0] != contract)
            continue;
        QStringList cells{record[0]};
        // At most five numbers follow the contract, to match the six ids of BreakdownColumns; a
        // short record gives a short row.
        for (int i = 1; i < record.size() && i < 6; ++i)
            cells << FormatThousands(record[i]);
        rows.push_back(cells);
    }
    return rows;
}

BreakdownWorker::BreakdownWorker(Fetch fetch, Deliver deliver)
    : m_fetch(std::move(fetch)), m_deliver(std::move(deliver)),
      m_thread([this](std::stop_token stop) { run(stop); })
{
}

BreakdownWorker::~BreakdownWorker()
{
    // Ends the wait of an idle thread; a fetch already running is waited for in the join.
    m_thread.request_stop();
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

quint64 BreakdownWorker::Ask(const QString& account, const QString& contract)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // If A is being fetched and B and then C are asked, C overwrites B in m_pending, and A's
    // result no longer matches m_latest.
    Request request{account, contract, ++m_latest};
    m_pending = request;
    m_wake.notify_all();
    return request.sequence;
}

bool BreakdownWorker::IsCurrent(quint64 sequence) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return sequence == m_latest;
}

void BreakdownWorker::Forget()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending.reset();
    // Raising the number without a new request makes a fetch in progress out of date.
    ++m_latest;
}

void BreakdownWorker::run(std::stop_token stop)
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // False means that a stop was requested while nothing was pending.
            if (!m_wake.wait(lock, stop, [this] { return m_pending.has_value(); }))
                return;
            // Taken out under the lock, which is then released so that Ask never waits for a
            // fetch.
            request = *m_pending;
            m_pending.reset();
        }
        if (request.account.isEmpty() || request.contract.isEmpty())
            continue;
        QString text;
        try {
            text = m_fetch ? m_fetch(request.account, request.contract) : QString();
        } catch (...) {
            // A failed fetch is still delivered, as an empty text.
            text.clear();
        }
        if (stop.stop_requested())
            return;
        if (!IsCurrent(request.sequence))
            continue;
        // Runs without the lock and outside the try: m_deliver must not throw, and a new Ask may
        // arrive meanwhile, so the receiver can check the request's sequence again with IsCurrent.
        if (m_deliver)
            m_deliver(request, text);
    }
}

} // namespace panes
