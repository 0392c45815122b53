/*
 * Keeps the tick and bar batches it is handed, in arrival order, so a test can check what came
 * through. Each batch is stored whole under one joined key, while trade times and dates are
 * dropped. The host pointer is only held and handed back.
 */
#pragma once

#include <PChartDataInterface.h>

#include <string>
#include <vector>

// A chart data cache that records what reaches it.
class RecordingCache : public PChartDataInterface {
public:
    virtual ~RecordingCache() = default;
    struct Ticks {
        std::string key;
        std::vector<PTTickData> ticks;
    };
    struct Bars {
        std::string key;
        std::vector<PTTeckData> bars;
    };
    void SetHost(PHostDataInterface* host) override { this->host = host; }
    PHostDataInterface* GetHost() override { return host; }
    void SetTradeTimes(const std::string&, const std::string&, const std::vector<PTTickTime>&) override {}
    void SetDate(const std::string&, const std::string&, const PTDateTime&) override {}
    void AddTeckData(const std::string& code, const std::string& source, const std::string& market,
                     const std::vector<PTTeckData>& b) override
    {
        // Copies the batch, so the caller may reuse its vector. Code EURUSD, source Tarvell and
        // market EURUSD give the key "EURUSD.Tarvell.EURUSD"; an empty batch still adds an entry.
        bars.push_back({code + "." + source + "." + market, b});
    }
    void AddTickData(const std::string& code, const std::string& source, const std::string& market,
                     const std::vector<PTTickData>& t) override
    {
        ticks.push_back({code + "." + source + "." + market, t});
    }

    // Borrowed, not deleted here.
    PHostDataInterface* host = nullptr;
    std::vector<Ticks> ticks;
    std::vector<Bars> bars;
};
