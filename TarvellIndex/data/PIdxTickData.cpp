#include "PIdxTickData.h"

#include "PIdxSessions.h"
#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <cmath>
#include <cstdio>

PIdxTickData::PIdxTickData(PIdxOriginalData* store, unsigned days)
    : m_store(store), m_days(days == 0 ? 1 : days)
{
    m_key = MakeKey(m_store->GetCode(), m_store->GetSource(), m_store->GetMarket(), m_days);
    PIndexDataManager::Instance()->RegisterTick(m_key, this);
    m_store->AddTickUser(this);
}

PIdxTickData::~PIdxTickData()
{
    m_store->RemoveTickUser(this);
    PIndexDataManager::Instance()->UnregisterTick(m_key, this);
}

std::string PIdxTickData::MakeKey(const std::string& code, const std::string& source, const std::string& market,
                                  unsigned days)
{
    char number[16];
    std::snprintf(number, sizeof number, ".%u", days);
    return PIndexDataManager::StockKey(code, source, market) + number;
}

const std::vector<PTTickData>& PIdxTickData::GetTicks()
{
    if (m_dirty)
        Rebuild();
    return m_ticks;
}

float PIdxTickData::GetRefPrice()
{
    if (m_dirty)
        Rebuild();
    return m_refPrice;
}

bool PIdxTickData::IsWindowShort()
{
    if (m_dirty)
        Rebuild();
    return m_windowShort;
}

std::uint64_t PIdxTickData::GetWindowVersion()
{
    if (m_dirty)
        Rebuild();
    return m_windowChanges.Version();
}

std::size_t PIdxTickData::FirstTickChangedSince(std::uint64_t version)
{
    if (m_dirty)
        Rebuild();
    return m_windowChanges.FirstChangedSince(version, m_ticks.size());
}

PTDateTime PIdxTickData::GetCurrentDate() const
{
    PTDateTime date;
    if (PIndexDataManager::Instance()->GetDate(m_store->GetSource(), m_store->GetMarket(), date))
        return date;
    const std::vector<PStoredTick>& ticks = m_store->GetTicks();
    return ticks.empty() ? PTDateTime{} : ticks.back().Time();
}

std::vector<PTTickTime> PIdxTickData::GetSessions()
{
    const std::vector<PTTickData>& ticks = GetTicks();
    std::vector<PTTickTime> days = PIdxSessions::DaysOfTicks(ticks);
    // Pad to the window's number of days with the days before the first one (or with
    // the current day when there is no tick).
    while (days.size() < m_days) {
        if (!days.empty()) {
            const PTTickTime first = days.front();
            days.insert(days.begin(), PTTickTime{PTimeFunc::PrevDay(first.begin), PTimeFunc::PrevDay(first.end)});
            continue;
        }
        const PTDateTime current = GetCurrentDate();
        if (current.IsZero())
            break;
        PTTickTime day;
        day.begin = PTimeFunc::StartOfDay(current);
        day.end = day.begin;
        PTimeFunc::AddUnit(day.end, PTimeFunc::Day);
        days.push_back(day);
    }
    return PIdxSessions::SessionsOfDays(days, m_store->GetSource(), m_store->GetMarket());
}

// The window: walking from the newest tick back, the ticks of the last m_days days
// that have ticks (the current day counting as one even before its first tick). The
// tick where the walk stops gives the reference price.
void PIdxTickData::Rebuild()
{
    m_dirty = false;
    const std::vector<PStoredTick>& ticks = m_store->GetTicks();
    const std::size_t changed = m_store->FirstTickChangedSince(m_seenTickVersion);
    m_seenTickVersion = m_store->GetTickVersion();
    if (ticks.empty()) {
        m_ticks.clear();
        m_windowShort = true;
        m_windowKnown = false;
        m_windowChanges.Record(0);
        m_store->RequestTicks();
        return;
    }
    const PTDateTime current = GetCurrentDate();
    if (continueWindow(ticks, changed, current)) {
        m_windowChanges.Record(changed - m_first);
    } else {
        walkWindow(ticks, current);
        m_windowChanges.Record(0);
    }
    if (m_windowShort)
        m_store->RequestTicks();
}

// While the newest day and the current date stay and only ticks after the newest day's
// first changed, the window keeps its days, its first tick and its reference price: the
// ticks from the first changed one on are all it takes in.
bool PIdxTickData::continueWindow(const std::vector<PStoredTick>& ticks, std::size_t changed,
                                  const PTDateTime& current)
{
    if (!m_windowKnown || changed <= m_newestDayFirst || changed > m_first + m_ticks.size() ||
        PPackedTime::DayOf(ticks.back().time) != m_newestDay || !(current == m_currentDate))
        return false;
    m_ticks.resize(changed - m_first);
    for (std::size_t k = changed; k < ticks.size(); ++k)
        m_ticks.push_back(ticks[k].Tick());
    return true;
}

void PIdxTickData::walkWindow(const std::vector<PStoredTick>& ticks, const PTDateTime& current)
{
    // The current day counts as one when the newest tick is before it.
    unsigned n = PTimeFunc::Less()(ticks.back().Time(), PTimeFunc::StartOfDay(current)) ? 1 : 0;
    std::uint64_t d = 0; // the day of the walk (set at the newest tick)
    std::size_t stop = ticks.size(); // index of the tick where the walk stopped
    std::size_t newestDayFirst = ticks.size() - 1;
    for (std::size_t k = ticks.size(); k-- > 0;) {
        const std::uint64_t day = PPackedTime::DayOf(ticks[k].time);
        if (k == ticks.size() - 1 || day != d) {
            ++n;
            if (n > m_days) {
                stop = k;
                break;
            }
            d = day;
        }
        if (day == PPackedTime::DayOf(ticks.back().time))
            newestDayFirst = k;
    }

    const bool ranThrough = stop == ticks.size();
    const PStoredTick& reference = ranThrough ? ticks.front() : ticks[stop];
    const float price = static_cast<float>(reference.price);
    m_refPrice = (price < 0.0f || std::fabs(price) < 1e-10f) ? 1.0f : price;

    const std::size_t first = ranThrough ? 0 : stop + 1;
    m_ticks.clear();
    m_ticks.reserve(ticks.size() - first);
    for (std::size_t k = first; k < ticks.size(); ++k)
        m_ticks.push_back(ticks[k].Tick());

    m_windowShort = n <= m_days;
    // A window that stopped at the newest tick (a one-day window when the current day has
    // none yet) holds none of the newest day: a tick of that day stays out of it too.
    m_windowKnown = first <= newestDayFirst;
    m_first = first;
    m_newestDayFirst = newestDayFirst;
    m_newestDay = PPackedTime::DayOf(ticks.back().time);
    m_currentDate = current;
}
