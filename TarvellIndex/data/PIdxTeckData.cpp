#include "PIdxTeckData.h"

#include "PIdxSessions.h"
#include "PIdxTimeArray.h"
#include "PTimeFunc.h"

#include <PSeriesTail.h>

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace {

// The minute after a packed minute (PPackedTime::MinuteOf): after 23:59 the first minute of
// the next day; 0 when that does not pack.
std::uint64_t nextMinute(std::uint64_t minute)
{
    if (const std::uint64_t next = PPackedTime::NextMinuteOfDay(minute))
        return next;
    PTDateTime t = PPackedTime::Unpack(minute << PPackedTime::kMinuteShift);
    PTimeFunc::AddUnit(t, PTimeFunc::Minute);
    return PPackedTime::Fits(t) ? PPackedTime::MinuteOf(PPackedTime::Pack(t)) : 0;
}

bool isNewGroup(unsigned type, const PTDateTime& bar, const PTDateTime& before)
{
    switch (type) {
    case PIdxTeckData::Weeks:
        return !PTimeFunc::IsSameWeek(bar, before);
    case PIdxTeckData::Months:
        return !PTimeFunc::IsSameMonth(bar, before);
    case PIdxTeckData::Seasons:
        return !PTimeFunc::IsSameSeason(bar, before);
    case PIdxTeckData::Years:
        return bar.year != before.year;
    default:
        return true;
    }
}

// DATE value of a bar: yyyymmdd + 0.5 as the nearest 32-bit float.
float dateValue(const PTDateTime& t)
{
    const double number = static_cast<double>(t.year) * 10000.0 + t.month * 100.0 + t.day + 0.5;
    return static_cast<float>(number);
}


// The number of bars, from the oldest, that two builds of newest-first bars hold alike
// (bit for bit: a price that changed only in its sign of zero still counts as changed).
std::size_t samePositionsFromOldest(const std::vector<PStoredBar>& before, const std::vector<PStoredBar>& after)
{
    static_assert(sizeof(PStoredBar) == 6 * 8, "PStoredBar compares without padding");
    const std::size_t n = std::min(before.size(), after.size());
    std::size_t p = 0;
    while (p < n && std::memcmp(&before[before.size() - 1 - p], &after[after.size() - 1 - p], sizeof(PStoredBar)) == 0)
        ++p;
    return p;
}

} // namespace

// ---- PIdxTeckData ----------------------------------------------------------------------

const PValue& PIdxTeckData::GetDateSeries()
{
    RebuildIfDirty();
    MakeDateSeries();
    return m_date;
}

const PValue& PIdxTeckData::GetOpenSeries()
{
    RebuildIfDirty();
    return m_open;
}

const PValue& PIdxTeckData::GetHighSeries()
{
    RebuildIfDirty();
    return m_high;
}

const PValue& PIdxTeckData::GetLowSeries()
{
    RebuildIfDirty();
    return m_low;
}

const PValue& PIdxTeckData::GetCloseSeries()
{
    RebuildIfDirty();
    return m_close;
}

const PValue& PIdxTeckData::GetVolSeries()
{
    RebuildIfDirty();
    return m_vol;
}

std::uint64_t PIdxTeckData::GetSeriesVersion()
{
    RebuildIfDirty();
    return m_seriesChanges.Version();
}

int PIdxTeckData::FirstBarChangedSince(std::uint64_t version)
{
    RebuildIfDirty();
    const std::size_t count = m_close.IsPointArray() ? m_close.GetPointArray().size() : 0;
    return static_cast<int>(m_seriesChanges.FirstChangedSince(version, count));
}

void PIdxTeckData::RecordSeriesChange(std::size_t fromBar)
{
    m_seriesChanges.Record(fromBar);
}

// ---- PIdxTeckDataSingle ----------------------------------------------------------------

