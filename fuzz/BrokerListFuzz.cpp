// Broker list text of any content: there is one record for each record separator,
// one field for each field separator inside it, and the order list parser reads every
// record without fault.
#include "FuzzSupport.h"

#include "core/BrokerText.h"
#include "core/Order.h"
#include "platform/base/Text.h"

#include <string>
#include <vector>

namespace {

std::size_t occurrences(std::wstring_view text, std::wstring_view separator)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(separator); at != std::wstring_view::npos;
         at = text.find(separator, at + separator.size()))
        ++n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = platform::utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto records = SplitText(text, kRecordSeparator);
    vuka_fuzz::check(records.size() == occurrences(text, kRecordSeparator), "one record per separator");
    const auto list = SplitList(text);
    vuka_fuzz::check(list.size() == records.size(), "the list has every record");
    for (std::size_t i = 0; i < records.size(); ++i)
        vuka_fuzz::check(list[i].size() == occurrences(records[i], kFieldSeparator), "one field per separator");
    std::vector<COrder> orders;
    ParseOrderList(text, orders);
    vuka_fuzz::check(orders.size() <= records.size(), "at most one order per record");
    return 0;
}
