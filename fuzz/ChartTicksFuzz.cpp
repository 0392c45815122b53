// The chart data cache fed with any ticks and trading session: building the minute
// bars ends, and bars come only from valid dates.
#include "FuzzSupport.h"

#include "PHostDataInterface.h"
#include "PIdxTeckData.h"
#include "PIndexDataManager.h"
#include "PTimeFunc.h"

#include <wkl/common/PAutoRefCountedPtr.h>

#include <cstring>
#include <vector>

namespace {

// The input is used up as a row of 32-bit fields that become a trading session, a market date and
// up to 64 ticks, all handed to the shared PIndexDataManager. A one-minute series is asked for
// before the ticks are added, and the times of its bars are checked afterwards. The host ignores
// every request, so it never supplies history of its own.
class NoHost : public PHostDataInterface
{
public:
    void RequestTeckData(const std::string&, const std::string&, const std::string&, const PTDateTime&,
                         const PTDateTime&) override
    {
    }
    void RequestTickData(const std::string&, const std::string&, const std::string&, const PTDateTime&,
                         const PTDateTime&) override
    {
    }
};

// Reads the next 32-bit field; zero past the end.
std::uint32_t next(const std::uint8_t*& data, std::size_t& size)
{
    // Starting from zero matters for a tail of 1 to 3 bytes, which fills only part of the value:
    // on a little-endian machine the last bytes 05 01 read as 261.
    std::uint32_t v = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

PTDateTime nextTime(const std::uint8_t*& data, std::size_t& size)
{
    // The fields are taken as they come, with no reduction to calendar ranges, so that impossible
    // dates reach the cache too. One time uses up 28 bytes.
    PTDateTime t;
    t.year = next(data, size);
    t.month = next(data, size);
    t.day = next(data, size);
    t.hour = next(data, size);
    t.minute = next(data, size);
    t.second = next(data, size);
    t.millisecond = next(data, size);
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NoHost host;
    PIndexDataManager* cache = PIndexDataManager::Instance();
    cache->SetHost(&host);
    // A session (hours and minutes of its begin and end), the market date, then ticks.
    PTTickTime session;
    // The remainders keep the session near clock values but still let wrong ones through, such as
    // hour 25 or minute 90.
    session.begin.hour = next(data, size) % 64;
    session.begin.minute = next(data, size) % 128;
    session.end.hour = next(data, size) % 64;
    session.end.minute = next(data, size) % 128;
    cache->SetTradeTimes("Fuzz", "FUZZ", {session});
    cache->SetDate("Fuzz", "FUZZ", nextTime(data, size));
    std::vector<PTTickData> ticks;
    // A tick takes nine fields, 36 bytes. If the input ends inside one, its remaining fields are
    // zero and the tick is still added.
    while (size > 0 && ticks.size() < 64) {
        PTTickData tick;
        tick.time = nextTime(data, size);
        // Prices run from 0.00 to 999.99: a field of 123456 leaves 23456, which is 234.56.
        tick.price = static_cast<double>(next(data, size) % 100000) / 100.0;
        tick.volume = next(data, size) % 1000;
        ticks.push_back(tick);
    }
    {
        // The inner block ends the life of this pointer before the host is detached below.
        wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckDataSingle> minutes(
            cache->GetTeckDataSingle("FUZZ", "Fuzz", "FUZZ", PIdxTeckData::Minutes, 1));
        cache->AddTickData("FUZZ", "Fuzz", "FUZZ", ticks);
        const auto& bars = minutes->GetBars();
        for (const auto& bar : bars)
            vuka_fuzz::check(PTimeFunc::IsValid(bar.Time()), "bars carry valid times");
    }
    cache->SetHost(nullptr);
    return 0;
}
