#pragma once

#include "PIdxDrawArea.h"
#include "PTDateTime.h"

#include <cstdint>
#include <memory>
#include <vector>

class PTimeLine;
class PTimeLineShape;

// The time strip under the panes: a pane without title strip that holds one time line
// and draws the time axis.
class PIdxTimeArea : public PIdxDrawArea {
public:
    PIdxTimeArea();
    void SetRect(const TRect& rect);
    void Draw(DeviceContext& dc);
    void SetCornerMark(bool on) { m_cornerMark = on; }
    bool GetCornerMark() const { return m_cornerMark; }
    // The time line's shape, or null while it has none.
    PTimeLineShape* TimeLineShape() const;
    PIndex* TimeLine() const { return m_indexes.empty() ? nullptr : m_indexes.front().get(); }

private:
    bool m_cornerMark = false;
};

// Region numbers of the hit code (byte 5).
enum PClientRegion {
    kRegionNone = 0,
    kRegionLeftAxis = 1,
    kRegionLeftBorder = 2,
    kRegionTitle = 3,
    kRegionRightBorder = 4,
    kRegionRightAxis = 5,
    kRegionPlot = 6,
};

// The drawing surface of one chart: panes stacked above the time strip, laid out from
// height weights (7 for the first pane, 2 for each further one), with one packed 64-bit
// hit code for any point.
class PClientArea {
public:
    static constexpr int kTimeAxisHeight = 20;

    PClientArea(int rightAxisWidth, int periodType, int periodCount);
    ~PClientArea();
    PClientArea(const PClientArea&) = delete;
    PClientArea& operator=(const PClientArea&) = delete;

    std::vector<PIdxDrawArea*> GetDrawAreas() const;
    std::vector<int> GetDrawAreaHeights() const { return m_IdxDrawAreaHeights; }
    std::vector<PTStockInfo> GetStocks() const { return m_stocks; }
    PIdxTimeArea& GetTimeArea() { return m_timeArea; }

    void SetStocks(const std::vector<PTStockInfo>& stocks);
    void SetPeriod(int type, int count);
    void SetRange(int firstBar, float barWidth, float barGap);
    PIndexRange GetRange() const;
    void SetRect(const TRect& rect);
    bool HasRect() const { return m_rect.IsInitialized(); }
    const TRect& GetRect() const { return m_rect.Get(); }
    // The chart's display settings (kept by the chart, which must outlive the area);
    // every pane, present and future, follows them. Null: the defaults.
    void SetDisplay(const PChartDisplay* display);
    const PChartDisplay& Display() const { return *m_display; }

    // Takes ownership; a null pane fails the assertion "IdxDrawArea != NULL".
    void AddDrawArea(PIdxDrawArea* area);
    void AddDrawArea(std::unique_ptr<PIdxDrawArea> area) { AddDrawArea(area.release()); }
    void RemoveDrawArea(int position);
    void DeleteDrawAreas();
    // Moves the border under pane `where`; the two heights keep their sum. Checked
    // before any height is read: a pane without a pane below it, a height outside
    // 0..sum or the first pane made 0 px fail the assertion and change nothing.
    void SetDrawAreaHeight(int where, int height);

    void SetSelectedBar(int bar);
    bool GetBarPoint(TPoint& point) const;
    // Date of the selected bar (the last date when none is selected or it lies outside
    // the list); a zero date when there are no dates.
    PTDateTime GetSelectedBarTime() const;

    void Paint(DeviceContext& dc, bool full);
    std::uint64_t HitTest(const TPoint& point) const;

    void ClearAidShapes();
    void DeselectShapes();
    int GetDataCount() const;
    void RecalculateAll();
    void SetTimeAreaMark(bool on) { m_timeArea.SetCornerMark(on); }

    void Relayout();

    // Unpacking helpers of the hit code.
    static int HitRegion(std::uint64_t code) { return static_cast<int>((code >> 40) & 0xFF); }
    static int HitPlace(std::uint64_t code) { return static_cast<int>((code >> 48) & 0xFF); }
    static int HitItem(std::uint64_t code) { return static_cast<int>((code >> 32) & 0xFF); }
    static std::uint32_t HitIndexCode(std::uint64_t code) { return static_cast<std::uint32_t>(code); }

private:
    void fillBackground(platform::gdi::DeviceContext& dc, const TRect& r, platform::gdi::COLORREF colour) const;

    std::vector<std::unique_ptr<PIdxDrawArea>> m_areas;
    const PChartDisplay* m_display = &PChartDisplay::Defaults();
    PIdxTimeArea m_timeArea;
    std::vector<PTStockInfo> m_stocks;
    PMustInitObj<int> m_periodType;
    PMustInitObj<int> m_periodCount;
    PMustInitObj<float> m_barWidth;
    PMustInitObj<float> m_barGap;
    PMustInitObj<int> m_firstBar;
    PMustInitObj<TRect> m_rect;
    std::vector<int> m_IdxDrawAreaHeights;
    PMustInitObj<int> m_selectedBar;
};
