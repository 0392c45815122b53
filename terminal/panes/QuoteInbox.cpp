/*
 * Gathers changed quote fields from the core's thread and hands them in batches to a callback on
 * the context's thread. ReceiveWHData queues a field once per batch under the lock and posts a
 * single wake-up, onPosted flushes at once or sets a timer, and Flush empties the queue and runs
 * the callback.
 */
#include "QuoteInbox.h"

#include <QMetaObject>
#include <QTimer>

QuoteInbox::QuoteInbox(QObject* context, std::set<int> fids, Apply apply)
    : m_context(context), m_fids(std::move(fids)), m_apply(std::move(apply))
{
}

int QuoteInbox::ReceiveWHData(const CFidData* data)
{
    if (!data || data->fid == FieldId::OrderPush)
        return 0;
    if (!m_fids.empty() && !m_fids.count(data->fid))
        return 0;
    Field field{QString::fromStdWString(data->key), data->fid};
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_seen.insert(field).second)
            m_pending.push_back(std::move(field));
        if (!m_scheduled) {
            m_scheduled = true;
            schedule = true;
        }
    }
    if (schedule) {
        QObject* context = m_context;
        if (context)
            QMetaObject::invokeMethod(context, [this] { onPosted(); }, Qt::QueuedConnection);
    }
    return 0;
}

void QuoteInbox::onPosted()
{
    if (m_timerPending)
        return;
    // A clock not yet started counts as a full interval, so the first batch goes out at once; 10
    // ms after a flush the timer waits the other 15.
    const qint64 since = m_sinceFlush.isValid() ? m_sinceFlush.elapsed() : kBatchMilliseconds;
    if (since >= kBatchMilliseconds) {
        Flush();
        return;
    }
    m_timerPending = true;
    QTimer::singleShot(static_cast<int>(kBatchMilliseconds - since), m_context, [this] {
        m_timerPending = false;
        Flush();
    });
}

void QuoteInbox::Flush()
{
    m_sinceFlush.start();
    std::vector<Field> fields;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Swapping under the lock lets the callback run unlocked, so the core's thread can queue
        // the next batch meanwhile.
        fields.swap(m_pending);
        m_seen.clear();
        m_scheduled = false;
    }
    if (!fields.empty() && m_apply) {
        try {
            m_apply(fields);
        } catch (...) {
            // A quote that cannot be shown is skipped; the next one repaints the row.
        }
    }
}

void QuoteInbox::Discard()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_pending.clear();
    m_seen.clear();
}
