#include "PIndexDataManager.h"

#include "PIdxOriginalData.h"
#include "PIdxTeckData.h"
#include "PIdxTickData.h"
#include "PIdxTimeArray.h"
#include "PTimeFunc.h"

#include <wkl/common/PAssert.h>

#include <platform/base/Debug.h>

#include <algorithm>
#include <iterator>
#include <cstdio>

PIndexDataManager* PIndexDataManager::Instance()
{
    static PIndexDataManager instance;
    return &instance;
}

namespace {
// The cache is built when the library is loaded, before any series.
[[maybe_unused]] PIndexDataManager* const g_builtAtLoad = PIndexDataManager::Instance();
} // namespace

PIndexDataManager::~PIndexDataManager()
{
    // The keys of these maps hold references; releasing them may destroy series, which
    // unregister themselves from the (still intact, emptied) maps.
    auto multis = std::move(m_multis);
    m_multis.clear();
    multis.clear();
    auto axes = std::move(m_timeArrays);
    m_timeArrays.clear();
    axes.clear();
}

std::string PIndexDataManager::MarketKey(const std::string& source, const std::string& market)
{
    return source + "." + market;
}

namespace {

// "code.source.market" into `key`, whose storage is reused.
void writeStockKey(std::string& key, const std::string& code, const std::string& source, const std::string& market)
{
    key.assign(code).append(1, '.').append(source).append(1, '.').append(market);
}

} // namespace

std::string PIndexDataManager::StockKey(const std::string& code, const std::string& source, const std::string& market)
{
    std::string key;
    writeStockKey(key, code, source, market);
    return key;
}

void PIndexDataManager::SetTradeTimes(const std::string& source, const std::string& market,
                                      const std::vector<PTTickTime>& sessions)
{
    // Only the hour and minute of a session count; a minute of 60 or more (or an hour
    // past the end of the day) names no time of day and would put bars at times such
    // as 8:119, so such a session is refused.
    const auto valid = [](const PTTickTime& s) {
        return s.begin.minute < 60 && s.end.minute < 60 && s.begin.hour <= 24 && s.end.hour <= 24;
    };
    std::vector<PTTickTime> kept;
    std::copy_if(sessions.begin(), sessions.end(), std::back_inserter(kept), valid);
    if (kept.size() != sessions.size())
        platform::debugOutput("PIndexDataManager: " + std::to_string(sessions.size() - kept.size()) +
                              " trading sessions with a time out of range refused");
    if (kept.empty() && !sessions.empty())
        return; // nothing usable: the market keeps what it had
    m_tradeTimes[MarketKey(source, market)] = std::move(kept);
}

void PIndexDataManager::SetDate(const std::string& source, const std::string& market, const PTDateTime& date)
{
    const std::string key = MarketKey(source, market);
    m_dates[key] = date;
    auto it = m_originalsByMarket.find(key);
    if (it == m_originalsByMarket.end())
        return;
    const std::vector<PIdxOriginalData*> stores(it->second.begin(), it->second.end());
    for (PIdxOriginalData* store : stores)
        store->Update();
}

namespace {

// The records whose time is a valid date-time (PTimeFunc::IsValid): a date out of range
// never enters the cache, so the calendar walks over it stay short. `kept` holds the
// copy when some were refused.
template <typename Record>
const std::vector<Record>& withValidTimes(const std::vector<Record>& records, std::vector<Record>& kept,
                                          const char* what)
{
    const auto valid = [](const Record& r) { return PTimeFunc::IsValid(r.time); };
    if (std::all_of(records.begin(), records.end(), valid))
        return records;
    std::copy_if(records.begin(), records.end(), std::back_inserter(kept), valid);
    platform::debugOutput(std::string("PIndexDataManager: ") + std::to_string(records.size() - kept.size()) + " " +
                          what + " with a date out of range refused");
    return kept;
}

} // namespace

void PIndexDataManager::AddTeckData(const std::string& code, const std::string& source, const std::string& market,
                                    const std::vector<PTTeckData>& delivered)
{
    std::vector<PTTeckData> kept;
    const std::vector<PTTeckData>& bars = withValidTimes(delivered, kept, "bars");
    // An empty delivery (a history text whose records all were unusable) has nothing
    // to merge.
    if (bars.empty())
        return;
    if (PIdxOriginalData* store = FindOriginalData(code, source, market))
        store->MergeBars(bars);
}

void PIndexDataManager::AddTickData(const std::string& code, const std::string& source, const std::string& market,
                                    const std::vector<PTTickData>& delivered)
{
    std::vector<PTTickData> kept;
    const std::vector<PTTickData>& ticks = withValidTimes(delivered, kept, "ticks");
    if (ticks.empty())
        return;
    if (PIdxOriginalData* store = FindOriginalData(code, source, market))
        store->MergeTicks(ticks);
}

bool PIndexDataManager::GetTradeTimes(const std::string& source, const std::string& market,
                                      std::vector<PTTickTime>& sessions) const
{
    auto it = m_tradeTimes.find(MarketKey(source, market));
    if (it == m_tradeTimes.end())
        return false;
    sessions = it->second;
    return true;
}

bool PIndexDataManager::GetDate(const std::string& source, const std::string& market, PTDateTime& date) const
{
    auto it = m_dates.find(MarketKey(source, market));
    if (it == m_dates.end())
        return false;
    date = it->second;
    return true;
}

