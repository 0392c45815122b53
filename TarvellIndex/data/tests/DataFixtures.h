#pragma once

#include "PHostDataInterface.h"
#include "PIndexDataManager.h"
#include "PStoredTick.h"
#include "PTDateTime.h"

#include <wkl/common/PException.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace datatest {

inline PTDateTime T(unsigned y, unsigned m, unsigned d, unsigned hh = 0, unsigned mm = 0, unsigned ss = 0,
                    unsigned ms = 0)
{
    return PTDateTime::Make(y, m, d, hh, mm, ss, ms);
}

inline PTTickData Tick(const PTDateTime& t, double price, std::int64_t volume = 0)
{
    PTTickData tick;
    tick.time = t;
    tick.price = price;
    tick.volume = volume;
    return tick;
}

// The prices of some ticks, in their order.
inline std::vector<double> Prices(const std::vector<PTTickData>& ticks)
{
    std::vector<double> out;
    for (const auto& t : ticks)
        out.push_back(t.price);
    return out;
}

// The ticks of a raw store as the cache was given them.
inline std::vector<PTTickData> Unpacked(const std::vector<PStoredTick>& stored)
{
    std::vector<PTTickData> out;
    for (const auto& t : stored)
        out.push_back(t.Tick());
    return out;
}

// A daily bar (close, open, high, low as the record orders them).
inline PTTeckData Bar(const PTDateTime& t, double close, double open, double high, double low,
                      std::int64_t volume = 0)
{
    PTTeckData bar;
    bar.time = t;
    bar.close = close;
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.volume = volume;
    return bar;
}

inline PTTeckData Bar(const PTDateTime& t, double price)
{
    return Bar(t, price, price, price, price);
}

struct Request {
    std::string code, source, market;
    PTDateTime from, to;
};

class RecordingHost : public PHostDataInterface {
public:
    void RequestTeckData(const std::string& code, const std::string& source, const std::string& market,
                         const PTDateTime& from, const PTDateTime& to) override
    {
        bars.push_back({code, source, market, from, to});
    }
    void RequestTickData(const std::string& code, const std::string& source, const std::string& market,
                         const PTDateTime& from, const PTDateTime& to) override
    {
        ticks.push_back({code, source, market, from, to});
    }
    std::vector<Request> bars;
    std::vector<Request> ticks;
};

// Installs a recording host for the test and removes it afterwards; the cache is a
// process-wide singleton, so every test also checks that it leaves no object behind.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override { PIndexDataManager::Instance()->SetHost(&host); }
    void TearDown() override
    {
        PIndexDataManager::Instance()->SetHost(nullptr);
        EXPECT_EQ(PIndexDataManager::Instance()->FindOriginalData("EURUSD", "Tarvell", "EURUSD"), nullptr)
            << "a raw store outlived the test";
    }

    void AddTicks(const std::vector<PTTickData>& ticks, const std::string& code = "EURUSD")
    {
        PIndexDataManager::Instance()->AddTickData(code, "Tarvell", code, ticks);
    }
    void AddBars(const std::vector<PTTeckData>& bars, const std::string& code = "EURUSD")
    {
        PIndexDataManager::Instance()->AddTeckData(code, "Tarvell", code, bars);
    }

    RecordingHost host;
};

// Runs f, which must fail an assertion with this file, line and expression.
inline void ExpectAssertion(const std::function<void()>& f, const std::string& file, int line,
                            const std::string& expression)
{
    ::testing::internal::CaptureStderr();
    try {
        f();
        ::testing::internal::GetCapturedStderr();
        ADD_FAILURE() << "no assertion raised";
    } catch (const wkl::XAssertionFailed& e) {
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(e.GetFile(), file);
        EXPECT_EQ(e.GetLine(), line);
        EXPECT_EQ(e.GetExpression(), expression);
        EXPECT_EQ(e.GetSourceFile(), file);
        EXPECT_EQ(e.GetSourceLine(), line);
        EXPECT_NE(err.find("Assertion failed at " + file + ", line " + std::to_string(line) + ": " + expression),
                  std::string::npos)
            << err;
    }
}

} // namespace datatest
