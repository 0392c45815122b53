/*
 * Lets frame tests run against a view that draws nothing and keeps the calls it gets in public
 * fields. A few commands also change its state, so the frame can read back a period and a zoom
 * level that follow what it sent. The scope object puts this view into the frame's static factory
 * and must exist before the frame under test is built.
 */
#pragma once

#include "frame/PChartView.h"
#include "frame/TMainFrame.h"

#include <QWidget>

#include <algorithm>

// A view that records what the frame asks of it.
class StubView : public QWidget, public PChartView {
public:
    QWidget* Widget() override { return this; }
    bool IsTechnical() const override { return true; }
    void SelectStock(int index, const PTStockInfo&) override { selected = index; }
    void SetBidPrice(double b) override { bids.push_back(b); }
    void SetOfferPrice(double o) override { offers.push_back(o); }
    void SetPriceStep(double s) override { steps.push_back(s); }
    void SetPriceDecimals(int d) override { decimals = d; }
    void DoCommand(int c) override
    {
        commands.push_back(c);
        // Command 37 gives period 2 and 38 to 42 give period 3; other commands leave the period
        // alone.
        if (c >= 37 && c <= 42) period = c == 37 ? 2 : 3;
        // The zoom has no bounds here, so AllBarsVisible turns false on the step from 3 to 4 with
        // the default limit.
        if (c == 12) ++zoom;
        if (c == 13) --zoom;
    }
    int PeriodCode() const override { return period; }
    bool HasSignalRecord() const override { return true; }
    void ApplyLanguage(int t) override { languages.push_back(t); }
    void SetCursorType(int t) override { cursor = t; }
    void SetShowPriceTags(bool, bool, bool) override {}
    bool AutoAdjust() const override { return autoAdjust; }
    void SetAutoAdjust(bool on) override { autoAdjust = on; }
    // Fits while the zoom level is at most `fitLimit`.
    bool AllBarsVisible() const override { return zoom <= fitLimit; }
    void AddContractMenuItem(const std::string& s) override { menu.push_back(s); }
    bool HasContractMenuItem(const std::string& s) const override
    {
        return std::find(menu.begin(), menu.end(), s) != menu.end();
    }
    void RemoveContractMenuItem(const std::string& s) override
    {
        auto it = std::find(menu.begin(), menu.end(), s);
        // Erases the first match only, and unknown text is ignored. Adding does not filter
        // duplicates, so a repeated item would remain once.
        if (it != menu.end()) menu.erase(it);
    }
    std::vector<std::string> ContractMenuItems() const override { return menu; }

    // Stays -2 until SelectStock is called.
    int selected = -2;
    int period = 2;
    int cursor = -1;
    int zoom = 0;
    int fitLimit = 3;
    bool autoAdjust = false;
    std::vector<double> bids, offers, steps;
    int decimals = -1;
    std::vector<int> commands, languages;
    std::vector<std::string> menu;
};

// Installs the stub view factory for a test's lifetime; `last` is the latest stub made.
struct StubViewScope {
    StubViewScope()
    {
        saved = TMainFrame::ViewFactory();
        // The lambda holds this scope's address, so the scope must stay in place while the factory
        // is installed.
        TMainFrame::ViewFactory() = [this](TMainFrame&) {
            auto v = std::make_unique<StubView>();
            // Must be read before the move below, which empties v. The caller owns the view, so
            // this pointer dangles once that owner destroys it.
            last = v.get();
            return std::unique_ptr<PChartView>(std::move(v));
        };
    }
    ~StubViewScope() { TMainFrame::ViewFactory() = saved; }
    std::function<std::unique_ptr<PChartView>(TMainFrame&)> saved;
    StubView* last = nullptr;
};