PIdxTeckDataSingle::PIdxTeckDataSingle(PIdxOriginalData* store, unsigned type, unsigned count)
    : m_store(store), m_type(type), m_count(count)
{
    m_key = MakeKey(m_store->GetCode(), m_store->GetSource(), m_store->GetMarket(), m_type, m_count);
    PIndexDataManager::Instance()->RegisterSingle(m_key, this);
    if (m_type == Minutes)
        m_store->AddTickUser(this);
    else
        m_store->AddBarUser(this);
}

PIdxTeckDataSingle::~PIdxTeckDataSingle()
{
    if (m_type == Minutes)
        m_store->RemoveTickUser(this);
    else
        m_store->RemoveBarUser(this);
    PIndexDataManager::Instance()->UnregisterSingle(m_key, this);
}

std::string PIdxTeckDataSingle::MakeKey(const std::string& code, const std::string& source,
                                        const std::string& market, unsigned type, unsigned count)
{
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, ".%u.%u", type, count);
    return PIndexDataManager::StockKey(code, source, market) + numbers;
}

const std::vector<PStoredBar>& PIdxTeckDataSingle::GetBars()
{
    RebuildIfDirty();
    return m_bars;
}

PTDateTime PIdxTeckDataSingle::GetCurrentDate() const
{
    PTDateTime date;
    if (PIndexDataManager::Instance()->GetDate(m_store->GetSource(), m_store->GetMarket(), date))
        return date;
    const std::vector<PStoredTick>& ticks = m_store->GetTicks();
    return ticks.empty() ? PTDateTime{} : ticks.back().Time();
}

void PIdxTeckDataSingle::RequestMore()
{
    m_moreRequested = true;
    RequestHistory();
}

void PIdxTeckDataSingle::RequestHistory()
{
    if (m_type == Minutes)
        m_store->RequestTicks();
    else
        m_store->RequestBars();
}

int PIdxTeckDataSingle::GetCount()
{
    RebuildIfDirty();
    return static_cast<int>(m_bars.size());
}

PTDateTime PIdxTeckDataSingle::GetDate(int position)
{
    RebuildIfDirty();
    if (position < 0 || static_cast<std::size_t>(position) >= m_bars.size())
        return PTDateTime{};
    const std::size_t i = static_cast<std::size_t>(position);
    return (m_type == Minutes ? m_bars[i] : m_bars[m_bars.size() - 1 - i]).Time();
}

void PIdxTeckDataSingle::Rebuild()
{
    const std::size_t before = m_bars.size();
    const std::size_t firstChanged = m_type == Minutes ? RebuildMinutes() : RebuildDays();
    RebuildSeries(firstChanged);
    m_dirty = false;

    if (m_moreRequested) {
        if (m_bars.size() > before)
            m_moreRequested = false;
        else
            RequestHistory();
    } else if (m_bars.empty()) {
        RequestHistory();
    }
}

