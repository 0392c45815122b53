#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// An event that releases one waiter per set and then resets itself.
class AutoResetEvent
{
public:
    explicit AutoResetEvent(bool initiallySet = false) : m_set(initiallySet) {}

    void set();
    void reset();
    bool tryWait();                                    // takes the signal if it is set
    void wait();                                       // waits for the signal and takes it
    bool waitFor(std::chrono::milliseconds timeout);   // false on timeout

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_set;
};

} // namespace platform
