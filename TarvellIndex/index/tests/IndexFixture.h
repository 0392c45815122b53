#pragma once

#include "PIndexDataManager.h"
#include "PModulePath.h"
#include "PTStockInfo.h"
#include "PTimeFunc.h"
#include "PUtilData.h"

#include <wkl/common/PSingletonHolder.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace indextest {

inline PTStockInfo Stock(const std::string& code)
{
    PTStockInfo s;
    s.Code = code;
    s.Source = "Tarvell";
    s.Market = code;
    s.Symbol = code;
    s.Name = code;
    return s;
}

// Daily bars from 2011-01-03 on, one per calendar day, with the given closes; open is
// the previous close (the first open is `firstOpen`), high and low around both.
inline std::vector<PTTeckData> DailyBars(const std::vector<double>& closes, double firstOpen)
{
    std::vector<PTTeckData> bars;
    PTDateTime t = PTDateTime::Make(2011, 1, 3);
    double open = firstOpen;
    for (double c : closes) {
        PTTeckData b;
        b.time = t;
        b.open = open;
        b.close = c;
        b.high = std::max(open, c) + 0.5;
        b.low = std::min(open, c) - 0.5;
        b.volume = 100;
        bars.push_back(b);
        open = c;
        PTimeFunc::AddUnit(t, PTimeFunc::Day);
    }
    return bars;
}

inline void AddBars(const std::string& code, const std::vector<PTTeckData>& bars)
{
    PIndexDataManager::Instance()->AddTeckData(code, "Tarvell", code, bars);
}

// Each test gets its own chart folder for the per-instrument files.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("indextest_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        auto* m = wkl::PSingletonHolder<PModulePath>::Instance();
        m->SetFolder(m_dir.string());
        PUtilData::Instance()->RestoreDefaults();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

} // namespace indextest
