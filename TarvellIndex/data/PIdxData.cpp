/*
 * Gives an indicator position-based access to its market data. SetPeriod takes a bar or tick
 * series from the shared cache and drops the other kind, so at most one of the two pointers is
 * set. The bar readers go through teck() and most tick readers through tick(), which assert that
 * the needed series exists; the counts and the series getters at the end test the pointers
 * themselves. Positions run from oldest to newest, whichever way the series stores its bars.
 */
#include "PIdxData.h"

#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <wkl/common/PAssert.h>

#include <algorithm>

namespace {

// Assertion reports carry these fixed names and the literal numbers passed with them, not __FILE__
// and __LINE__, so moving code around leaves the reports unchanged.
constexpr const char* kFile = "PIdxData";
constexpr const char* kLongFile = "..\\TarvellIndex\\PIdxData";

struct BarPeriod {
    unsigned type;
    unsigned count;
};

// The bar series type and count of a bar period code; false for tick codes and codes
// that name no period.
bool barPeriodOf(int code, int count, BarPeriod& period)
{
    const unsigned n = static_cast<unsigned>(count);
    // Codes with a fixed length ignore the count: code 9 with count 5 is still one day per bar,
    // while code 14 with count 5 gives five-day bars.
    switch (code) {
    case 2: period = {PIdxTeckData::Minutes, 1}; return true;
    case 3: period = {PIdxTeckData::Minutes, 3}; return true;
    case 4: period = {PIdxTeckData::Minutes, n}; return true;
    case 5: period = {PIdxTeckData::Minutes, 5}; return true;
    case 6: period = {PIdxTeckData::Minutes, 15}; return true;
    case 7: period = {PIdxTeckData::Minutes, 30}; return true;
    case 8: period = {PIdxTeckData::Minutes, 60}; return true;
    case 9: period = {PIdxTeckData::Days, 1}; return true;
    case 10: period = {PIdxTeckData::Weeks, n}; return true;
    case 11: period = {PIdxTeckData::Months, n}; return true;
    case 12: period = {PIdxTeckData::Seasons, n}; return true;
    case 13: period = {PIdxTeckData::Years, n}; return true;
    case 14: period = {PIdxTeckData::Days, n}; return true;
    default: return false;
    }
}

} // namespace

PIdxData::PIdxData(const std::vector<PTStockInfo>& stocks) : m_stocks(stocks)
{
    if (m_stocks.empty())
        wkl::AssertionFailed(kFile, 2482, "!stocks.empty()");
}

void PIdxData::SetPeriod(int code, int count)
{
    PIndexDataManager* cache = PIndexDataManager::Instance();
    // The new series are taken before the old ones are released, so that a raw store
    // shared by both keeps its data.
    if (code == 0 || code == 1) {
        // Ticks cover the main instrument alone. A negative count is replaced by 1 before the
        // conversion to unsigned, which would otherwise turn it into a huge number of days; 0 is
        // passed on as it is.
        const PTStockInfo& main = m_stocks.front();
        wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTickData> ticks(
            cache->GetTickData(main.Code, main.Source, main.Market, count < 0 ? 1u : static_cast<unsigned>(count)));
        m_tickData = ticks;
        m_teckData = nullptr;
    } else {
        BarPeriod period;
        // Leaving here for an unknown code comes before any member is written, so the current
        // series and the stored period stay as they were.
        if (!barPeriodOf(code, count, period))
            return;
        // The counted pointers in held keep every single series referenced until the end of this
        // block, past the call that builds the multi series. The list singles carries the same
        // pointers bare, in the order of m_stocks, so the main instrument comes first.
        std::vector<PIndexDataManager::SinglePtr> held;
        std::vector<PIdxTeckDataSingle*> singles;
        for (const PTStockInfo& stock : m_stocks) {
            PIdxTeckDataSingle* single =
                cache->GetTeckDataSingle(stock.Code, stock.Source, stock.Market, period.type, period.count);
            held.emplace_back(single);
            singles.push_back(single);
        }
        wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckData> bars(cache->GetTeckDataMulti(singles));
        m_teckData = bars;
        m_tickData = nullptr;
    }
    // Reached after a series was installed, so the pair describes the series now held. The count
    // is kept as given, even where ticks used 1 in place of a negative one.
    m_periodType = code;
    m_periodCount = count;
}

// File and line come from the caller, so a failed assertion names the accessor that needed the
// series and not this helper.
PIdxTeckData& PIdxData::teck(const char* file, int line)
{
    if (m_teckData == nullptr)
        wkl::AssertionFailed(file, line, "m_teckData != NULL");
    return *m_teckData;
}

PIdxTickData& PIdxData::tick(const char* file, int line)
{
    if (m_tickData == nullptr)
        wkl::AssertionFailed(file, line, "m_tickData != NULL");
    return *m_tickData;
}

const PValue& PIdxData::GetDateSeries()
{
    return teck(kFile, 457).GetDateSeries();
}

const PValue& PIdxData::GetOpenSeries()
{
    return teck(kFile, 458).GetOpenSeries();
}

const PValue& PIdxData::GetHighSeries()
{
    return teck(kFile, 459).GetHighSeries();
}

