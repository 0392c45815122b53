#pragma once

#include <PRSIsignal.h>

#include <map>
#include <optional>
#include <string>

// One order request raised by an RSI signal: the signal's price and side ("A" when the
// RSI came back from above the upper threshold, "B" from below the lower one). The frame
// formats the price and raises it in mode 1.
struct PSignalOrder {
    float price = 0.0f;
    std::string side;
};

// The last RSI signal acted upon per contract, so that the signal the candlestick chart
// reports on every repaint raises one order request per signal bar and contract. A
// report whose bar is the remembered one, or older than it, raises nothing.
class PSignalMemory {
public:
    // The request the signal raises for the contract, or nothing.
    std::optional<PSignalOrder> Take(const std::string& contractCode, const signalList& signal);

    const signalList* Find(const std::string& contractCode) const;
    size_t Size() const { return m_memory.size(); }
    void Clear() { m_memory.clear(); }

private:
    std::map<std::string, signalList> m_memory;
};
