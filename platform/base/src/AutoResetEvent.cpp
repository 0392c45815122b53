/*
 * A flag under a mutex hands each signal to one taker, which clears it before unlocking; sets made
 * before that merge into one.
 */
#include "platform/base/AutoResetEvent.h"

namespace platform {

void AutoResetEvent::set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_cond.notify_one();
}

void AutoResetEvent::reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool AutoResetEvent::tryWait()
{
    std::lock_guard lock(m_mutex);
    bool was = m_set;
    m_set = false;
    return was;
}

void AutoResetEvent::wait()
{
    std::unique_lock lock(m_mutex);
    m_cond.wait(lock, [this] { return m_set; });
    m_set = false;
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Checking the flag again ignores spurious wakeups and signals already taken by another
    // caller.
    if (!m_cond.wait_for(lock, timeout, [this] { return m_set; }))
        return false;
    m_set = false;
    return true;
}

} // namespace platform