const PValue& PIdxData::GetLowSeries()
{
    return teck(kFile, 460).GetLowSeries();
}

const PValue& PIdxData::GetCloseSeries()
{
    return teck(kFile, 461).GetCloseSeries();
}

const PValue& PIdxData::GetVolSeries()
{
    return teck(kFile, 462).GetVolSeries();
}

void PIdxData::RequestMore()
{
    teck(kLongFile, 463).RequestMore();
}

int PIdxData::GetCount()
{
    return teck(kFile, 2638).GetCount();
}

PTTeckData PIdxData::GetBar(int position)
{
    PIdxTeckData& series = teck(kLongFile, 455);
    const std::vector<PStoredBar>& bars = series.GetBars();
    // The sign is tested first, because a negative position converted to size_t would become a
    // very large number.
    if (position < 0 || static_cast<std::size_t>(position) >= bars.size())
        return PTTeckData{};
    const std::size_t i = static_cast<std::size_t>(position);
    // Minute bars are stored oldest first, longer bars newest first, so the latter are read
    // mirrored: with 5 daily bars, position 0 reads bars[4] and position 4 reads bars[0].
    return (series.GetPeriodType() == PIdxTeckData::Minutes ? bars[i] : bars[bars.size() - 1 - i]).Bar();
}

PTDateTime PIdxData::GetBarDate(int position)
{
    return teck(kFile, 2644).GetDate(position);
}

int PIdxData::FindBarOfDate(const PTDateTime& date)
{
    PIdxTeckData& series = teck(kFile, 2601);
    const std::vector<PStoredBar>& bars = series.GetBars();
    if (bars.empty())
        return -1;
    const bool ascending = series.GetPeriodType() == PIdxTeckData::Minutes;
    const std::size_t n = bars.size();
    auto timeAt = [&](std::size_t pos) { return (ascending ? bars[pos] : bars[n - 1 - pos]).Time(); };
    // First position whose bar is not earlier than the date.
    std::size_t lo = 0;
    // The search covers [lo, hi), with hi starting at n so that a date after the last bar yields
    // n. For bars on the 3rd, 5th and 8th, the 6th moves lo to 2 and then hi to 2, giving position
    // 2; the 9th gives 3.
    std::size_t hi = n;
    const PTimeFunc::Less less;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (less(timeAt(mid), date))
            lo = mid + 1;
        else
            hi = mid;
    }
    // At lo 0 the first bar is at or after the date. An exact match is position 0; otherwise the
    // date precedes all bars. The empty case has returned already, so timeAt(0) is valid.
    if (lo == 0 && !PTimeFunc::IsSameTime(timeAt(0), date))
        return -1;
    return static_cast<int>(lo);
}

int PIdxData::GetBarIndex(int position)
{
    const auto& points = GetCloseSeries().GetPointArray();
    if (position < 0 || static_cast<std::size_t>(position) >= points.size())
        return -1;
    return points[static_cast<std::size_t>(position)].index;
}

int PIdxData::FindBarPos(int barIndex)
{
    const auto& points = GetCloseSeries().GetPointArray();
    // The bisection needs the points ascending by index. With indexes 0, 2 and 5, looking for 2
    // returns position 1, while 3 stops at the point with index 5 and returns -1.
    auto it = std::lower_bound(points.begin(), points.end(), barIndex,
                               [](const PTPoint::PTIndexPoint& p, int index) { return p.index < index; });
    if (it == points.end() || it->index != barIndex)
        return -1;
    return static_cast<int>(it - points.begin());
}

int PIdxData::GetBarCount()
{
    if (m_teckData == nullptr)
        return 0;
    return static_cast<int>(m_teckData->GetBars().size());
}

int PIdxData::GetTickCount()
{
    if (m_tickData == nullptr)
        return 0;
    return static_cast<int>(m_tickData->GetTicks().size());
}

PTTickData PIdxData::GetTick(int position)
{
    const std::vector<PTTickData>& ticks = tick(kFile, 472).GetTicks();
    if (position < 0 || static_cast<std::size_t>(position) >= ticks.size())
        return PTTickData{};
    return ticks[static_cast<std::size_t>(position)];
}

std::vector<PTTickTime> PIdxData::GetTickSessions()
{
    return tick(kFile, 473).GetSessions();
}

float PIdxData::GetRefPrice()
{
    return tick(kLongFile, 475).GetRefPrice();
}

PTDateTime PIdxData::GetCurrentDate()
{
    if (m_tickData == nullptr && m_teckData == nullptr)
        wkl::AssertionFailed(kFile, 470, "m_tickData != NULL || m_teckData != NULL");
    // Ticks are looked at first here and bars first in GetWatchedSeries; the results agree because
    // SetPeriod clears one pointer when it sets the other.
    if (m_tickData == nullptr)
        return m_teckData->GetCurrentDate();
    return m_tickData->GetCurrentDate();
}

// The result is a bare pointer that adds no reference. Fetch it again after SetPeriod, which may
// release the series it pointed to.
PIdxDataBase* PIdxData::GetWatchedSeries() const
{
    if (m_teckData != nullptr)
        return m_teckData.Get();
    if (m_tickData != nullptr)
        return m_tickData.Get();
    return nullptr;
}
