/*
 * Pure interface with no state: trading sessions and the date are set per source and market, while
 * bars and ticks are addressed by code as well.
 */
#pragma once

#include "PTDateTime.h"

#include <string>
#include <vector>

class PHostDataInterface;

// The input side of the chart data cache, through which the host pushes data.
class PChartDataInterface {
public:
    virtual void SetHost(PHostDataInterface* host) = 0;
    virtual PHostDataInterface* GetHost() = 0;
    virtual void SetTradeTimes(const std::string& source, const std::string& market,
                               const std::vector<PTTickTime>& sessions) = 0;
    virtual void SetDate(const std::string& source, const std::string& market, const PTDateTime& date) = 0;
    virtual void AddTeckData(const std::string& code, const std::string& source, const std::string& market,
                             const std::vector<PTTeckData>& bars) = 0;
    virtual void AddTickData(const std::string& code, const std::string& source, const std::string& market,
                             const std::vector<PTTickData>& ticks) = 0;

protected:
    // Protected and not virtual, so code holding just this interface cannot delete the object; its
    // lifetime is managed through the concrete type.
    ~PChartDataInterface() = default;
};
