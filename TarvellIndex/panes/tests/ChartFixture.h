#pragma once

// A whole chart from cached data, shared by the pane tests and the paint benchmark:
// minute bars built from a deterministic random walk of ticks, a client area with
// candles, volume and MACD over the time strip.

#include "PClientArea.h"
#include "PIndexDataManager.h"
#include "PModulePath.h"
#include "PTechIndex.h"
#include "PUtilData.h"

#include <wkl/common/PSingletonHolder.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace chartfixture {

inline PTStockInfo Stock(const std::string& code = "EURUSD")
{
    PTStockInfo s;
    s.Code = code;
    s.Source = "Tarvell";
    s.Market = code;
    s.Symbol = "EUR/USD";
    s.Name = code;
    return s;
}

// Advances a date by one minute (no calendar beyond days of 30 for simplicity of the
// fixture: it starts on the 1st and runs at most 28 days).
inline PTDateTime AddMinutes(PTDateTime t, int minutes)
{
    long long total = (static_cast<long long>(t.day) - 1) * 1440 + t.hour * 60 + t.minute + minutes;
    t.day = static_cast<std::uint32_t>(total / 1440 + 1);
    total %= 1440;
    t.hour = static_cast<std::uint32_t>(total / 60);
    t.minute = static_cast<std::uint32_t>(total % 60);
    return t;
}

// Ticks of `minutes` minutes from 2011-02-01 00:00, `perMinute` per minute, a random
// walk around 1.35 with a slow wave so the chart has trends.
inline std::vector<PTTickData> MakeTicks(int minutes, int perMinute = 4, std::uint32_t seed = 7)
{
    std::vector<PTTickData> ticks;
    ticks.reserve(static_cast<size_t>(minutes) * perMinute);
    std::uint64_t state = seed;
    auto rnd = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>((state >> 33) & 0xFFFFFF) / 16777216.0 - 0.5;
    };
    double price = 1.35;
    const PTDateTime start = PTDateTime::Make(2011, 2, 1, 0, 0);
    for (int m = 0; m < minutes; ++m) {
        const PTDateTime t = AddMinutes(start, m);
        for (int k = 0; k < perMinute; ++k) {
            price += rnd() * 0.0006 + 0.00004 * std::sin(m / 90.0);
            PTTickData tick;
            tick.time = t;
            tick.time.second = static_cast<std::uint32_t>(k * (60 / perMinute));
            tick.time.millisecond = 1;
            tick.price = price;
            tick.volume = 1 + static_cast<std::int64_t>((rnd() + 0.5) * 40 + 20 * (k == 0));
            ticks.push_back(tick);
        }
    }
    return ticks;
}

inline void LoadTicks(const std::vector<PTTickData>& ticks, const std::string& code = "EURUSD")
{
    PIndexDataManager::Instance()->AddTickData(code, "Tarvell", code, ticks);
}

// Chart settings for a test: tools files in `folder` (a chart without display settings
// of its own shows 5 decimals, the left panel and the grid).
inline void Settings(const std::filesystem::path& folder)
{
    auto* m = wkl::PSingletonHolder<PModulePath>::Instance();
    m->SetFolder(folder.string());
    PUtilData::Instance()->RestoreDefaults();
}

// Candles (with an MA overlay when asked), volume and MACD on one-minute bars.
// The data cache keeps ticks only for instruments that a series uses, so the chart is
// built first and the ticks (when given) are loaded into it afterwards.
inline std::unique_ptr<PClientArea> MakeChart(const TRect& rect, int visibleBars,
                                              const std::vector<PTTickData>& ticks = {}, bool withMa = true,
                                              PRSIsignal* signal = nullptr)
{
    auto client = std::make_unique<PClientArea>(60, 2, 1);
    auto price = std::make_unique<PIdxDrawArea>(false, false, 60, 2, 1, false);
    price->AddIndex(new PKLine(signal));
    if (withMa)
        price->AddIndex(new PIndex(4, 2, 1));
    auto volume = std::make_unique<PIdxDrawArea>(false, false, 60, 2, 1, false);
    volume->AddIndex(new PIndex(77, 2, 1));
    auto macd = std::make_unique<PIdxDrawArea>(false, false, 60, 2, 1, false);
    macd->AddIndex(new PIndex(17, 2, 1));
    client->AddDrawArea(price.release());
    client->AddDrawArea(volume.release());
    client->AddDrawArea(macd.release());
    client->SetPeriod(2, 1);
    client->SetStocks({Stock()});
    client->SetRect(rect);
    if (!ticks.empty()) {
        LoadTicks(ticks);
        client->RecalculateAll();
    }
    const int count = client->GetDataCount();
    const int plotWidth = rect.Width() - 88 - 60 - 2;
    const float step = static_cast<float>(plotWidth) / static_cast<float>(visibleBars);
    const float gap = step >= 3 ? std::floor(step / 4) : 0.0f;
    client->SetRange(count - visibleBars, step - gap, gap);
    client->SetSelectedBar(-1);
    return client;
}

} // namespace chartfixture
