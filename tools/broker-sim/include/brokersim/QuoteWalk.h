#pragma once

#include "brokersim/State.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace brokersim {

inline constexpr double kMaxQuoteRate = 100000.0;   // quote updates per second

struct QuoteWalkStatus
{
    bool running = false;
    double rate = 1.0;                // quote updates per second
    std::uint64_t updates = 0;        // quotes written since the last start
    std::uint64_t limit = 0;          // the run stops by itself after this many; 0: no limit
};

// Live quotes on a thread of its own: at the set rate it takes the contracts in turn and
// moves each one's quote to where its price path (the one its chart history follows) is
// now, keeping its spread, writing the new quote into the State (which publishes it to
// the streams and prices the web service).
class QuoteWalk
{
public:
    explicit QuoteWalk(std::shared_ptr<State> state);
    ~QuoteWalk();   // stop()
    QuoteWalk(const QuoteWalk&) = delete;
    QuoteWalk& operator=(const QuoteWalk&) = delete;

    // Quote updates per second, more than 0 up to kMaxQuoteRate; false otherwise. Takes
    // effect at once, also while running.
    bool setRate(double perSecond);
    // Starts (or restarts) the walk; with a limit it stops after that many updates.
    void start(std::uint64_t limit = 0);
    void stop();
    QuoteWalkStatus status() const;
    // Waits until a limited run has finished; false on timeout or when no run is limited.
    bool waitFinished(std::chrono::milliseconds timeout) const;

private:
    void run();
    void step();

    std::shared_ptr<State> m_state;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::thread m_thread;
    bool m_stopRequested = false;
    bool m_running = false;
    double m_rate = 1.0;
    std::uint64_t m_updates = 0;
    std::uint64_t m_limit = 0;
    std::uint64_t m_generation = 0;   // bumped on every rate change: the pacing starts over

    // Used by the walk's thread only.
    std::size_t m_next = 0;
};

} // namespace brokersim