// Minute bars from every stored tick. Each minute of each session yields one minute
// record: from its ticks, or flat at the previous close when it has none (minutes
// before the first tick are skipped); records are grouped by m_count, and a group
// never crosses a day. A bar carries the time of its last minute.
//
// When only ticks changed since the last build (no stored sessions or market date),
// the bars before the group that holds the first changed tick (or the newest tick of
// the last build) cannot change: the walk resumes at that group's first minute, with
// the state the full walk has there.
std::size_t PIdxTeckDataSingle::RebuildMinutes()
{
    const std::vector<PStoredTick>& ticks = m_store->GetTicks();
    const std::string& source = m_store->GetSource();
    const std::string& market = m_store->GetMarket();
    PIndexDataManager* cache = PIndexDataManager::Instance();
    // The market's data read once for the whole build: its sessions, and its date, which
    // is the current date (GetCurrentDate) when it has one.
    std::vector<PTTickTime> stored;
    PTDateTime date;
    const bool hasSessions = cache->GetTradeTimes(source, market, stored);
    const bool hasDate = cache->GetDate(source, market, date);
    const bool withoutMarketData = !hasSessions && !hasDate;
    const std::vector<PTTickTime>* sessionsStored = hasSessions ? &stored : nullptr;
    const PTDateTime current = hasDate ? date : ticks.empty() ? PTDateTime{} : ticks.back().Time();

    bool resume = false;
    std::size_t k = 0;
    if (withoutMarketData && m_builtWithoutMarketData && m_seenTickCount > 0 && !m_bars.empty() &&
        m_store->GetTickVersion() != m_seenTickVersion) {
        const std::size_t changed = m_store->FirstTickChangedSince(m_seenTickVersion);
        // The live case: ticks appended after every tick of the last build, in the newest
        // bar's minute or the next one.
        if (m_count == 1 && changed == m_seenTickCount && changed < ticks.size()) {
            const std::size_t first = AppendToNewestMinutes(ticks, changed);
            if (first != kNotAppended) {
                m_seenTickVersion = m_store->GetTickVersion();
                m_seenTickCount = ticks.size();
                return first;
            }
        }
        const std::size_t from = std::min(changed, m_seenTickCount - 1);
        if (from > 0 && from < ticks.size()) {
            PTDateTime minute = ticks[from].Time();
            minute.second = minute.millisecond = 0;
            const std::size_t after = FirstGroupAfter(minute);
            if (after > 0) {
                k = after - 1;
                resume = true;
            }
        }
    }
    m_seenTickVersion = m_store->GetTickVersion();
    m_seenTickCount = ticks.size();
    m_builtWithoutMarketData = withoutMarketData;

    if (!resume) {
        m_bars.clear();
        m_groupStart.clear();
        if (!ticks.empty())
            WalkMinutes(PIdxSessions::SessionsOfDays(PIdxSessions::DaysOfTicks(ticks), sessionsStored), 0, 0, 0.0,
                        current);
        return 0;
    }

    const PTDateTime start = GroupStart(k);
    m_bars.resize(k);
    if (m_count > 1)
        m_groupStart.resize(k);
    const double previousClose = k > 0 ? m_bars[k - 1].close : 0.0;
    // Every tick before the group's first minute was consumed by the bars kept.
    const std::size_t pos = static_cast<std::size_t>(
        PartitionPointFromEnd(ticks.begin(), ticks.end(),
                              [&start](const PStoredTick& tick) { return PTimeFunc::Less()(tick.Time(), start); }) -
        ticks.begin());
    // The days and sessions of the walk go into buffers the thread keeps: a new tick
    // resumes here and allocates nothing for them once they have held as many.
    thread_local std::vector<PTTickTime> days;
    thread_local std::vector<PTTickTime> sessions;
    PIdxSessions::DaysOfTicks(ticks, pos, days);
    if (days.empty() || !PTimeFunc::IsSameDay(days.front().begin, start))
        days.insert(days.begin(), PTTickTime{start, start});
    PIdxSessions::SessionsOfDays(days, sessionsStored, sessions);
    sessions.front().begin = start;
    WalkMinutes(sessions, pos, 0, previousClose, current);
    return k;
}

