#pragma once

#include "PChangeLog.h"
#include "PIdxDataBase.h"
#include "PStoredTick.h"
#include "PTDateTime.h"

#include <cstdint>
#include <set>
#include <utility>
#include <string>
#include <vector>

// The raw store of one instrument: its bars and its ticks, each kept ascending by time.
// Registers itself with the data cache for its lifetime. Series built on it register as
// bar users (day and longer bars) or tick users (minute bars, tick windows) and are
// invalidated when data of their kind arrives.
class PIdxOriginalData : public PIdxDataBase {
public:
    PIdxOriginalData(std::string code, std::string source, std::string market);
    ~PIdxOriginalData() override;

    // Merge input into the stored series. Input that is not in time order is first
    // sorted (stably). A bar with the date-time of a stored bar replaces it; a run of
    // ticks with one date-time replaces the stored ticks of that date-time. An empty
    // input fails an assertion.
    void MergeBars(const std::vector<PTTeckData>& bars);
    void MergeTicks(const std::vector<PTTickData>& ticks);

    // Ask the host (when one is set) for history older than the oldest stored item.
    void RequestBars();
    void RequestTicks();

    // Sends the update notice to every tick user.
    void Update() override;

    const std::vector<PTTeckData>& GetBars() const { return m_bars; }
    const std::vector<PStoredTick>& GetTicks() const { return m_ticks; }
    const std::string& GetCode() const { return m_code; }
    const std::string& GetSource() const { return m_source; }
    const std::string& GetMarket() const { return m_market; }

    // Tick changes, for series that bring themselves up to date from the first changed
    // tick: every tick merge advances the version; FirstTickChangedSince gives the lowest
    // index changed by the merges after `version` (0 when that is no longer known).
    std::uint64_t GetTickVersion() const { return m_tickChanges.Version(); }
    std::size_t FirstTickChangedSince(std::uint64_t version) const;
    // The same for the bars.
    std::uint64_t GetBarVersion() const { return m_barChanges.Version(); }
    std::size_t FirstBarChangedSince(std::uint64_t version) const;

    void AddBarUser(PIdxDataBase* user) { m_barUsers.insert(user); }
    void RemoveBarUser(PIdxDataBase* user) { m_barUsers.erase(user); }
    void AddTickUser(PIdxDataBase* user) { m_tickUsers.insert(user); }
    void RemoveTickUser(PIdxDataBase* user) { m_tickUsers.erase(user); }

private:
    std::string m_code;
    std::string m_source;
    std::string m_market;
    std::vector<PTTeckData> m_bars;
    std::vector<PStoredTick> m_ticks;
    std::set<PIdxDataBase*> m_barUsers;
    std::set<PIdxDataBase*> m_tickUsers;
    // The first changed index of the latest tick merges and of the latest bar merges.
    PChangeLog m_tickChanges;
    PChangeLog m_barChanges;
};
