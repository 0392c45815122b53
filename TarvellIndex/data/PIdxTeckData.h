#pragma once

#include "PChangeLog.h"
#include "PIdxDataBase.h"
#include "PIdxOriginalData.h"
#include "PIndexDataManager.h"
#include "PStoredTick.h"
#include "PTDateTime.h"

#include <PType.h>
#include <wkl/common/PAutoRefCountedPtr.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PIdxTimeArray;

// A bar series, offered to the formula engine as six series DATE, OPEN, HIGH, LOW,
// CLOSE and VOL (points by bar index, bar 0 the oldest). Rebuilt lazily: a read of a
// dirty series rebuilds it first.
class PIdxTeckData : public PIdxDataBase {
public:
    // Bar types: minutes (from ticks) and weeks, months, seasons, years and days (from
    // the stored daily bars).
    enum Type : unsigned { Minutes = 4, Weeks = 10, Months = 11, Seasons = 12, Years = 13, Days = 14 };

    // The bars (for a multi series those of its main instrument): ascending for minute
    // bars, newest first for day and longer bars; kept packed (PStoredBar).
    virtual const std::vector<PStoredBar>& GetBars() = 0;
    virtual unsigned GetPeriodType() const = 0;
    virtual unsigned GetPeriodCount() const = 0;
    virtual PTDateTime GetCurrentDate() const = 0;
    // Asks the host for older history.
    virtual void RequestMore() = 0;
    // Number of positions (bars, or times on the axis of a multi series).
    virtual int GetCount() = 0;
    // The date-time at a position, 0 the oldest.
    virtual PTDateTime GetDate(int position) = 0;
    virtual void Rebuild() = 0;

    const PValue& GetDateSeries();
    const PValue& GetOpenSeries();
    const PValue& GetHighSeries();
    const PValue& GetLowSeries();
    const PValue& GetCloseSeries();
    const PValue& GetVolSeries();

    // Changes of the six series, for readers that bring their own results up to date:
    // the series objects stay the same and are updated in place from the first bar a
    // rebuild changed. Every rebuild advances the version (reading the version rebuilds
    // a dirty series first); FirstBarChangedSince gives the lowest bar index changed by
    // the rebuilds after `version` (0 when that is no longer known, the bar count when
    // nothing changed).
    std::uint64_t GetSeriesVersion();
    int FirstBarChangedSince(std::uint64_t version);

protected:
    // Records one rebuild that changed the series from bar `fromBar` on.
    void RecordSeriesChange(std::size_t fromBar);
    // Called by GetDateSeries after any rebuild: a series that makes its DATE points
    // only once they are asked for makes them here.
    virtual void MakeDateSeries() {}

    void RebuildIfDirty()
    {
        if (m_dirty)
            Rebuild();
    }

    PValue m_date;
    PValue m_open;
    PValue m_high;
    PValue m_low;
    PValue m_close;
    PValue m_vol;

private:
    // The first changed bar of the latest rebuilds.
    PChangeLog m_seriesChanges;
};

// The bars of one instrument in one period, from its raw store.
class PIdxTeckDataSingle : public PIdxTeckData {
public:
    PIdxTeckDataSingle(PIdxOriginalData* store, unsigned type, unsigned count);
    ~PIdxTeckDataSingle() override;

    static std::string MakeKey(const std::string& code, const std::string& source, const std::string& market,
                               unsigned type, unsigned count);

    const std::vector<PStoredBar>& GetBars() override;
    unsigned GetPeriodType() const override { return m_type; }
    unsigned GetPeriodCount() const override { return m_count; }
    PTDateTime GetCurrentDate() const override;
    void RequestMore() override;
    int GetCount() override;
    PTDateTime GetDate(int position) override;
    void Rebuild() override;

    PIdxOriginalData* GetOriginalData() const { return m_store.Get(); }

private:
    // Each returns the position of the first bar it changed.
    std::size_t RebuildMinutes();
    static constexpr std::size_t kNotAppended = static_cast<std::size_t>(-1);
    std::size_t AppendToNewestMinutes(const std::vector<PStoredTick>& ticks, std::size_t from);
    std::size_t RebuildDays();
    std::size_t keptBarOf(const PTDateTime& time) const;
    // `current`: the current date-time, as GetCurrentDate gives it.
    void WalkMinutes(const std::vector<PTTickTime>& sessions, std::size_t pos, unsigned q, double previousClose,
                     const PTDateTime& current);
    void RebuildSeries(std::size_t fromBar);
    void MakeDateSeries() override;
    void RequestHistory();
    // The first minute of minute bar k's group, and the position of the first bar whose
    // group starts after `minute`.
    PTDateTime GroupStart(std::size_t k) const;
    std::size_t FirstGroupAfter(const PTDateTime& minute) const;

    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxOriginalData> m_store;
    unsigned m_type;
    unsigned m_count;
    std::vector<PStoredBar> m_bars;
    bool m_moreRequested = false;
    // The DATE series is made on its first read (a chart reads the multi series, which
    // has none) and from then on kept up to date with the other five.
    bool m_dateMade = false;
    std::string m_key;
    // Minute bars: the first minute of each bar's group, packed (PPackedTime: a minute of
    // the sessions of the tick days always packs), kept for groups of more than one
    // minute (a one-minute bar's is its own time); and what the last build saw of the
    // raw store, so that new ticks only rebuild from the group they fall into.
    std::vector<std::uint64_t> m_groupStart;
    std::uint64_t m_seenTickVersion = 0;
    std::size_t m_seenTickCount = 0;
    bool m_builtWithoutMarketData = false;
    // Longer bars: the raw store's bar version the last build saw, whether one was made,
    // and the storage the bars are made in before they replace the previous build's.
    std::uint64_t m_seenBarVersion = 0;
    bool m_daysBuilt = false;
    std::vector<PStoredBar> m_freshBars;
};

// Several instruments on one time axis: the main instrument's bars placed at the axis
// positions of their times; the other instruments only shape the axis.
class PIdxTeckDataMulti : public PIdxTeckData {
public:
    PIdxTeckDataMulti(const PIndexDataManager::SingleList& singles, PIdxTimeArray* axis);
    ~PIdxTeckDataMulti() override;

    const std::vector<PStoredBar>& GetBars() override;
    unsigned GetPeriodType() const override;
    unsigned GetPeriodCount() const override;
    PTDateTime GetCurrentDate() const override;
    void RequestMore() override;
    int GetCount() override;
    PTDateTime GetDate(int position) override;
    void Rebuild() override;

    const PIndexDataManager::SingleList& GetSingles() const { return m_singles; }
    PIdxTimeArray* GetTimeArray() const { return m_axis.Get(); }

private:
    PIndexDataManager::SingleList m_singles;
    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTimeArray> m_axis;
    // The single's series version when the series last were the single's own.
    std::uint64_t m_sharedVersion = 0;
    bool m_shared = false;
    // Otherwise the series are this object's own, placed on the axis (m_placedOwn), as of
    // the axis's and the main instrument's versions seen at the last rebuild.
    bool m_placedOwn = false;
    std::uint64_t m_seenAxisVersion = 0;
    std::uint64_t m_seenMainVersion = 0;
};