void PIdxTeckDataSingle::WalkMinutes(const std::vector<PTTickTime>& sessions, std::size_t pos, unsigned q,
                                     double previousClose, const PTDateTime& current)
{
    const std::vector<PStoredTick>& ticks = m_store->GetTicks();
    const PTimeFunc::Less less;
    // A session covers at most a day and a half (one that ends after midnight); whatever
    // its stored times say, the walk over it stops there.
    constexpr int kMaxSessionMinutes = 36 * 60;
    for (const PTTickTime& session : sessions) {
        int minutes = 0;
        for (PTDateTime t = session.begin; less(t, session.end) && minutes < kMaxSessionMinutes;
             PTimeFunc::AddUnit(t, PTimeFunc::Minute), ++minutes) {
            if (less(current, t))
                break;
            PTTeckData record;
            record.time = t;
            if (pos < ticks.size() && PPackedTime::IsSameMinute(ticks[pos].time, t)) {
                const PStoredTick& first = ticks[pos];
                record.open = record.high = record.low = record.close = first.price;
                record.volume = first.volume;
                const std::uint64_t minute = PPackedTime::MinuteOf(first.time);
                for (++pos; pos < ticks.size() && PPackedTime::MinuteOf(ticks[pos].time) == minute; ++pos) {
                    const PStoredTick& tick = ticks[pos];
                    record.high = std::max(record.high, tick.price);
                    record.low = std::min(record.low, tick.price);
                    record.close = tick.price;
                    record.volume += tick.volume;
                }
            } else if (pos == 0) {
                continue; // before the first tick
            } else {
                record.open = record.high = record.low = record.close = previousClose;
                record.volume = 0;
            }
            previousClose = record.close;

            ++q;
            const std::uint64_t packed = PPackedTime::Pack(t);
            if (q > m_count || (q > 1 && PPackedTime::DayOf(m_bars.back().time) != PPackedTime::DayOf(packed)))
                q = 1;
            if (q == 1) {
                m_bars.push_back(PStoredBar::From(record));
                if (m_count > 1)
                    m_groupStart.push_back(PPackedTime::Pack(t));
            } else {
                PStoredBar& bar = m_bars.back();
                bar.time = packed;
                bar.high = std::max(bar.high, record.high);
                bar.low = std::min(bar.low, record.low);
                bar.close = record.close;
                bar.volume += record.volume;
            }
        }
    }
}

// One-minute bars of a build without market data end at the minute of the newest tick
// (the walk stops there). Ticks appended after it, each in that minute or in the minute
// after it (after 23:59 the next day's first minute, where the next day's minutes start),
// change only the newest bar and open at most one bar each minute: the newest bar takes a
// tick as the walk folds it in (high, low, close, volume), and a tick in the next minute
// opens a bar of its own, at the minute's start. Returns the position of the first bar
// changed, or kNotAppended, with nothing changed, when a tick falls further on (a gap of
// flat bars): the walk makes the bars then.
std::size_t PIdxTeckDataSingle::AppendToNewestMinutes(const std::vector<PStoredTick>& ticks, std::size_t from)
{
    const std::uint64_t newest = PPackedTime::MinuteOf(m_bars.back().time);
    std::uint64_t minute = newest;
    for (std::size_t k = from; k < ticks.size(); ++k) {
        const std::uint64_t tickMinute = PPackedTime::MinuteOf(ticks[k].time);
        if (tickMinute == minute)
            continue;
        minute = nextMinute(minute);
        if (tickMinute != minute)
            return kNotAppended;
    }
    // The newest bar changes when the first tick falls into its minute; else the first
    // bar changed is the one that tick opens.
    const std::size_t firstChanged =
        PPackedTime::MinuteOf(ticks[from].time) == newest ? m_bars.size() - 1 : m_bars.size();
    for (std::size_t k = from; k < ticks.size(); ++k) {
        const PStoredTick& tick = ticks[k];
        const std::uint64_t tickMinute = PPackedTime::MinuteOf(tick.time);
        if (PPackedTime::MinuteOf(m_bars.back().time) == tickMinute) {
            PStoredBar& bar = m_bars.back();
            bar.high = std::max(bar.high, tick.price);
            bar.low = std::min(bar.low, tick.price);
            bar.close = tick.price;
            bar.volume += tick.volume;
        } else {
            PStoredBar bar;
            bar.time = tickMinute << PPackedTime::kMinuteShift;
            bar.open = bar.high = bar.low = bar.close = tick.price;
            bar.volume = tick.volume;
            m_bars.push_back(bar);
        }
    }
    return firstChanged;
}

PTDateTime PIdxTeckDataSingle::GroupStart(std::size_t k) const
{
    return PPackedTime::Unpack(m_count > 1 ? m_groupStart[k] : m_bars[k].time);
}

std::size_t PIdxTeckDataSingle::FirstGroupAfter(const PTDateTime& minute) const
{
    // Searched from the newest bar: a live tick falls into one of the last groups.
    const PTimeFunc::Less less;
    if (m_count > 1)
        return static_cast<std::size_t>(
            PartitionPointFromEnd(m_groupStart.begin(), m_groupStart.end(),
                                  [&](std::uint64_t start) { return !less(minute, PPackedTime::Unpack(start)); }) -
            m_groupStart.begin());
    return static_cast<std::size_t>(
        PartitionPointFromEnd(m_bars.begin(), m_bars.end(),
                              [&](const PStoredBar& bar) { return !less(minute, bar.Time()); }) -
        m_bars.begin());
}

