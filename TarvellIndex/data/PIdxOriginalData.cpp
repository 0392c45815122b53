#include "PIdxOriginalData.h"

#include "PHostDataInterface.h"
#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <PSeriesTail.h>
#include <wkl/common/PAssert.h>

#include <algorithm>
#include <optional>

namespace {

template <class Item>
bool lessTime(const Item& a, const Item& b)
{
    return PTimeFunc::Less()(a.time, b.time);
}

// The input in time order: unchanged when it already is, else a stably sorted copy.
template <class Item>
const std::vector<Item>& inTimeOrder(const std::vector<Item>& input, std::vector<Item>& sorted)
{
    if (std::is_sorted(input.begin(), input.end(), lessTime<Item>))
        return input;
    sorted = input;
    std::stable_sort(sorted.begin(), sorted.end(), lessTime<Item>);
    return sorted;
}

// Input items older than every stored item go in front, in input order. Returns how
// many input items that were.
template <class Item>
std::size_t leadingRun(const std::vector<Item>& stored, const std::vector<Item>& input)
{
    const PTDateTime& first = stored.front().time;
    std::size_t n = 0;
    while (n < input.size() && PTimeFunc::Less()(input[n].time, first))
        ++n;
    return n;
}

} // namespace

PIdxOriginalData::PIdxOriginalData(std::string code, std::string source, std::string market)
    : m_code(std::move(code)), m_source(std::move(source)), m_market(std::move(market))
{
    PIndexDataManager::Instance()->RegisterOriginal(this);
}

PIdxOriginalData::~PIdxOriginalData()
{
    PIndexDataManager::Instance()->UnregisterOriginal(this);
}

// Bar merge. Equivalent to walking the stored bars with one position: leading older
// input goes in front; input newer than the last stored bar is appended with all that
// follows it; any other input bar overwrites the stored bar of the same date-time (all
// seven fields) or is inserted before the first later one, and the position stays on
// the written bar (so repeated date-times in the input keep the last). Done as one
// linear merge instead of repeated inserts.
void PIdxOriginalData::MergeBars(const std::vector<PTTeckData>& input)
{
    if (input.empty())
        wkl::AssertionFailed("PIdxData", 1556, "!teckDataArray.empty()");

    std::vector<PTTeckData> sortedCopy;
    const std::vector<PTTeckData>& bars = inTimeOrder(input, sortedCopy);

    // The stored bars before the first input bar's place stay as they are.
    const std::size_t firstChanged = static_cast<std::size_t>(
        std::lower_bound(m_bars.begin(), m_bars.end(), bars.front(), lessTime<PTTeckData>) - m_bars.begin());
    if (m_bars.empty()) {
        m_bars = bars;
    } else if (PTimeFunc::Less()(m_bars.back().time, bars.front().time)) {
        m_bars.insert(m_bars.end(), bars.begin(), bars.end());
    } else if (PTimeFunc::IsSameTime(m_bars.back().time, bars.front().time) &&
               (m_bars.size() == 1 || PTimeFunc::Less()(m_bars[m_bars.size() - 2].time, m_bars.back().time))) {
        // The newest stored bar, alone at its date-time, replaced (a quote's running day
        // bar): by the last input bar of that date-time, with the later input after it.
        // What the merge below gives, without copying the stored bars.
        std::size_t run = 1;
        while (run < bars.size() && PTimeFunc::IsSameTime(bars[run].time, bars.front().time))
            ++run;
        m_bars.back() = bars[run - 1];
        m_bars.insert(m_bars.end(), bars.begin() + static_cast<std::ptrdiff_t>(run), bars.end());
    } else {
        const std::size_t lead = leadingRun(m_bars, bars);
        if (lead == bars.size()) {
            m_bars.insert(m_bars.begin(), bars.begin(), bars.end());
        } else {
            const PTDateTime last = m_bars.back().time;
            std::vector<PTTeckData> merged;
            merged.reserve(m_bars.size() + bars.size());
            merged.insert(merged.end(), bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(lead));
            std::size_t i = 0;
            std::optional<PTTeckData> written; // the bar at the position, not yet emitted
            for (std::size_t j = lead; j < bars.size(); ++j) {
                const PTTeckData& bar = bars[j];
                if (PTimeFunc::Less()(last, bar.time)) {
                    if (written)
                        merged.push_back(*written);
                    written.reset();
                    merged.insert(merged.end(), m_bars.begin() + static_cast<std::ptrdiff_t>(i), m_bars.end());
                    i = m_bars.size();
                    merged.insert(merged.end(), bars.begin() + static_cast<std::ptrdiff_t>(j), bars.end());
                    break;
                }
                if (written) {
                    if (PTimeFunc::IsSameTime(written->time, bar.time)) {
                        *written = bar;
                        continue;
                    }
                    merged.push_back(*written);
                    written.reset();
                }
                while (i < m_bars.size() && PTimeFunc::Less()(m_bars[i].time, bar.time))
                    merged.push_back(m_bars[i++]);
                if (i < m_bars.size() && PTimeFunc::IsSameTime(m_bars[i].time, bar.time))
                    ++i; // overwritten
                written = bar;
            }
            if (written)
                merged.push_back(*written);
            merged.insert(merged.end(), m_bars.begin() + static_cast<std::ptrdiff_t>(i), m_bars.end());
            m_bars.swap(merged);
        }
    }
    m_barChanges.Record(firstChanged);
    PIdxDataBase::InvalidateEach(m_barUsers);
}

