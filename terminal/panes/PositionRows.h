#pragma once

#include "OrderDetails.h"

#include "core/Records.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace panes {

// Caption string ids of the open-position list and of the breakdown list.
std::vector<int> OpenPositionColumns();
std::vector<int> BreakdownColumns();

// The nine cells of a position's row; profit and loss is empty unless the quote has
// both sides.
QStringList OpenPositionCells(const CPosition& position, const QuotePair& quote);

// The rows of the open-position pane, one per contract (exact key).
class OpenPositionModel
{
public:
    struct Update {
        int row = -1;
        bool appended = false;
        QStringList cells;
    };
    // Rewrites the contract's row or appends one; an empty contract changes nothing (row -1).
    Update Apply(const CPosition& position, const QuotePair& quote);
    int RowOf(const QString& contract) const;
    QString ContractAt(int row) const;
    void Clear() { m_contracts.clear(); }
    int Count() const { return static_cast<int>(m_contracts.size()); }

private:
    std::vector<QString> m_contracts;
};

// The order that closes (or protects) a position: side 0 sells a long position, 1 buys
// back a short one; amount in whole lots.
struct CloseRequest {
    int side = 0;
    int amount = 0;
};
// Whole lots of the net quantity; none for less than one lot or a lot size that is not
// positive.
std::optional<CloseRequest> ClosePositionRequest(const CPosition& position, int lotSize);

// The rows of the breakdown of one contract from the broker's list text: records of
// other contracts are skipped; numbers grouped in thousands.
std::vector<QStringList> BreakdownRows(const QString& text, const QString& contract);

// The open-position pane's breakdown worker: one thread that serves the latest request
// {account, contract}; a request made during a fetch is served next, results of older
// requests are dropped. The thread is joined at destruction.
class BreakdownWorker
{
public:
    struct Request {
        QString account;
        QString contract;
        quint64 sequence = 0;
    };
    // Fetch runs on the worker thread (the web call). Deliver runs on the worker thread
    // with a current result; the pane posts it to its window.
    using Fetch = std::function<QString(const QString& account, const QString& contract)>;
    using Deliver = std::function<void(const Request& request, const QString& text)>;

    BreakdownWorker(Fetch fetch, Deliver deliver);
    ~BreakdownWorker();
    BreakdownWorker(const BreakdownWorker&) = delete;
    BreakdownWorker& operator=(const BreakdownWorker&) = delete;

    // Queues a request (replacing one not yet started); returns its sequence number.
    quint64 Ask(const QString& account, const QString& contract);
    // Whether a result of this sequence is still wanted.
    bool IsCurrent(quint64 sequence) const;
    // Drops whatever is asked or being fetched (the account changed).
    void Forget();

private:
    void run(std::stop_token stop);

    Fetch m_fetch;
    Deliver m_deliver;
    mutable std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::optional<Request> m_pending;
    quint64 m_latest = 0;
    std::jthread m_thread; // last: started after the members it uses
};

} // namespace panes
