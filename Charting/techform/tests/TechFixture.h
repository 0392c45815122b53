/*
 * Runs a PTechChart without a form: the chart calls its view through PTechViewOps, and
 * RecordingOps answers from public fields that a test sets beforehand and reads afterwards. Make
 * builds the recorder first and the chart on top of it, and ShowContract then gives both a
 * contract with bars. Tests that need bars call ShowContract after SetUp.
 */
#pragma once

// A technical chart's logic over real panes and real bars, with the view's side played
// by a small recorder (period, overlays, redraws, the frame's RSI flag and contract).

#include "PTechChart.h"

#include <ChartFixture.h>
#include <PClientArea.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>
#include <PRSIsignal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

class RecordingOps : public PTechViewOps {
public:
    PClientArea* ClientArea() const override { return area.get(); }
    PRSIsignal* Signal() const override { return signal.get(); }
    int PeriodType() const override { return period; }
    int PeriodCount() const override { return count; }
    // Besides recording the period it passes it to the area, so PeriodType and the area's bars
    // stay in step.
    void ChangePeriod(int type, int n) override
    {
        period = type;
        count = n;
        area->SetPeriod(type, n);
    }
    int SelectedBar() const override { return 0; }
    void UpdateSelection() override { ++selections; }
    void Redraw() override { ++redraws; }
    int OverlayCount() const override { return overlays; }
    // Stored as -1, which tells a removal of all overlays from RemoveOverlay(k) in the same list;
    // the overlay count itself is left unchanged.
    void RemoveAllOverlays() override { removedOverlays.push_back(-1); }
    void RemoveOverlay(int k) override { removedOverlays.push_back(k); }
    bool AutoAdjust() const override { return autoAdjust; }
    void SetAutoAdjust(bool on) override { autoAdjust = on; }
    bool FrameRsiFlag() const override { return rsiFlag; }
    void SetFrameRsiFlag(bool on) override { rsiFlag = on; }
    std::optional<PTStockInfo> CurrentContract() const override { return contract; }
    TPoint ChartOrigin() const override { return TPoint{0, 0}; }

    std::unique_ptr<PClientArea> area = std::make_unique<PClientArea>(60, 9, 1);
    std::unique_ptr<PRSIsignal> signal = std::make_unique<PRSIsignal>();
    // Same period and count as Make sets on the area, so the two agree from the start.
    int period = 9;
    int count = 1;
    int selections = 0;
    int redraws = 0;
    int overlays = 0;
    std::vector<int> removedOverlays;
    bool autoAdjust = false;
    bool rsiFlag = false;
    std::optional<PTStockInfo> contract;
};

class TechChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id plus a random number keep test processes running side by side out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("techform-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        chartfixture::Settings(folder);
        Make();
    }
    void TearDown() override
    {
        // The chart was built on a reference to the recorder, so it must go first.
        chart.reset();
        ops.reset();
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // A fresh chart as the form creates it (default panes) over the same folder.
    void Make()
    {
        // Replacing ops destroys the old recorder, so the old chart, which refers to it, is
        // dropped before that. A test may call Make again to see what a new chart finds in the
        // layout file the last one left.
        chart.reset();
        ops = std::make_unique<RecordingOps>();
        chart = std::make_unique<PTechChart>(*ops);
        chart->layoutFile = folder / "Chart.ini";
        chart->BuildDefaultPanes();
        ops->area->SetPeriod(9, 1);
        ops->area->SetRect(TRect{0, 0, 800, 600});
    }

    // The type ids of every pane, top to bottom.
    std::vector<std::vector<int>> Types() const
    {
        std::vector<std::vector<int>> out;
        for (PIdxDrawArea* pane : ops->area->GetDrawAreas()) {
            std::vector<int> types;
            for (PIndex* index : pane->GetIndexes())
                types.push_back(index->GetType());
            out.push_back(types);
        }
        return out;
    }

    // One-minute bars of a contract in view (ten days of ticks).
    void ShowContract()
    {
        const PTStockInfo stock = chartfixture::Stock();
        ops->contract = stock;
        ops->ChangePeriod(2, 1);
        // The stock is set before the ticks are loaded, because the cache keeps ticks only for
        // instruments a series uses.
        ops->area->SetStocks({stock});
        chartfixture::LoadTicks(chartfixture::MakeTicks(10 * 1440, 1));
        ops->area->RecalculateAll();
        // Read after the recalculation, when the new ticks have become bars; the newest one, n -
        // 1, is selected.
        const int n = ops->area->GetDataCount();
        ops->area->SetRange(0, 40.0f, 10.0f);
        ops->area->SetSelectedBar(n - 1);
    }

    // Members are destroyed in reverse order, so chart stays declared after ops.
    std::filesystem::path folder;
    std::unique_ptr<RecordingOps> ops;
    std::unique_ptr<PTechChart> chart;
};
