// The account, contract and exchange-rate lists of a login from any list text: each
// holds one entry for every distinct code among its whole groups of fields, and that
// entry is the first group with the code.
#include "FuzzSupport.h"

#include "core/BrokerText.h"
#include "core/LoginLists.h"
#include "platform/base/Text.h"

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> fieldsOf(std::wstring_view text)
{
    std::vector<std::wstring> fields;
    for (const auto& record : SplitList(text))
        fields.insert(fields.end(), record.begin(), record.end());
    return fields;
}

// The number of distinct codes among the whole groups of `width` fields; `firstOf`
// is called with the field index of the first group of each code.
template <typename F>
std::size_t distinctCodes(const std::vector<std::wstring>& fields, std::size_t width, F firstOf)
{
    std::set<std::wstring> seen;
    for (std::size_t i = 0; i + width <= fields.size(); i += width)
        if (seen.insert(fields[i]).second)
            firstOf(i);
    return seen.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text = platform::utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::vector<std::wstring> fields = fieldsOf(text);

    const auto accounts = ParseAccountList(text);
    const std::size_t accountCodes = distinctCodes(fields, 4, [&](std::size_t i) {
        const auto found = accounts.find(fields[i]);
        vuka_fuzz::check(found != accounts.end() && found->second.code == fields[i] &&
                             found->second.name == fields[i + 1] && found->second.ae_code == fields[i + 2] &&
                             found->second.info == fields[i + 3],
                         "an account is the first group of four with its code");
    });
    vuka_fuzz::check(accounts.size() == accountCodes, "one account per distinct code");

    const auto contracts = ParseContractList(text);
    const std::size_t contractCodes = distinctCodes(fields, 5, [&](std::size_t i) {
        const auto found = contracts.find(fields[i]);
        vuka_fuzz::check(found != contracts.end() && found->second.code == fields[i] &&
                             found->second.info == fields[i + 1] && found->second.feed_symbol == fields[i + 3],
                         "a contract is the first group of five with its code");
    });
    vuka_fuzz::check(contracts.size() == contractCodes, "one contract per distinct code");

    const auto rates = ParseRateList(text);
    const std::size_t rateCodes = distinctCodes(fields, 2, [&](std::size_t i) {
        vuka_fuzz::check(rates.count(fields[i]) == 1, "every currency has its rate");
    });
    vuka_fuzz::check(rates.size() == rateCodes, "one rate per distinct currency");
    return 0;
}