// Day and longer bars from the stored daily bars, walked from the newest: a bar joins
// the working group until the group holds m_count periods; an oldest group with fewer
// periods is dropped. The result is newest first, with the time of day 00:00:00.000,
// and carries the close and date of the newest daily bar of its group.
//
// With one period a bar, a bar depends only on the daily bars of its own period, and a
// period never spans a change of the stored bars it did not hold (periods are intervals
// of time, and stored bars are only replaced or inserted): so the walk stops at the
// first period that starts below the first changed daily bar, and the bars from there
// on are kept. Otherwise (or when that period's bar is not found once) every bar is made
// again and compared with the previous build from the oldest end.
std::size_t PIdxTeckDataSingle::RebuildDays()
{
    const std::vector<PTTeckData>& daily = m_store->GetBars();
    const std::size_t changed = m_store->FirstBarChangedSince(m_seenBarVersion);
    m_seenBarVersion = m_store->GetBarVersion();
    const bool canStop = m_count == 1 && m_daysBuilt;
    m_daysBuilt = true;
    std::vector<PStoredBar>& fresh = m_freshBars;
    fresh.clear();
    unsigned q = 0;
    PTTeckData working;
    PTDateTime before;
    // A group whose time does not pack is left out, as the raw store leaves out such
    // ticks (the cache lets no such bar in).
    auto append = [&fresh, &working] {
        working.time = PTimeFunc::StartOfDay(working.time);
        if (PPackedTime::Fits(working.time))
            fresh.push_back(PStoredBar::From(working));
    };
    std::size_t keptFrom = m_bars.size() + 1; // the previous build's position of the first bar kept
    for (std::size_t k = daily.size(); k-- > 0;) {
        const PTTeckData& bar = daily[k];
        if (q == 0) {
            q = 1;
            working = bar;
        } else {
            if (isNewGroup(m_type, bar.time, before))
                ++q;
            if (q > m_count) {
                append();
                if (canStop && k < changed && (keptFrom = keptBarOf(bar.time)) <= m_bars.size())
                    break;
                q = 1;
                working = bar;
            } else {
                working.open = bar.open;
                working.high = std::max(working.high, bar.high);
                working.low = std::min(working.low, bar.low);
                working.volume += bar.volume;
            }
        }
        before = bar.time;
    }
    if (keptFrom > m_bars.size()) {
        if (q != 0 && q == m_count)
            append();
        const std::size_t same = samePositionsFromOldest(m_bars, fresh);
        m_bars.swap(fresh);
        return same;
    }
    // The made bars take the place of the previous build's bars before keptFrom.
    if (fresh.size() == keptFrom) {
        std::copy(fresh.begin(), fresh.end(), m_bars.begin());
    } else {
        m_bars.erase(m_bars.begin(), m_bars.begin() + static_cast<std::ptrdiff_t>(keptFrom));
        m_bars.insert(m_bars.begin(), fresh.begin(), fresh.end());
    }
    return m_bars.size() - fresh.size();
}

// The previous build's position of the bar of the period whose newest daily bar is at
// `time`, when exactly one bar has that period's time; past the end when none does.
std::size_t PIdxTeckDataSingle::keptBarOf(const PTDateTime& time) const
{
    const PTDateTime day = PTimeFunc::StartOfDay(time);
    if (!PPackedTime::Fits(day))
        return m_bars.size() + 1;
    const std::uint64_t key = PPackedTime::Pack(day);
    // Newest first: the first bar not newer than the key.
    const auto it = std::lower_bound(m_bars.begin(), m_bars.end(), key,
                                     [](const PStoredBar& bar, std::uint64_t t) { return bar.time > t; });
    const bool unique = it != m_bars.end() && it->time == key && (it + 1 == m_bars.end() || (it + 1)->time < key) &&
                        (it == m_bars.begin() || (it - 1)->time > key);
    return unique ? static_cast<std::size_t>(it - m_bars.begin()) : m_bars.size() + 1;
}

