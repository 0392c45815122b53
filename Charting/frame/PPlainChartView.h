#pragma once

#include "PChartView.h"

#include <wkl/common/PAutoRefCountedPtr.h>
#include <PIdxTeckData.h>

#include <QWidget>

#include <string>
#include <vector>

class TMainFrame;
class QMenu;

// A plain chart view: candles of the current contract's bars from the chart data cache,
// the bid and offer lines, a price panel on the right (a click asks for an order) and a
// context menu with the contracts, the history downloads and a price alert. It serves
// until the technical chart form takes its place.
class PPlainChartView : public QWidget, public PChartView {
public:
    static constexpr int kPricePanelWidth = 72;

    explicit PPlainChartView(TMainFrame& frame);
    ~PPlainChartView() override;

    QWidget* Widget() override { return this; }
    bool IsTechnical() const override { return true; }
    void SelectStock(int index, const PTStockInfo& stock) override;
    void SetBidPrice(double bid) override;
    void SetOfferPrice(double offer) override;
    void SetPriceStep(double step) override { m_priceStep = step; }
    void DoCommand(int command) override;
    int PeriodCode() const override { return m_cycle == 1 ? 2 : 3; }
    bool HasSignalRecord() const override { return true; }
    void ApplyLanguage(int languageType) override;
    void SetCursorType(int type) override { m_cursorType = type; }
    void SetShowPriceTags(bool bid, bool offer, bool previousClose) override;
    bool AutoAdjust() const override { return m_autoAdjust; }
    void SetAutoAdjust(bool on) override { m_autoAdjust = on; }
    bool AllBarsVisible() const override;
    void AddContractMenuItem(const std::string& symbol) override;
    bool HasContractMenuItem(const std::string& symbol) const override;
    void RemoveContractMenuItem(const std::string& symbol) override;
    std::vector<std::string> ContractMenuItems() const override { return m_menuItems; }

    int Cycle() const { return m_cycle; }
    int BarWidth() const { return m_barWidth; }
    // The price at a y position of the plot (for the price panel).
    double PriceAt(int y) const;
    // Builds the context menu (public for tests).
    QMenu* BuildMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void Reattach();
    const std::vector<PStoredBar>& Bars();
    QRect PlotRect() const;

    TMainFrame& m_frame;
    PTStockInfo m_stock;
    int m_index = -1;
    int m_cycle = 1;
    double m_bid = 0;
    double m_offer = 0;
    double m_priceStep = 0.00001;
    int m_cursorType = 0;
    int m_barWidth = 7;
    bool m_autoAdjust = false;
    bool m_showBid = true;
    bool m_showOffer = true;
    std::vector<std::string> m_menuItems;
    wkl::PAutoRefCountedPtr<PIdxTeckDataSingle> m_series;
    std::vector<PStoredBar> m_noBars;
    mutable double m_top = 0, m_bottom = 0; // price range of the last paint
};
