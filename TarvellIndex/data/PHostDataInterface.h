#pragma once

#include "PTDateTime.h"

#include <string>

// The host side of the chart data cache: the raw store asks it for older history. The
// answer, if any, arrives later through the cache's AddTeckData / AddTickData.
class PHostDataInterface {
public:
    // Bars wanted: from the zero date up to the oldest stored bar (zero when none).
    virtual void RequestTeckData(const std::string& code, const std::string& source, const std::string& market,
                                 const PTDateTime& from, const PTDateTime& to) = 0;
    // Ticks wanted: from the zero date up to the oldest stored tick (zero when none).
    virtual void RequestTickData(const std::string& code, const std::string& source, const std::string& market,
                                 const PTDateTime& from, const PTDateTime& to) = 0;

    virtual ~PHostDataInterface() = default;
};