std::size_t PIdxOriginalData::FirstBarChangedSince(std::uint64_t version) const
{
    return m_barChanges.FirstChangedSince(version, m_bars.size());
}

// Tick merge, on runs of ticks with one date-time (all seven fields). Leading older
// input goes in front; input newer than the last stored tick is appended with all that
// follows; any other run erases the stored ticks of its date-time and takes their place
// (or is inserted before the first later tick). Ticks are stored packed (PStoredTick);
// a tick whose time does not fit the packing is not stored (the cache passes valid
// times only).
void PIdxOriginalData::MergeTicks(const std::vector<PTTickData>& input)
{
    if (input.empty())
        wkl::AssertionFailed("PIdxData", 1616, "!tickDataArray.empty()");

    // A live tick after every stored one (the usual case) goes straight to the end,
    // without the sorted copy of the input that a merge works from.
    if (input.size() == 1 && !m_ticks.empty() && PPackedTime::Fits(input.front().time)) {
        const PStoredTick tick = PStoredTick::From(input.front());
        if (m_ticks.back().time < tick.time) {
            const std::size_t firstChanged = m_ticks.size();
            m_ticks.push_back(tick);
            m_tickChanges.Record(firstChanged);
            PIdxDataBase::InvalidateEach(m_tickUsers);
            return;
        }
    }

    std::vector<PStoredTick> ticks;
    ticks.reserve(input.size());
    for (const PTTickData& tick : input)
        if (PPackedTime::Fits(tick.time))
            ticks.push_back(PStoredTick::From(tick));
    if (ticks.empty())
        return;
    const auto earlier = [](const PStoredTick& a, const PStoredTick& b) { return a.time < b.time; };
    if (!std::is_sorted(ticks.begin(), ticks.end(), earlier))
        std::stable_sort(ticks.begin(), ticks.end(), earlier);

    std::size_t firstChanged = 0;
    if (m_ticks.empty()) {
        // Room for the live ticks that follow a history, so that they go in without a copy
        // (as much as a bar series leaves for its next bars: ReserveAtLeast).
        ReserveAtLeast(m_ticks, ticks.size());
        m_ticks.assign(ticks.begin(), ticks.end());
    } else if (m_ticks.back().time < ticks.front().time) {
        firstChanged = m_ticks.size();
        m_ticks.insert(m_ticks.end(), ticks.begin(), ticks.end());
    } else {
        std::size_t lead = 0; // input ticks older than every stored tick
        while (lead < ticks.size() && ticks[lead].time < m_ticks.front().time)
            ++lead;
        if (lead == ticks.size()) {
            m_ticks.insert(m_ticks.begin(), ticks.begin(), ticks.end());
        } else {
            bool changed = lead > 0;
            const std::uint64_t last = m_ticks.back().time;
            // Stored ticks before the first input tick stay where they are: only the part
            // from there on is merged (a live tick touches the last few ticks only).
            const std::size_t base =
                lead > 0 ? 0
                         : static_cast<std::size_t>(
                               PartitionPointFromEnd(m_ticks.begin(), m_ticks.end(),
                                                     [earliest = ticks.front().time](const PStoredTick& tick) {
                                                         return tick.time < earliest;
                                                     }) -
                               m_ticks.begin());
            std::vector<PStoredTick> merged;
            merged.reserve(m_ticks.size() - base + ticks.size());
            merged.insert(merged.end(), ticks.begin(), ticks.begin() + static_cast<std::ptrdiff_t>(lead));
            std::size_t i = base;
            std::size_t j = lead;
            while (j < ticks.size()) {
                const std::uint64_t time = ticks[j].time;
                if (last < time) {
                    if (!changed) {
                        changed = true;
                        firstChanged = m_ticks.size();
                    }
                    merged.insert(merged.end(), m_ticks.begin() + static_cast<std::ptrdiff_t>(i), m_ticks.end());
                    i = m_ticks.size();
                    merged.insert(merged.end(), ticks.begin() + static_cast<std::ptrdiff_t>(j), ticks.end());
                    j = ticks.size();
                    break;
                }
                std::size_t runEnd = j + 1;
                while (runEnd < ticks.size() && ticks[runEnd].time == time)
                    ++runEnd;
                while (i < m_ticks.size() && m_ticks[i].time < time)
                    merged.push_back(m_ticks[i++]);
                if (!changed) {
                    changed = true;
                    firstChanged = base + merged.size();
                }
                while (i < m_ticks.size() && m_ticks[i].time == time)
                    ++i; // replaced by the run
                merged.insert(merged.end(), ticks.begin() + static_cast<std::ptrdiff_t>(j),
                              ticks.begin() + static_cast<std::ptrdiff_t>(runEnd));
                j = runEnd;
            }
            merged.insert(merged.end(), m_ticks.begin() + static_cast<std::ptrdiff_t>(i), m_ticks.end());
            if (base == 0) {
                m_ticks.swap(merged);
            } else {
                m_ticks.resize(base);
                m_ticks.insert(m_ticks.end(), merged.begin(), merged.end());
            }
        }
    }
    m_tickChanges.Record(firstChanged);
    PIdxDataBase::InvalidateEach(m_tickUsers);
}

std::size_t PIdxOriginalData::FirstTickChangedSince(std::uint64_t version) const
{
    return m_tickChanges.FirstChangedSince(version, m_ticks.size());
}

void PIdxOriginalData::RequestBars()
{
    PHostDataInterface* host = PIndexDataManager::Instance()->GetHost();
    if (host == nullptr)
        return;
    const PTDateTime oldest = m_bars.empty() ? PTDateTime{} : m_bars.front().time;
    host->RequestTeckData(m_code, m_source, m_market, PTDateTime{}, oldest);
}

void PIdxOriginalData::RequestTicks()
{
    PHostDataInterface* host = PIndexDataManager::Instance()->GetHost();
    if (host == nullptr)
        return;
    const PTDateTime oldest = m_ticks.empty() ? PTDateTime{} : m_ticks.front().Time();
    host->RequestTickData(m_code, m_source, m_market, PTDateTime{}, oldest);
}

void PIdxOriginalData::Update()
{
    PIdxDataBase::UpdateEach(m_tickUsers);
}
