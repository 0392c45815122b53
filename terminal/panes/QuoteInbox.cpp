#include "QuoteInbox.h"

#include <QMetaObject>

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
            QMetaObject::invokeMethod(context, [this] { Flush(); }, Qt::QueuedConnection);
    }
    return 0;
}

void QuoteInbox::Flush()
{
    std::vector<Field> fields;
    {
        std::lock_guard<std::mutex> lock(m_lock);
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