// The series, oldest bar first, updated in place: the points of bars before fromBar
// stay, the rest are made again. Holders of the series see the new points; the change
// record tells them from which bar they differ. DATE only once it was made.
void PIdxTeckDataSingle::RebuildSeries(std::size_t fromBar)
{
    const std::size_t n = m_bars.size();
    PValue* members[6] = {&m_open, &m_high, &m_low, &m_close, &m_vol, &m_date};
    const int count = m_dateMade ? 6 : 5;
    std::vector<PTPoint::PTIndexPoint>* series[6];
    std::size_t keep = std::min(fromBar, n);
    for (int s = 0; s < count; ++s) {
        series[s] = members[s]->IsPointArray() ? &members[s]->GetPointArray() : &members[s]->NewPointArray();
        keep = std::min(keep, series[s]->size());
    }
    for (int s = 0; s < count; ++s) {
        series[s]->resize(keep);
        ReserveAtLeast(*series[s], n);
    }
    RecordSeriesChange(keep);
    for (std::size_t k = keep; k < n; ++k) {
        const PStoredBar& bar = m_type == Minutes ? m_bars[k] : m_bars[n - 1 - k];
        const std::int32_t i = static_cast<std::int32_t>(k);
        series[0]->push_back({i, static_cast<float>(bar.open)});
        series[1]->push_back({i, static_cast<float>(bar.high)});
        series[2]->push_back({i, static_cast<float>(bar.low)});
        series[3]->push_back({i, static_cast<float>(bar.close)});
        series[4]->push_back({i, static_cast<float>(bar.volume)});
        if (m_dateMade)
            series[5]->push_back({i, dateValue(bar.Time())});
    }
}

void PIdxTeckDataSingle::MakeDateSeries()
{
    if (m_dateMade)
        return;
    m_dateMade = true;
    // A new series object: whoever held none before sees it change as a whole.
    const std::size_t n = m_bars.size();
    auto& date = m_date.NewPointArray();
    ReserveAtLeast(date, n);
    for (std::size_t k = 0; k < n; ++k) {
        const PStoredBar& bar = m_type == Minutes ? m_bars[k] : m_bars[n - 1 - k];
        date.push_back({static_cast<std::int32_t>(k), dateValue(bar.Time())});
    }
}

// ---- PIdxTeckDataMulti ----

PIdxTeckDataMulti::PIdxTeckDataMulti(const PIndexDataManager::SingleList& singles, PIdxTimeArray* axis)
    : m_singles(singles), m_axis(axis)
{
    m_axis->AddDependent(this);
    PIndexDataManager::Instance()->RegisterMulti(m_singles, this);
}

PIdxTeckDataMulti::~PIdxTeckDataMulti()
{
    m_axis->RemoveDependent(this);
    PIndexDataManager::Instance()->UnregisterMulti(m_singles, this);
}

const std::vector<PStoredBar>& PIdxTeckDataMulti::GetBars()
{
    return m_singles.front()->GetBars();
}

unsigned PIdxTeckDataMulti::GetPeriodType() const
{
    return m_singles.front()->GetPeriodType();
}

unsigned PIdxTeckDataMulti::GetPeriodCount() const
{
    return m_singles.front()->GetPeriodCount();
}

PTDateTime PIdxTeckDataMulti::GetCurrentDate() const
{
    return m_singles.front()->GetCurrentDate();
}

void PIdxTeckDataMulti::RequestMore()
{
    m_singles.front()->RequestMore();
}

int PIdxTeckDataMulti::GetCount()
{
    return static_cast<int>(m_axis->GetCount());
}

PTDateTime PIdxTeckDataMulti::GetDate(int position)
{
    return position < 0 ? PTDateTime{} : m_axis->GetTime(static_cast<std::size_t>(position));
}

