#pragma once

#include <PChartDataInterface.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

class PHostData;
class TFXPanel;
class TMainFrame;

// One quote as the host sent it.
struct WHL_TickData {
    std::string symbol;
    std::string time;
    double bid = 0;
    double offer = 0;
};
// One history text.
struct WHL_TeckData {
    std::string symbol;
    std::string data;
    int flag = 0;
};

// Stands between the control's methods and the chart: creates and owns the chart frame
// and the host-data adapter, takes quotes and history into three queues and lets the
// form's timers move them into the chart data: every queued quote per quote step, one
// history text per history step. Only PutQuote may run off the UI thread; it touches
// the quote queue, the current code and the decimals, under the quote lock.
class PDataService {
public:
    explicit PDataService(TFXPanel& form);
    ~PDataService();
    PDataService(const PDataService&) = delete;
    PDataService& operator=(const PDataService&) = delete;

    // The cache fed by the adapter (default: the process's chart data cache).
    void SetCache(PChartDataInterface* cache) { m_cache = cache; }

    bool Start();
    void Shutdown();
    void ResetQuotes();
    void OpenSymbol(const std::string& symbol, int cycle);
    void AddSymbol(const std::string& symbol);
    void RemoveSymbol(const std::string& symbol, bool all);
    std::string GetCurContract() const;
    // Throws PConversionError when bid or offer is not a number (nothing is queued).
    void PutQuote(const std::string& symbol, const std::string& bid, const std::string& offer,
                  const std::string& time);
    void PutTeckData(const std::string& symbol, const std::string& time, double price, double open, double high,
                     double low);
    void PutEndOfMinute(const std::string& symbol, const std::string& data, int flag);
    void PutEndOfDay(const std::string& symbol, const std::string& data);

    void ProcessQuote();
    void ProcessEndOfMinute();
    void ProcessEndOfDay();

    TMainFrame* Frame() const { return m_frame; }
    PHostData* Host() const { return m_host.get(); }
    int Decimals() const;
    std::size_t QueuedQuotes() const;
    std::size_t QueuedMinutes() const;
    std::size_t QueuedDays() const;

    // The code of a symbol: the symbol without any "/".
    static std::string CodeOf(const std::string& symbol);

private:
    TFXPanel& m_form;
    PChartDataInterface* m_cache;
    TMainFrame* m_frame = nullptr; // a child widget of the form, owned here
    std::unique_ptr<PHostData> m_host;

    mutable std::mutex m_quoteLock;
    mutable std::mutex m_minuteLock;
    mutable std::mutex m_dayLock;
    std::deque<WHL_TickData> m_quotes;
    std::deque<WHL_TeckData> m_minutes;
    std::deque<WHL_TeckData> m_days;
    std::string m_currentCode;
    int m_decimals = 5;
    bool m_decimalsPending = false;
};
