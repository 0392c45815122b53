#pragma once

#include "PChartDisplay.h"
#include "PIndex.h"

#include <wkl/common/PMustInitObj.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class PRSIsignal;

// One pane of a chart: indicators drawn over each other on a common vertical scale,
// a value axis on the left, an optional one on the right and an optional title strip
// (the top 20 px) naming each indicator with its parameters and line values.
class PIdxDrawArea {
public:
    static constexpr int kTitleHeight = 20;

    PIdxDrawArea(bool hideTitle, bool centredOnMid, int rightAxisWidth, int periodType, int periodCount,
                 bool useValueMargin);
    ~PIdxDrawArea();
    PIdxDrawArea(const PIdxDrawArea&) = delete;
    PIdxDrawArea& operator=(const PIdxDrawArea&) = delete;

    // Takes ownership; a null pointer fails the assertion "Index != NULL".
    void AddIndex(PIndex* index);
    void AddIndex(std::unique_ptr<PIndex> index) { AddIndex(index.release()); }
    // Saves the indicator's tools and lines, deletes it and rescales (out-of-range
    // positions are ignored).
    void RemoveIndex(int position);
    void DeleteIndexes();
    // Replaces the type of the indicator at the position; the old indicator saves its
    // tools and lines first, under its own type.
    void ReplaceIndexType(int position, int typeId, PRSIsignal* signal);
    std::vector<PIndex*> GetIndexes() const;

    void SetRect(const TRect& rect);
    const TRect& GetRect() const { return m_rect.Get(); }
    bool HasRect() const { return m_rect.IsInitialized(); }
    void SetStocks(const std::vector<PTStockInfo>& stocks);
    void SetPeriod(int type, int count);
    void SetRange(int firstBar, float barWidth, float barGap);
    PIndexRange GetRange() const;
    void SetSelectedBar(int bar);
    bool GetBarPoint(TPoint& point) const;
    void SetScreenMid(float mid);
    void WidenValueMargin() { m_margin += m_marginStep; }
    void ResetValueMargin() { m_margin = 0.0; }
    void NarrowValueMargin();
    void SetMarginStep(double step) { m_marginStep = step; }
    double GetValueMargin() const { return m_margin; }
    bool IsRelativeCoord() const { return m_relative; }
    void SetRelativeCoord(bool relative);
    void SetSelected(bool selected) { m_selected = selected; }
    bool IsSelected() const { return m_selected; }
    int GetRightAxisWidth() const { return m_rightAxisWidth; }
    void SetRightAxisWidth(int width) { m_rightAxisWidth = width; }
    void SetTimeGrid(const std::vector<int>* grid) { m_timeGrid = grid; }
    void SetHistoryEndX(int x) { m_historyEndX = x; }
    float GetTopValue() const { return m_top; }
    float GetBottomValue() const { return m_bottom; }
    const std::vector<std::pair<int, int>>& GetTitleItems() const { return m_titleItems; }

    // The chart's display settings that the pane and its indicators follow (decimals,
    // left axis width, grid); the pane keeps the pointer, the chart keeps the object.
    void SetDisplay(const PChartDisplay* display);
    const PChartDisplay& Display() const { return *m_display; }

    // Geometry.
    int LeftAxisWidth() const { return m_display->LeftWidth(); }
    bool LeftAxisShown() const;
    bool RightAxisShown() const;
    bool TitleShown() const;

    void Rescale();
    void Draw(DeviceContext& dc, bool full);
    // Appends the rectangles Draw paints over whole in every call (the axis columns, each
    // framed and filled with the background), so that whoever clears the pane first may
    // leave them out.
    void AppendSelfPaintedRects(std::vector<TRect>& out) const;

protected:
    void drawValueAxis(DeviceContext& dc, const TRect& rect, bool full);
    void drawTitleAndIndexes(DeviceContext& dc, const TRect& rect, bool full);
    void drawIndexes(DeviceContext& dc, const TRect& rect);
    void drawText(DeviceContext& dc, int& x, int y, const std::string& text, COLORREF color);
    void placeIndicators();
    bool isOtherInstrument(const PIndex& index) const;
    std::vector<PIndex*> scaleIndicators() const; // the walk with the relative stop rule

    std::vector<std::pair<int, int>> m_titleItems;
    std::vector<std::unique_ptr<PIndex>> m_indexes;
    const PChartDisplay* m_display = &PChartDisplay::Defaults();
    PMustInitObj<TRect> m_rect;
    int m_rightAxisWidth;
    bool m_useMargin;
    PMustInitObj<int> m_periodType;
    PMustInitObj<int> m_periodCount;
    const std::vector<int>* m_timeGrid = nullptr;
    int m_historyEndX = 0;
    std::vector<PTStockInfo> m_stocks;
    PMustInitObj<float> m_barWidth;
    PMustInitObj<float> m_barGap;
    PMustInitObj<int> m_firstBar;
    float m_top = 1.0f;
    float m_bottom = 0.0f;
    PMustInitObj<int> m_selectedBar;
    bool m_titleOn;
    bool m_centred;
    PMustInitObj<float> m_ScreenMid;
    bool m_selected = false;
    bool m_relative = true;
    double m_marginStep = 0.0;
    double m_margin = 0.0;
};
