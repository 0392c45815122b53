/*
 * Turns client callbacks into plain data that a test can check from its own thread. Each callback
 * first notes the event and its thread, then runs the test's hook if one is set, and last stores
 * its result under the mutex and wakes the waiters. The hook runs with the mutex free, so it may
 * use the locking accessors. A test blocks in waitFor until the stored lists satisfy its
 * predicate, then reads copies of them.
 */
#pragma once

// Records the events of one client for the tests, and lets a test act from inside an
// event.

#include "platform/stream/HVTClientAPI.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::stream::test {

// The quote record the suites subscribe to.
inline constexpr const char* kQuotes = "\\RealTime\\VUKAFeed\\EURUS";

struct ReceivedField {
    std::string name;
    std::string value;
    bool nameTerminated;    // a NUL right after the name
    bool valueTerminated;   // a NUL right after the value
};

struct ReceivedRecord {
    int kind;
    std::vector<ReceivedField> fields;
};

struct ReceivedMessage {
    std::string path;
    std::vector<ReceivedRecord> records;
};

struct ReceivedStatus {
    int status;
    int code;
    std::string text;
};

// Copies a message through the library's interfaces, by the lengths it reports.
inline ReceivedMessage readMessage(HVTCPP::HVTMessage* message)
{
    using namespace HVTCPP;
    ReceivedMessage out;
    out.path.assign(message->GetPath(), message->GetPathLength());
    // A null from FirstRecord or NextRecord ends the walk, so a message without records yields its
    // path and an empty list.
    for (HVTRef<HVTRecord> record(message->FirstRecord()); record; record.reset(message->NextRecord())) {
        ReceivedRecord r{record->GetKind(), {}};
        HVTRef<HVTFieldCursor> cursor(record->GetFields());
        for (cursor->First(); !cursor->AtEnd(); cursor->Next()) {
            // The lengths decide what is copied, so a NUL inside a value survives. The flags read
            // the byte at index NameLength() or ValueLength(), one past the text, so that byte has
            // to be readable for empty names and values too.
            r.fields.push_back({std::string(cursor->Name(), cursor->NameLength()),
                                std::string(cursor->Value(), cursor->ValueLength()),
                                cursor->Name()[cursor->NameLength()] == '\0',
                                cursor->Value()[cursor->ValueLength()] == '\0'});
        }
        out.records.push_back(std::move(r));
    }
    return out;
}

class EventRecorder : public HVTCPP::HVTClientEvents
{
public:
    // Runs inside OnData / OnConnectionLost / OnStatus when set (before recording).
    std::function<void(HVTCPP::HVTClient*)> onData;
    std::function<void(HVTCPP::HVTClient*)> onLost;
    std::function<void(HVTCPP::HVTClient*, int status)> onStatus;

    void OnStatus(HVTCPP::HVTClient* client, int status, int code, const char* text) override
    {
        noteThread();
        if (onStatus) onStatus(client, status);
        std::lock_guard lock(m_mutex);
        // A null text is stored as "", because std::string must not be built from a null pointer.
        m_statuses.push_back({status, code, text ? text : ""});
        m_cv.notify_all();
    }

    void OnConnectionLost(HVTCPP::HVTClient* client, HVTCPP::HVTError* reason) override
    {
        noteThread();
        if (onLost) onLost(client);
        std::lock_guard lock(m_mutex);
        // A loss without a reason is stored as code 0, so the list still grows by one for it.
        m_lost.push_back(reason ? reason->GetCode() : 0);
        m_cv.notify_all();
    }

    void OnData(HVTCPP::HVTClient* client, HVTCPP::HVTMessage* message) override
    {
        noteThread();
        // Copied before the hook runs: the hook may close the client, and the stored copy must not
        // depend on the message after that.
        ReceivedMessage m = readMessage(message);
        if (onData) onData(client);
        std::lock_guard lock(m_mutex);
        m_messages.push_back(std::move(m));
        m_cv.notify_all();
    }

    // Waits until `ready` holds for the recorder (called under its lock).
    bool waitFor(const std::function<bool(const EventRecorder&)>& ready,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        // The mutex is released while waiting and held whenever the predicate runs. The predicate
        // must therefore use the Locked accessors: messages() would lock the same non-recursive
        // mutex again. On timeout the result is the predicate's last value.
        return m_cv.wait_for(lock, timeout, [&] { return ready(*this); });
    }

    // These return copies, so a callback can't change a list while the test walks it.
    std::vector<ReceivedMessage> messages() const { std::lock_guard l(m_mutex); return m_messages; }
    std::vector<ReceivedStatus> statuses() const { std::lock_guard l(m_mutex); return m_statuses; }
    std::vector<int> lost() const { std::lock_guard l(m_mutex); return m_lost; }
    std::size_t eventCount() const { std::lock_guard l(m_mutex); return m_events; }
    std::thread::id lastThread() const { std::lock_guard l(m_mutex); return m_thread; }

    // For waitFor predicates (the lock is held there).
    const std::vector<ReceivedMessage>& messagesLocked() const { return m_messages; }
    const std::vector<ReceivedStatus>& statusesLocked() const { return m_statuses; }
    const std::vector<int>& lostLocked() const { return m_lost; }

private:
    // Counts the event before its hook runs, so eventCount() can be ahead of the stored lists
    // while a hook is busy. It locks the mutex itself, so callers must not hold it.
    void noteThread()
    {
        std::lock_guard lock(m_mutex);
        ++m_events;
        m_thread = std::this_thread::get_id();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<ReceivedMessage> m_messages;
    std::vector<ReceivedStatus> m_statuses;
    std::vector<int> m_lost;
    std::size_t m_events = 0;
    std::thread::id m_thread;
};

} // namespace platform::stream::test