void PIdxTeckDataMulti::Rebuild()
{
    m_dirty = false;
    const std::size_t times = m_axis->GetCount();
    PIdxTeckDataSingle& main = *m_singles.front().Get();
    const std::vector<PStoredBar>& bars = main.GetBars();
    const bool minutes = main.GetPeriodType() == Minutes;

    m_date = PValue();
    if (m_singles.size() == 1 && times == bars.size()) {
        // One instrument whose bars each have their own axis time: bar k sits at
        // position k, so the series are the single's own (shared, never changed).
        m_open = main.GetOpenSeries();
        m_high = main.GetHighSeries();
        m_low = main.GetLowSeries();
        m_close = main.GetCloseSeries();
        m_vol = main.GetVolSeries();
        // The same objects as at the last rebuild: they changed as the single's did.
        const std::uint64_t version = main.GetSeriesVersion();
        RecordSeriesChange(m_shared ? static_cast<std::size_t>(main.FirstBarChangedSince(m_sharedVersion)) : 0);
        m_shared = true;
        m_placedOwn = false;
        m_sharedVersion = version;
        return;
    }
    // The main instrument's bars placed on the axis, updated in place: point k is series
    // bar k of the main instrument at the axis position of its time. The points of bars
    // before the main's first changed bar, at positions before the axis's first changed
    // one, stay; the walk resumes after them.
    const std::size_t axisFrom = m_placedOwn ? m_axis->FirstPositionChangedSince(m_seenAxisVersion) : 0;
    const std::size_t mainFrom = m_placedOwn ? static_cast<std::size_t>(main.FirstBarChangedSince(m_seenMainVersion)) : 0;
    m_seenAxisVersion = m_axis->GetAxisVersion();
    m_seenMainVersion = main.GetSeriesVersion();
    if (!m_placedOwn) {
        for (PValue* series : {&m_open, &m_high, &m_low, &m_close, &m_vol})
            series->NewPointArray();
    }
    m_shared = false;
    m_placedOwn = true;
    auto& open = m_open.GetPointArray();
    auto& high = m_high.GetPointArray();
    auto& low = m_low.GetPointArray();
    auto& close = m_close.GetPointArray();
    auto& vol = m_vol.GetPointArray();
    std::size_t keep = std::min(mainFrom, close.size());
    keep = static_cast<std::size_t>(
        std::partition_point(close.begin(), close.begin() + static_cast<std::ptrdiff_t>(keep),
                             [axisFrom](const PTPoint::PTIndexPoint& p) { return static_cast<std::size_t>(p.index) < axisFrom; }) -
        close.begin());
    // Positions after the last point kept may have changed (a point there may be gone);
    // that point lies before the axis's first changed position.
    const std::size_t pos0 = keep == 0 ? 0 : static_cast<std::size_t>(close[keep - 1].index);
    RecordSeriesChange(keep == 0 ? 0 : pos0 + 1);
    const std::size_t n = bars.size();
    for (auto* series : {&open, &high, &low, &close, &vol}) {
        series->resize(keep);
        ReserveAtLeast(*series, n);
    }

    std::size_t pos = pos0;
    for (std::size_t k = keep; k < n; ++k) {
        const PStoredBar& bar = minutes ? bars[k] : bars[n - 1 - k];
        const PTDateTime time = bar.Time();
        while (pos < times && !(minutes ? PTimeFunc::IsSameMinute(m_axis->GetTime(pos), time)
                                        : PTimeFunc::IsSameDay(m_axis->GetTime(pos), time)))
            ++pos;
        if (pos == times)
            break;
        const std::int32_t i = static_cast<std::int32_t>(pos);
        open.push_back({i, static_cast<float>(bar.open)});
        high.push_back({i, static_cast<float>(bar.high)});
        low.push_back({i, static_cast<float>(bar.low)});
        close.push_back({i, static_cast<float>(bar.close)});
        vol.push_back({i, static_cast<float>(bar.volume)});
    }
}
