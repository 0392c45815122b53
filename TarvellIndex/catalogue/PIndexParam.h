#pragma once

#include <string>
#include <utility>
#include <vector>

// The numbers of one indicator parameter: the limits the parameter dialog offers, the
// catalogue's default and the value in use. Nothing here enforces the limits.
struct PIndexParam
{
    PIndexParam() = default;
    PIndexParam(int minimum, int maximum, int defaultValue, int value)
        : m_min(minimum), m_max(maximum), m_default(defaultValue), m_value(value)
    {
    }

    int m_min = 0;
    int m_max = 0;
    int m_default = 0;
    int m_value = 0;
};

// The parameters of one indicator in the order the dialog shows them.
using PIndexParamList = std::vector<std::pair<std::string, PIndexParam>>;
