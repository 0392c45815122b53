/*
 * Runs BreakdownWorker against a fetch that blocks until the test releases it, so each test
 * decides what happens while a request is in progress. GatedFetch holds the call the worker makes
 * and Delivered collects what comes back. A test asks, waits with waitAsked until the fetch is
 * inside the gate, changes something, then releases it and checks the texts. The waits give up
 * after five seconds.
 */
#include "PositionRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

using namespace panes;
using namespace std::chrono_literals;

namespace {

// A web call that blocks until the test lets it go, and records what was asked.
class GatedFetch
{
public:
    // Records the request before blocking, so once waitAsked(n) returns true the nth fetch has
    // really begun. A call for A1 and A is noted as "A1/A" and returns "text:A".
    QString operator()(const QString& account, const QString& contract)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_asked.push_back(account + "/" + contract);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open > 0; });
        --m_open;
        return "text:" + contract;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_open;
        // Both the blocked fetch and waitAsked sleep on this one condition variable, so all are
        // woken; waking one could pick the wrong waiter.
        m_changed.notify_all();
    }
    bool waitAsked(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 5s, [&] { return m_asked.size() >= count; });
    }
    std::vector<QString> asked()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_asked;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<QString> m_asked;
    // Releases not yet used up. Each fetch takes one, so a release that comes before its fetch is
    // not lost.
    int m_open = 0;
};

// Filled from the worker's callback; the tests read texts directly, so they must hold lock while
// they do.
struct Delivered {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<QString> texts;
    void add(const QString& text)
    {
        std::lock_guard<std::mutex> guard(lock);
        texts.push_back(text);
        changed.notify_all();
    }
    bool waitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, 5s, [&] { return texts.size() >= count; });
    }
};

} // namespace

TEST(BreakdownWorker, RequestDuringAFetchIsServedNextAndStaleResultsDropped)
{
    GatedFetch fetch;
    Delivered delivered;
    // The lambdas refer to fetch and delivered, which are declared first so that they outlive the
    // worker.
    BreakdownWorker worker([&](const QString& a, const QString& c) { return fetch(a, c); },
                           [&](const BreakdownWorker::Request&, const QString& text) { delivered.add(text); });
    worker.Ask("A1", "A");
    ASSERT_TRUE(fetch.waitAsked(1));
    worker.Ask("A1", "B"); // during A
    worker.Ask("A1", "C"); // replaces B, not yet started
    fetch.release();       // A ends: stale, dropped
    ASSERT_TRUE(fetch.waitAsked(2));
    fetch.release();
    ASSERT_TRUE(delivered.waitFor(1));
    // B was replaced while A was still running, so it must never reach the fetch.
    EXPECT_EQ(fetch.asked(), (std::vector<QString>{"A1/A", "A1/C"}));
    // Declared after the worker, so the lock is given back before the worker is destroyed.
    std::lock_guard<std::mutex> guard(delivered.lock);
    EXPECT_EQ(delivered.texts, std::vector<QString>{"text:C"});
}

TEST(BreakdownWorker, EmptyAccountOrContractAsksNothing)
{
    GatedFetch fetch;
    Delivered delivered;
    BreakdownWorker worker([&](const QString& a, const QString& c) { return fetch(a, c); },
                           [&](const BreakdownWorker::Request&, const QString& text) { delivered.add(text); });
    worker.Ask("", "A");
    worker.Ask("A1", "");
    // A valid request gives the test something to wait for after the two that must be ignored.
    worker.Ask("A1", "D");
    ASSERT_TRUE(fetch.waitAsked(1));
    fetch.release();
    ASSERT_TRUE(delivered.waitFor(1));
    EXPECT_EQ(fetch.asked(), std::vector<QString>{"A1/D"});
}

TEST(BreakdownWorker, DestroyedMidFetchJoinsAndDeliversNothing)
{
    GatedFetch fetch;
    Delivered delivered;
    std::thread releaser;
    {
        BreakdownWorker worker([&](const QString& a, const QString& c) { return fetch(a, c); },
                               [&](const BreakdownWorker::Request&, const QString& text) { delivered.add(text); });
        worker.Ask("A1", "A");
        ASSERT_TRUE(fetch.waitAsked(1));
        // The main thread will be inside the worker's destructor, so another thread has to release
        // the fetch. The 50 ms let the destructor start first.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(50ms);
            fetch.release();
        });
    } // the destructor waits for the fetch to end
    releaser.join();
    std::lock_guard<std::mutex> guard(delivered.lock);
    EXPECT_TRUE(delivered.texts.empty());
}

TEST(BreakdownWorker, ForgetDropsTheRunningFetch)
{
    GatedFetch fetch;
    Delivered delivered;
    BreakdownWorker worker([&](const QString& a, const QString& c) { return fetch(a, c); },
                           [&](const BreakdownWorker::Request&, const QString& text) { delivered.add(text); });
    const auto first = worker.Ask("A1", "A");
    ASSERT_TRUE(fetch.waitAsked(1));
    worker.Forget();
    // Forget alone makes the request outdated; no newer one has been asked yet.
    EXPECT_FALSE(worker.IsCurrent(first));
    fetch.release();
    worker.Ask("A2", "B");
    ASSERT_TRUE(fetch.waitAsked(2));
    fetch.release();
    ASSERT_TRUE(delivered.waitFor(1));
    std::lock_guard<std::mutex> guard(delivered.lock);
    EXPECT_EQ(delivered.texts, std::vector<QString>{"text:B"});
}