PIdxOriginalData* PIndexDataManager::FindOriginalData(const std::string& code, const std::string& source,
                                                      const std::string& market) const
{
    // Every tick looks its store up: the key is written into a buffer kept by the thread,
    // which allocates nothing once it has held a key as long.
    thread_local std::string key;
    writeStockKey(key, code, source, market);
    auto it = m_originals.find(key);
    return it == m_originals.end() ? nullptr : it->second;
}

PIdxOriginalData* PIndexDataManager::GetOriginalData(const std::string& code, const std::string& source,
                                                     const std::string& market)
{
    if (PIdxOriginalData* store = FindOriginalData(code, source, market))
        return store;
    return new PIdxOriginalData(code, source, market);
}

PIdxTickData* PIndexDataManager::GetTickData(const std::string& code, const std::string& source,
                                             const std::string& market, unsigned days)
{
    if (days == 0)
        days = 1; // a window of no days is the window of one day
    char number[16];
    std::snprintf(number, sizeof number, "%u", days);
    const std::string key = StockKey(code, source, market) + "." + number;
    auto it = m_ticks.find(key);
    if (it != m_ticks.end())
        return it->second;
    return new PIdxTickData(GetOriginalData(code, source, market), days);
}

PIdxTeckDataSingle* PIndexDataManager::GetTeckDataSingle(const std::string& code, const std::string& source,
                                                         const std::string& market, unsigned type, unsigned count)
{
    const std::string key = PIdxTeckDataSingle::MakeKey(code, source, market, type, count);
    auto it = m_singles.find(key);
    if (it != m_singles.end())
        return static_cast<PIdxTeckDataSingle*>(it->second);
    return new PIdxTeckDataSingle(GetOriginalData(code, source, market), type, count);
}

PIdxTeckData* PIndexDataManager::GetTeckDataMulti(const std::vector<PIdxTeckDataSingle*>& singles)
{
    if (singles.empty())
        wkl::AssertionFailed("PIdxData", 1324, "!DataArray.empty()");

    auto multi = m_multis.find(singles);
    if (multi != m_multis.end())
        return multi->second;

    std::vector<PIdxTeckDataSingle*> members(singles);
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    PIdxTimeArray* axis = nullptr;
    auto found = m_timeArrays.find(members);
    if (found != m_timeArrays.end()) {
        axis = found->second;
    } else {
        SingleSet set;
        for (PIdxTeckDataSingle* single : members)
            set.insert(SinglePtr(single));
        axis = new PIdxTimeArray(set);
    }
    SingleList list;
    list.reserve(singles.size());
    for (PIdxTeckDataSingle* single : singles)
        list.emplace_back(single);
    return new PIdxTeckDataMulti(list, axis);
}

void PIndexDataManager::RegisterOriginal(PIdxOriginalData* data)
{
    m_originals[StockKey(data->GetCode(), data->GetSource(), data->GetMarket())] = data;
    m_originalsByMarket[MarketKey(data->GetSource(), data->GetMarket())].insert(data);
}

void PIndexDataManager::UnregisterOriginal(PIdxOriginalData* data)
{
    auto it = m_originals.find(StockKey(data->GetCode(), data->GetSource(), data->GetMarket()));
    if (it != m_originals.end() && it->second == data)
        m_originals.erase(it);
    auto market = m_originalsByMarket.find(MarketKey(data->GetSource(), data->GetMarket()));
    if (market != m_originalsByMarket.end()) {
        market->second.erase(data);
        if (market->second.empty())
            m_originalsByMarket.erase(market);
    }
}

void PIndexDataManager::RegisterSingle(const std::string& key, PIdxTeckData* series)
{
    m_singles[key] = series;
}

void PIndexDataManager::UnregisterSingle(const std::string& key, PIdxTeckData* series)
{
    auto it = m_singles.find(key);
    if (it != m_singles.end() && it->second == series)
        m_singles.erase(it);
}

void PIndexDataManager::RegisterTick(const std::string& key, PIdxTickData* series)
{
    m_ticks[key] = series;
}

void PIndexDataManager::UnregisterTick(const std::string& key, PIdxTickData* series)
{
    auto it = m_ticks.find(key);
    if (it != m_ticks.end() && it->second == series)
        m_ticks.erase(it);
}

void PIndexDataManager::RegisterTimeArray(const SingleSet& members, PIdxTimeArray* axis)
{
    m_timeArrays[members] = axis;
}

void PIndexDataManager::UnregisterTimeArray(const SingleSet& members, PIdxTimeArray* axis)
{
    auto it = m_timeArrays.find(members);
    if (it == m_timeArrays.end() || it->second != axis)
        return;
    // Erasing releases the key's references; keep them alive until the map is consistent.
    SingleSet keep = it->first;
    m_timeArrays.erase(it);
}

void PIndexDataManager::RegisterMulti(const SingleList& singles, PIdxTeckData* series)
{
    m_multis[singles] = series;
}

void PIndexDataManager::UnregisterMulti(const SingleList& singles, PIdxTeckData* series)
{
    auto it = m_multis.find(singles);
    if (it == m_multis.end() || it->second != series)
        return;
    SingleList keep = it->first;
    m_multis.erase(it);
}
