// Chart history text of any content: minute history becomes four ticks per record and
// daily history at most one bar per record, or the whole text is refused.
#include "FuzzSupport.h"

#include "service/PHostData.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A cache that only counts what it is given lets the bars and ticks delivered by PHostData be held
// against the number of records in the text. The same text goes through minute history, daily
// history, a quote and a date-time in turn. One cache serves all of these calls, so its totals run
// on from one to the next. PConversionError is the one accepted way to refuse a text; another
// exception leaves the function and ends the run.
class CountingCache : public PChartDataInterface
{
public:
    virtual ~CountingCache() = default;
    void SetHost(PHostDataInterface*) override {}
    PHostDataInterface* GetHost() override { return nullptr; }
    void SetTradeTimes(const std::string&, const std::string&, const std::vector<PTTickTime>&) override {}
    void SetDate(const std::string&, const std::string&, const PTDateTime&) override {}
    void AddTeckData(const std::string&, const std::string&, const std::string&,
                     const std::vector<PTTeckData>& b) override
    {
        bars += b.size();
    }
    void AddTickData(const std::string&, const std::string&, const std::string&,
                     const std::vector<PTTickData>& t) override
    {
        ticks += t.size();
    }
    std::size_t bars = 0;
    std::size_t ticks = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Separators plus one: "a#b" gives 2 and an empty text gives 1. The count serves only as an
    // upper limit below.
    const std::size_t records = static_cast<std::size_t>(std::count(text.begin(), text.end(), '#')) + 1;
    CountingCache cache;
    PHostData host(&cache);
    try {
        host.PutEndOfMinute("FUZZ", text, 0);
    } catch (const PConversionError&) {
        // The cache is new, so a count other than 0 means that records were delivered before a
        // later one was refused.
        vuka_fuzz::check(cache.ticks == 0, "a refused text delivers nothing");
    }
    vuka_fuzz::check(cache.ticks % 4 == 0 && cache.ticks <= 4 * records, "four ticks per record");
    try {
        host.PutEndOfDay("FUZZ", text);
    } catch (const PConversionError&) {
        // Bars count from the creation of the cache, so this also fails if the minute history
        // above had added bars.
        vuka_fuzz::check(cache.bars == 0, "a refused text delivers nothing");
    }
    vuka_fuzz::check(cache.bars <= records, "at most one bar per record");
    try {
        // Without a '#', find returns npos and the whole text is the quote. Only the kind of
        // exception matters here.
        host.PutQuote("FUZZ", text.substr(0, text.find('#')), 1.5);
    } catch (const PConversionError&) {
    }
    PHostData::DateTime when;
    try {
        PHostData::ParseDateTime(text, when);
    } catch (const PConversionError&) {
    }
    return 0;
}
