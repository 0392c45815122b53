#pragma once

#include "PChartDataInterface.h"
#include "PTDateTime.h"

#include <wkl/common/PAutoRefCountedPtr.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class PIdxOriginalData;
class PIdxTeckData;
class PIdxTeckDataSingle;
class PIdxTickData;
class PIdxTimeArray;

// The one chart data cache of the process. The host pushes ticks and bars through
// PChartDataInterface; they go to the raw store of their instrument when a series of
// that instrument exists, else they are dropped. The factories hand out shared series
// objects by key, so every chart that shows the same instrument and period shares one.
// The cache only indexes: every data object enters its key when it is built and leaves
// it when it is destroyed; the cache deletes none of them. User-interface thread only.
class PIndexDataManager : public PChartDataInterface {
public:
    using SinglePtr = wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckDataSingle>;

    // Orders lists of counted pointers by the addresses they hold; also compares with
    // lists of plain pointers so that a lookup takes no references.
    struct ByAddress {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            auto ai = a.begin();
            auto bi = b.begin();
            for (; ai != a.end() && bi != b.end(); ++ai, ++bi) {
                const void* pa = address(*ai);
                const void* pb = address(*bi);
                if (pa != pb)
                    return pa < pb;
            }
            return ai == a.end() && bi != b.end();
        }
        static const void* address(const SinglePtr& p) { return p.GetOrNull(); }
        static const void* address(const PIdxTeckDataSingle* p) { return p; }
    };
    struct SinglePtrLess {
        bool operator()(const SinglePtr& a, const SinglePtr& b) const
        {
            return ByAddress::address(a) < ByAddress::address(b);
        }
    };
    using SingleSet = std::set<SinglePtr, SinglePtrLess>;
    using SingleList = std::vector<SinglePtr>;

    static PIndexDataManager* Instance();

    PIndexDataManager(const PIndexDataManager&) = delete;
    PIndexDataManager& operator=(const PIndexDataManager&) = delete;

    // PChartDataInterface
    void SetHost(PHostDataInterface* host) override { m_host = host; }
    PHostDataInterface* GetHost() override { return m_host; }
    void SetTradeTimes(const std::string& source, const std::string& market,
                       const std::vector<PTTickTime>& sessions) override;
    void SetDate(const std::string& source, const std::string& market, const PTDateTime& date) override;
    void AddTeckData(const std::string& code, const std::string& source, const std::string& market,
                     const std::vector<PTTeckData>& bars) override;
    void AddTickData(const std::string& code, const std::string& source, const std::string& market,
                     const std::vector<PTTickData>& ticks) override;

    bool GetTradeTimes(const std::string& source, const std::string& market, std::vector<PTTickTime>& sessions) const;
    bool GetDate(const std::string& source, const std::string& market, PTDateTime& date) const;

    // Factories. Each returns the registered object for its key, or a new one (count 0:
    // the caller takes the reference).
    PIdxTickData* GetTickData(const std::string& code, const std::string& source, const std::string& market,
                              unsigned days);
    PIdxTeckDataSingle* GetTeckDataSingle(const std::string& code, const std::string& source,
                                          const std::string& market, unsigned type, unsigned count);
    // The multi series over these singles (the first is the main instrument), reusing
    // the time axis of the same set of singles when one exists. An empty list fails an
    // assertion.
    PIdxTeckData* GetTeckDataMulti(const std::vector<PIdxTeckDataSingle*>& singles);

    // Keys.
    static std::string MarketKey(const std::string& source, const std::string& market);
    static std::string StockKey(const std::string& code, const std::string& source, const std::string& market);

    // Registration, called by the data objects from their constructors and destructors.
    void RegisterOriginal(PIdxOriginalData* data);
    void UnregisterOriginal(PIdxOriginalData* data);
    void RegisterSingle(const std::string& key, PIdxTeckData* series);
    void UnregisterSingle(const std::string& key, PIdxTeckData* series);
    void RegisterTick(const std::string& key, PIdxTickData* series);
    void UnregisterTick(const std::string& key, PIdxTickData* series);
    void RegisterTimeArray(const SingleSet& members, PIdxTimeArray* axis);
    void UnregisterTimeArray(const SingleSet& members, PIdxTimeArray* axis);
    void RegisterMulti(const SingleList& singles, PIdxTeckData* series);
    void UnregisterMulti(const SingleList& singles, PIdxTeckData* series);

    // The raw store of an instrument, a new one when none exists (count 0).
    PIdxOriginalData* GetOriginalData(const std::string& code, const std::string& source, const std::string& market);
    // The registered raw store, or null.
    PIdxOriginalData* FindOriginalData(const std::string& code, const std::string& source,
                                       const std::string& market) const;

private:
    PIndexDataManager() = default;
    ~PIndexDataManager();

    PHostDataInterface* m_host = nullptr;
    std::map<std::string, std::vector<PTTickTime>> m_tradeTimes;
    std::map<std::string, PTDateTime> m_dates;
    std::map<std::string, std::set<PIdxOriginalData*>> m_originalsByMarket;
    std::map<std::string, PIdxOriginalData*> m_originals;
    std::map<std::string, PIdxTeckData*> m_singles;
    std::map<std::string, PIdxTickData*> m_ticks;
    std::map<SingleSet, PIdxTimeArray*, ByAddress> m_timeArrays;
    std::map<SingleList, PIdxTeckData*, ByAddress> m_multis;
};
