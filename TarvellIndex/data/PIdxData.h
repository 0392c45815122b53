#pragma once

#include "PIdxTeckData.h"
#include "PIdxTickData.h"
#include "PTDateTime.h"
#include "PTStockInfo.h"

#include <PType.h>
#include <wkl/common/PAutoRefCountedPtr.h>
#include <wkl/common/PRefCounted.h>

#include <vector>

// The data of one indicator: for its instruments (the first is the main one) and its
// period, either a bar series (a multi series over the instruments) or the tick series
// of the main instrument.
class PIdxData : public wkl::PRefCounted {
public:
    // An empty list fails an assertion. No series is chosen until SetPeriod.
    explicit PIdxData(const std::vector<PTStockInfo>& stocks);
    ~PIdxData() override = default;

    // Period codes: 0 and 1 ticks (count = days); 2, 3, 5, 6, 7, 8 bars of 1, 3, 5, 15,
    // 30, 60 minutes; 4 bars of count minutes; 9 daily bars; 10 to 13 bars of count
    // weeks, months, seasons, years; 14 bars of count days. Other codes change nothing.
    void SetPeriod(int code, int count);
    int GetPeriodType() const { return m_periodType; }
    int GetPeriodCount() const { return m_periodCount; }
    const std::vector<PTStockInfo>& GetStocks() const { return m_stocks; }

    // Bar series (assertion when there is none).
    const PValue& GetDateSeries();
    const PValue& GetOpenSeries();
    const PValue& GetHighSeries();
    const PValue& GetLowSeries();
    const PValue& GetCloseSeries();
    const PValue& GetVolSeries();
    void RequestMore();
    // Positions on the time axis.
    int GetCount();
    // The main instrument's bar at a position in time order (a zeroed bar outside).
    PTTeckData GetBar(int position);
    PTDateTime GetBarDate(int position);
    // Position of the first bar not earlier than the date; -1 for no bars or a date
    // before the first bar; the bar count when every bar is earlier.
    int FindBarOfDate(const PTDateTime& date);
    // Bar index of the CLOSE point at a position (-1 outside), and the reverse.
    int GetBarIndex(int position);
    int FindBarPos(int barIndex);
    // Bars of the main instrument; 0 without a bar series.
    int GetBarCount();

    // Tick series.
    int GetTickCount();
    PTTickData GetTick(int position);
    std::vector<PTTickTime> GetTickSessions();
    float GetRefPrice();
    float GetTickReferencePrice() { return GetRefPrice(); }

    PTDateTime GetCurrentDate();
    // The series whose changes a view listens to: the bar series, else the tick series.
    PIdxDataBase* GetWatchedSeries() const;

    PIdxTeckData* GetTeckData() const { return m_teckData.GetOrNull(); }
    PIdxTickData* GetTickData() const { return m_tickData.GetOrNull(); }

private:
    PIdxTeckData& teck(const char* file, int line);
    PIdxTickData& tick(const char* file, int line);

    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckData> m_teckData;
    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTickData> m_tickData;
    std::vector<PTStockInfo> m_stocks;
    int m_periodType = -1;
    int m_periodCount = 0;
};
