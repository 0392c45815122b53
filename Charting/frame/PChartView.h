#pragma once

#include <PTStockInfo.h>

#include <string>
#include <vector>

class QWidget;
class TMainFrame;

// What the chart frame asks of its view. The technical chart form implements it; until
// it exists a plain view does (PPlainChartView).
class PChartView {
public:
    virtual ~PChartView() = default;

    virtual QWidget* Widget() = 0;
    // A technical-analysis chart (orders, hot keys and the palette apply to it).
    virtual bool IsTechnical() const = 0;
    // Shows the instrument at this index of the frame's contract list (-1: none).
    virtual void SelectStock(int index, const PTStockInfo& stock) = 0;
    virtual void SetBidPrice(double bid) = 0;
    virtual void SetOfferPrice(double offer) = 0;
    virtual void SetPriceStep(double step) = 0;
    // View commands: 12 zoom in, 13 zoom out, 37..42 one/three/five/fifteen/thirty/sixty
    // minute bars.
    virtual void DoCommand(int command) = 0;
    // 2 while one-minute bars show.
    virtual int PeriodCode() const = 0;
    virtual bool HasSignalRecord() const = 0;
    virtual void ApplyLanguage(int languageType) = 0;
    virtual void SetCursorType(int type) = 0;
    virtual void SetShowPriceTags(bool bid, bool offer, bool previousClose) = 0;
    // Automatic fitting of the bars to the width.
    virtual bool AutoAdjust() const = 0;
    virtual void SetAutoAdjust(bool on) = 0;
    // The price chart's view of its bars: first visible bar, last visible position, count.
    virtual bool AllBarsVisible() const = 0;
    // Contract menu (captions are symbols).
    virtual void AddContractMenuItem(const std::string& symbol) = 0;
    virtual bool HasContractMenuItem(const std::string& symbol) const = 0;
    virtual void RemoveContractMenuItem(const std::string& symbol) = 0;
    virtual std::vector<std::string> ContractMenuItems() const = 0;
    // The data window (section DataWindow of Chart.ini) shown or hidden when the view is bound.
    virtual void ShowDataWindow(bool shown) { (void)shown; }
    // The chart's own display settings: the price decimals of its contract (from its
    // first quote), and the left price panel and background grid (sections LeftPanel and
    // BGGrid of Chart.ini, read when the view is bound).
    virtual void SetPriceDecimals(int decimals) { (void)decimals; }
    virtual void SetDisplaySwitches(bool leftPanel, bool grid) { (void)leftPanel, (void)grid; }
};
