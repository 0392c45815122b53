#pragma once

#include "core/TradeCore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// A pane's quote listener. The core calls ReceiveWHData on its dispatch thread; the
// listener keeps only (contract, field id) values, coalesced, and hands them to the
// pane's thread in one queued call. Nothing posted points at a row or an order.
// The pane applies them at most once per batch interval (the first field at once), so
// a busy market costs one repaint per interval rather than one per field.
class QuoteInbox final : public IWHClientAdapter
{
public:
    using Field = std::pair<QString, int>;
    using Apply = std::function<void(const std::vector<Field>& fields)>;

    // fids: the field ids the pane uses (empty: all). apply runs on context's thread.
    static constexpr int kBatchMilliseconds = 25;

    QuoteInbox(QObject* context, std::set<int> fids, Apply apply);

    int ReceiveWHData(const CFidData* data) override; // any thread
    // Runs the pending fields now (on the context's thread); tests and benchmarks.
    void Flush();
    // Drops what is pending (logout).
    void Discard();

private:
    void onPosted(); // on the context's thread

    QObject* m_context; // the pane; it unregisters the listener before it goes
    std::set<int> m_fids;
    Apply m_apply;
    std::mutex m_lock;
    std::set<Field> m_seen;
    std::vector<Field> m_pending;
    bool m_scheduled = false;
    // On the context's thread only:
    QElapsedTimer m_sinceFlush;
    bool m_timerPending = false;
};
