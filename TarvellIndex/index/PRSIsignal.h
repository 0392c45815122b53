#pragma once

#include "platform/gdi/DeviceContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// One RSI signal: the bar after the RSI's turning point, the close at which the RSI came
// back between the thresholds, the side (1 came back from above: sell; 0 from below:
// buy), whether it lies at the newest bars, and the bar's date and time.
struct signalList {
    std::int32_t bar = 0;
    float price = 0.0f;
    std::int32_t side = 0;
    std::int32_t current = 0;
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    friend bool operator==(const signalList&, const signalList&) = default;
};

// One order price line of the instrument.
struct tagPricePosition {
    double price = 0.0;
    int y = 0;
    platform::gdi::COLORREF color = 0;
    std::string text;
    int bandShown = 0;
    double bandDistance = 0.0;
};

struct RSIpoint {
    std::int32_t bar = 0;
    bool above = false;
};

// The RSI signal object of one chart form: turns RSI values into buy and sell signals,
// and carries what the candlestick shape and the chart view exchange (switches, levels,
// order price positions). User-interface thread, except the price positions, which are
// read and written under their lock.
class PRSIsignal {
public:
    using Callback = std::function<void(const signalList&)>;

    PRSIsignal();
    ~PRSIsignal();
    PRSIsignal(const PRSIsignal&) = delete;
    PRSIsignal& operator=(const PRSIsignal&) = delete;

    // Forgets the pending extreme and the signals.
    void Reset();
    // Takes the pair when 0 < lower < upper < 100 and it differs from the current one;
    // then also Reset. True when taken.
    bool SetThresholds(float upper, float lower);
    float GetUpper() const { return m_upper; }
    float GetLower() const { return m_lower; }
    // One drawn point of the RSI line, in bar order; count = points of the series.
    void AddValue(int bar, float value, float close, int count, int year, int month, int day, int hour, int minute)
    {
        // Most points lie strictly between the thresholds with no extreme pending, and
        // change nothing: a full calculation passes thousands of them.
        if (m_extremes.empty() && value < m_upper && value > m_lower)
            return;
        takeValue(bar, value, close, count, year, month, day, hour, minute);
    }
    // Whether AddValue with this value records a signal (which takes its price and
    // time); any other value uses neither.
    bool Records(float value) const
    {
        return !m_extremes.empty() && !(value > m_upper) && !(value < m_lower) && value != m_lower &&
               value != m_upper;
    }
    const std::vector<signalList>& GetSignals() const { return m_signals; }

    // Continuing a feed. A Mark is the state before the value of one bar was added;
    // Resume puts it back, so that a feed whose values changed from that bar on goes on
    // from there with the same signals a feed from the start gives. A signal's `current`
    // depends on the count of the feed that recorded it: Resume works it out again for
    // the signals that the new count could change.
    struct Mark {
        std::int32_t bar = 0;
        std::int32_t count = 0;
        std::size_t signalCount = 0;
        std::vector<RSIpoint> extremes;
    };
    Mark MarkBefore(int bar, int count) const { return Mark{bar, count, m_signals.size(), m_extremes}; }
    void Resume(const Mark& mark, int count);
    // Advances with every change of the extremes or the signals: a feeder that finds the
    // number it left knows that nothing else fed or reset the signal meanwhile.
    std::uint64_t GetChangeCount() const { return m_changes; }

    // Reports of current signals found while painting are queued here and handed to
    // the callback later by DeliverPending, outside the paint (the view posts it).
    void QueueReport(const signalList& record) { m_pending.push_back(record); }
    bool HasPendingReports() const { return !m_pending.empty(); }
    void DeliverPending();

    // Order price positions (under the lock).
    void SetPricePosition(std::uint32_t id, const tagPricePosition& position);
    void RemovePricePosition(std::uint32_t id);
    void ClearPricePositions();
    // Runs fn on the map under the lock.
    template <class Fn>
    void WithPricePositions(Fn&& fn)
    {
        std::lock_guard<std::mutex> lock(m_positionLock);
        fn(m_positions);
    }

    Callback callback;
    bool signalsOn = false;   // marks drawn and reported only while on
    bool barChart = false;    // open-high-low-close bars instead of candles
    // Written by the candlestick shape at each draw.
    int windowBegin = 0;
    int windowEnd = 0;
    int pointCount = 0;
    float highestLabelHeight = 0.0f;
    bool previousCloseShown = false;
    double previousClose = 0.0;
    double offerPrice = 0.0, bidPrice = 0.0, thirdPrice = 0.0;
    bool offerShown = false, bidShown = false, thirdShown = false;
    int offerY = 0, bidY = 0, thirdY = 0;

private:
    // AddValue of a point that sets or moves the extreme or records a signal.
    void takeValue(int bar, float value, float close, int count, int year, int month, int day, int hour, int minute);

    float m_upper = 70.0f;
    float m_lower = 30.0f;
    std::vector<RSIpoint> m_extremes;
    std::vector<signalList> m_signals;
    std::vector<signalList> m_pending;
    std::uint64_t m_changes = 0;
    std::map<std::uint32_t, tagPricePosition> m_positions;
    std::mutex m_positionLock;
};
