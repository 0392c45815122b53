#pragma once

#include "core/BrokerText.h"

#include <string>
#include <string_view>
#include <vector>

namespace core_detail {

// The fields of all records of a list as one flat sequence.
inline std::vector<std::wstring> flatFields(std::wstring_view list)
{
    std::vector<std::wstring> fields;
    for (auto& record : SplitList(list))
        for (auto& field : record)
            fields.push_back(std::move(field));
    return fields;
}

} // namespace core_detail
