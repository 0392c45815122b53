#include "PIdxTeckData.h"

#include "PIdxSessions.h"
#include "PIdxTimeArray.h"
#include "PTimeFunc.h"

#include <algorithm>
#include <cstdio>

namespace {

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

} // namespace

// ---- PIdxTeckData ----------------------------------------------------------------------

const PValue& PIdxTeckData::GetDateSeries()
{
    RebuildIfDirty();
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

const std::vector<PTTeckData>& PIdxTeckDataSingle::GetBars()
{
    RebuildIfDirty();
    return m_bars;
}

PTDateTime PIdxTeckDataSingle::GetCurrentDate() const
{
    PTDateTime date;
    if (PIndexDataManager::Instance()->GetDate(m_store->GetSource(), m_store->GetMarket(), date))
        return date;
    const std::vector<PTTickData>& ticks = m_store->GetTicks();
    return ticks.empty() ? PTDateTime{} : ticks.back().time;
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
    return m_type == Minutes ? m_bars[i].time : m_bars[m_bars.size() - 1 - i].time;
}

void PIdxTeckDataSingle::Rebuild()
{
    const std::size_t before = m_bars.size();
    if (m_type == Minutes)
        RebuildMinutes();
    else
        RebuildDays();
    RebuildSeries();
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
void PIdxTeckDataSingle::RebuildMinutes()
{
    m_bars.clear();
    const std::vector<PTTickData>& ticks = m_store->GetTicks();
    if (ticks.empty())
        return;
    const std::vector<PTTickTime> sessions = PIdxSessions::SessionsOfDays(
        PIdxSessions::DaysOfTicks(ticks), m_store->GetSource(), m_store->GetMarket());
    const PTDateTime current = GetCurrentDate();
    const PTimeFunc::Less less;

    std::size_t pos = 0;
    unsigned q = 0;
    double previousClose = 0.0;
    for (const PTTickTime& session : sessions) {
        for (PTDateTime t = session.begin; less(t, session.end); PTimeFunc::AddUnit(t, PTimeFunc::Minute)) {
            if (less(current, t))
                break;
            PTTeckData record;
            record.time = t;
            if (pos < ticks.size() && PTimeFunc::IsSameMinute(ticks[pos].time, t)) {
                const PTTickData& first = ticks[pos];
                record.open = record.high = record.low = record.close = first.price;
                record.volume = first.volume;
                for (++pos; pos < ticks.size() && PTimeFunc::IsSameMinute(ticks[pos].time, t); ++pos) {
                    const PTTickData& tick = ticks[pos];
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
            if (q > m_count || (q > 1 && !PTimeFunc::IsSameDay(t, m_bars.back().time)))
                q = 1;
            if (q == 1) {
                m_bars.push_back(record);
            } else {
                PTTeckData& bar = m_bars.back();
                bar.time = t;
                bar.high = std::max(bar.high, record.high);
                bar.low = std::min(bar.low, record.low);
                bar.close = record.close;
                bar.volume += record.volume;
            }
        }
    }
}

// Day and longer bars from the stored daily bars, walked from the newest: a bar joins
// the working group until the group holds m_count periods; an oldest group with fewer
// periods is dropped. The result is newest first, with the time of day 00:00:00.000,
// and carries the close and date of the newest daily bar of its group.
void PIdxTeckDataSingle::RebuildDays()
{
    m_bars.clear();
    const std::vector<PTTeckData>& daily = m_store->GetBars();
    unsigned q = 0;
    PTTeckData working;
    PTDateTime before;
    auto append = [this, &working] {
        working.time = PTimeFunc::StartOfDay(working.time);
        m_bars.push_back(working);
    };
    for (auto it = daily.rbegin(); it != daily.rend(); ++it) {
        const PTTeckData& bar = *it;
        if (q == 0) {
            q = 1;
            working = bar;
        } else {
            if (isNewGroup(m_type, bar.time, before))
                ++q;
            if (q > m_count) {
                append();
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
    if (q != 0 && q == m_count)
        append();
}

void PIdxTeckDataSingle::RebuildSeries()
{
    const std::size_t n = m_bars.size();
    auto& date = m_date.NewPointArray();
    auto& open = m_open.NewPointArray();
    auto& high = m_high.NewPointArray();
    auto& low = m_low.NewPointArray();
    auto& close = m_close.NewPointArray();
    auto& vol = m_vol.NewPointArray();
    for (auto* series : {&date, &open, &high, &low, &close, &vol})
        series->reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const PTTeckData& bar = m_type == Minutes ? m_bars[k] : m_bars[n - 1 - k];
        const std::int32_t i = static_cast<std::int32_t>(k);
        date.push_back({i, dateValue(bar.time)});
        open.push_back({i, static_cast<float>(bar.open)});
        high.push_back({i, static_cast<float>(bar.high)});
        low.push_back({i, static_cast<float>(bar.low)});
        close.push_back({i, static_cast<float>(bar.close)});
        vol.push_back({i, static_cast<float>(bar.volume)});
    }
}

// ---- PIdxTeckDataMulti -----------------------------------------------------------------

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

const std::vector<PTTeckData>& PIdxTeckDataMulti::GetBars()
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
    return static_cast<int>(m_axis->GetTimes().size());
}

PTDateTime PIdxTeckDataMulti::GetDate(int position)
{
    const std::vector<PTDateTime>& times = m_axis->GetTimes();
    if (position < 0 || static_cast<std::size_t>(position) >= times.size())
        return PTDateTime{};
    return times[static_cast<std::size_t>(position)];
}

void PIdxTeckDataMulti::Rebuild()
{
    m_dirty = false;
    const std::vector<PTDateTime>& times = m_axis->GetTimes();
    PIdxTeckDataSingle& main = *m_singles.front().Get();
    const std::vector<PTTeckData>& bars = main.GetBars();
    const bool minutes = main.GetPeriodType() == Minutes;

    m_date = PValue();
    auto& open = m_open.NewPointArray();
    auto& high = m_high.NewPointArray();
    auto& low = m_low.NewPointArray();
    auto& close = m_close.NewPointArray();
    auto& vol = m_vol.NewPointArray();
    const std::size_t n = bars.size();
    for (auto* series : {&open, &high, &low, &close, &vol})
        series->reserve(n);

    std::size_t pos = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const PTTeckData& bar = minutes ? bars[k] : bars[n - 1 - k];
        while (pos < times.size() && !(minutes ? PTimeFunc::IsSameMinute(times[pos], bar.time)
                                               : PTimeFunc::IsSameDay(times[pos], bar.time)))
            ++pos;
        if (pos == times.size())
            break;
        const std::int32_t i = static_cast<std::int32_t>(pos);
        open.push_back({i, static_cast<float>(bar.open)});
        high.push_back({i, static_cast<float>(bar.high)});
        low.push_back({i, static_cast<float>(bar.low)});
        close.push_back({i, static_cast<float>(bar.close)});
        vol.push_back({i, static_cast<float>(bar.volume)});
    }
}
