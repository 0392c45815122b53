#pragma once

#include "PChangeLog.h"
#include "PIdxDataBase.h"
#include "PIdxOriginalData.h"
#include "PTDateTime.h"

#include <wkl/common/PAutoRefCountedPtr.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The ticks of one instrument over its last m_days days (the intraday line), with the
// reference price: the last price before the window.
class PIdxTickData : public PIdxDataBase {
public:
    PIdxTickData(PIdxOriginalData* store, unsigned days);
    ~PIdxTickData() override;

    static std::string MakeKey(const std::string& code, const std::string& source, const std::string& market,
                               unsigned days);

    // The ticks of the window, ascending.
    const std::vector<PTTickData>& GetTicks();
    float GetRefPrice();
    PTDateTime GetCurrentDate() const;
    // The trading sessions of the window's days (padded to m_days days).
    std::vector<PTTickTime> GetSessions();
    // True when the stored ticks cover fewer days than the window asks for.
    bool IsWindowShort();

    // Window changes, for readers that bring themselves up to date from the first changed
    // tick: every rebuild of the window advances the version; FirstTickChangedSince gives
    // the lowest window position changed by the rebuilds after `version` (0 when that is
    // no longer known). Both bring the window up to date first.
    std::uint64_t GetWindowVersion();
    std::size_t FirstTickChangedSince(std::uint64_t version);

    unsigned GetDays() const { return m_days; }
    PIdxOriginalData* GetOriginalData() const { return m_store.Get(); }

private:
    void Rebuild();
    // Takes in the ticks from `changed` on when the window's days cannot have changed;
    // false when they may have, and the window must be walked again.
    bool continueWindow(const std::vector<PStoredTick>& ticks, std::size_t changed, const PTDateTime& current);
    void walkWindow(const std::vector<PStoredTick>& ticks, const PTDateTime& current);

    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxOriginalData> m_store;
    unsigned m_days;
    std::vector<PTTickData> m_ticks;
    bool m_windowShort = false;
    float m_refPrice = 1.0f;
    std::string m_key;
    // What the window was walked from: the store's tick version seen, the window's first
    // stored tick, the newest day (and the index of its first tick) and the current date.
    std::uint64_t m_seenTickVersion = 0;
    bool m_windowKnown = false;
    std::size_t m_first = 0;
    std::size_t m_newestDayFirst = 0;
    std::uint64_t m_newestDay = 0;
    PTDateTime m_currentDate;
    // The first window position each rebuild changed.
    PChangeLog m_windowChanges;
};
