#pragma once

#include "PAidShape.h"
#include "PAidShapeOwner.h"
#include "PChartDisplay.h"
#include "PIdxData.h"
#include "PIdxShape.h"
#include "PIdxShapeStyles.h"
#include "PIndexCalculator.h"
#include "PIndexParameters.h"
#include "PRSIsignal.h"
#include "PTStockInfo.h"

#include <wkl/common/PAutoRefCountedPtr.h>
#include <wkl/common/PMustInitObj.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class IniFile;
}

// The records an indicator keeps for automatic trading; nothing fills them.
struct TradeNudeData {};
struct PAutoTradeEngine {
    std::vector<TradeNudeData> records;
};

// The visible range of an indicator.
struct PIndexRange {
    int firstBar = 0;
    float barWidth = 0.0f;
    float barGap = 0.0f;
    int lastBar = 0;
};

// One indicator shown in one pane: its definition and parameters, the data of its
// instruments and period, one plot shape per drawn line, the drawing tools and
// reference lines on it, and the scale of its plot rectangle. It evaluates the lines'
// formulas over the data, lays the shapes out, draws and hit-tests them, feeds the RSI
// line to the RSI signal, and keeps tools and reference lines per instrument, period
// and type in the per-instrument ini file.
class PIndex : public PAidShapeOwner {
public:
    PIndex(int typeId, int periodType, int periodCount);
    // Does not save: owners call SaveAll first (PIdxDrawArea does), while the object
    // still knows its real type.
    ~PIndex() override;
    PIndex(const PIndex&) = delete;
    PIndex& operator=(const PIndex&) = delete;

    virtual void ChangeType(int typeId);
    virtual int GetType() const;
    virtual bool Draw(DeviceContext& dc);
    virtual int HitTest(const TPoint& point);
    virtual void CreateShapes();
    // Recalculates every shape's points from the data in full: the shapes start empty,
    // so a changed parameter replaces the old line instead of drawing beside it.
    void Calculate();
    // Brings the shapes up to date with the data: `clear` calculates them in full (as
    // Calculate does); otherwise the lines continue from the first bar that changed since
    // the shapes were last brought up to date, and are calculated in full only when more
    // than the data's bars changed (see evaluateLines).
    virtual void Refresh(bool clear);
    virtual void SetRects();
    virtual void UpdateValueRange();

    // Instruments, period.
    void SetStocks(const std::vector<PTStockInfo>& stocks);
    const std::vector<PTStockInfo>& GetStocks() const { return m_stocks; }
    void SetPeriod(int type, int count);
    int GetPeriodType() const { return m_periodType.Get(); }
    int GetPeriodCount() const { return m_periodCount.Get(); }
    PIdxData* GetData() const { return m_data.GetOrNull(); }
    PIndexParameters& GetParameters() { return m_params; }
    const PIndexParameters& GetParameters() const { return m_params; }

    // Range, scale, rectangles.
    void SetRange(int firstBar, float barWidth, float barGap);
    PIndexRange GetRange() const;
    bool HasRange() const;
    void ResetRange();
    void SetValueRange(float top, float bottom);
    void ClearValueRange();
    void SetRect(const TRect& rect);
    const TRect& GetRect() const { return m_rect.Get(); }
    bool HasRect() const { return m_rect.IsInitialized(); }
    const PTDataRect& GetIndexRect() const { return m_dataRect; }
    float GetMaxValue() const { return m_maxValue.Get(); }
    float GetMinValue() const { return m_minValue.Get(); }
    bool HasValueRange() const { return m_maxValue.IsInitialized() && m_minValue.IsInitialized(); }
    virtual int GetDataCount() const;

    // Shapes, tools, reference lines.
    void AddShape(std::unique_ptr<PIdxShape> shape);
    void AddAidShape(std::unique_ptr<PAidShape> tool);
    void AddReferenceLine(std::unique_ptr<PReferenceLine> line);
    // Takes the tool out of the list and destroys it.
    void RemoveAidShape(int position);
    void ClearAidShapes();
    void ClearReferenceLines();
    void ClearShapes();
    std::vector<PIdxShape*> GetIdxShapes() const;
    std::vector<PAidShape*> GetAidShapes() const;
    std::vector<PReferenceLine*> GetReferenceLines() const;
    bool HasReferenceLines() const { return !m_refLines.empty(); }
    void SetShapesSelected(bool selected);
    // The plot shape of a line of the definition, or null (hidden line, no shape yet).
    PIdxShape* GetLineShape(size_t line) const;

    // Title-strip text of a line's value at the selected bar (-1: the last point).
    bool GetValueText(const PValue& value, int selectedBar, std::string& text) const;
    // A value as the title strip shows it; `decimals` for values above 1 in magnitude.
    static std::string FormatValue(float x, int decimals);
    // The chart's display settings (set by the pane; the chart keeps the object).
    void SetDisplay(const PChartDisplay* display) { m_display = display != nullptr ? display : &PChartDisplay::Defaults(); }
    const PChartDisplay& Display() const { return *m_display; }
    // Screen point of the bar (-1: the last bar): centre x, y of its close.
    bool GetBarPoint(int selectedBar, TPoint& point) const;
    // The live path (a data change): the lines continued where they can be.
    void Recalculate() { Refresh(false); }
    // How often the lines were evaluated over the data (in full or continued), and how
    // often the indicator was reloaded with data (its tools and reference lines read
    // again and its lines evaluated in full), since construction.
    int EvaluationCount() const { return m_evaluations; }
    int ReloadCount() const { return m_reloads; }

    void SetPaletteSequence(bool on) { m_sharedColors = on; }
    void SetRSIsignal(PRSIsignal* signal) { m_signal = signal; }
    PRSIsignal* GetRSIsignal() const { return m_signal; }

    // Persistence of the tools and reference lines (nothing without an instrument).
    void SaveAidShapes();
    void LoadAidShapes();
    void SaveReferenceLines();
    void LoadReferenceLines();
    void SaveAll()
    {
        SaveAidShapes();
        SaveReferenceLines();
    }
    // The per-instrument file and the section key (period type "." type id, or period
    // type "." count "." type id).
    std::optional<std::filesystem::path> InstrumentFile() const;
    std::string SectionKey() const;

    // PAidShapeOwner
    float GetBarWidth() const override { return m_barWidth.Get(); }
    PIdxData* GetOwnerData() const override { return GetData(); }

    static constexpr int kMaxTools = 1000;
    static constexpr int kMaxReferenceLines = 100;

protected:
    // Brings the shapes' points up to date with the current data: from
    // takeDataChanges() on, or in full after clearPoints().
    virtual void calculatePoints();
    // The data points of the close series and the bars, for the price charts.
    void defaultRange();
    // Evaluates the lines through the calculator and brings the line shapes up to date.
    // In full (the shapes filled again) on the first evaluation and after the shapes were
    // cleared, made again or left by a failed line, or the parameters, the lines, the
    // bar series object or the period changed; otherwise the calculator continues every
    // line from the first bar the data changed, and each shape keeps its points before
    // the first bar its line changed and takes the new ones from there.
    void evaluateLines();
    // Empties every shape; the next evaluation is a full one.
    void clearPoints();
    // The first bar from which the shapes' points are to be taken again: kChangedAll
    // when they hold no points of the current bar series (after clearPoints, another
    // series), else the first bar the series changed since the last call (the bar count
    // when none did). Records the series and its version as seen and the shapes as
    // current again: a subclass calls it once per calculation of its points.
    int takeDataChanges();
    // The same for the tick window of the tick periods: kChangedAll when the points were
    // not taken from the current window (after clearPoints, another window), else the
    // first window position changed since the last call.
    int takeTickChanges();
    // Loads the tools and reference lines of the current instrument, period and type,
    // then recalculates (with a fresh range when asked).
    void reload(bool resetRange);
    // The tools and the reference lines of this indicator from an open instrument file
    // (no file: the reference lines a file without any would give).
    void readAidShapes(const platform::IniFile& ini);
    void readReferenceLines(const platform::IniFile* file);
    // Hands a newly added shape, tool or reference line the rectangles already known.
    void giveRects(PShape& item) const;

    PIndexParameters m_params;
    const PChartDisplay* m_display = &PChartDisplay::Defaults();
    std::vector<std::unique_ptr<PIdxShape>> m_shapes;
    std::vector<PIdxShape*> m_lineShapes; // one per definition line (null: none)
    std::vector<std::unique_ptr<PAidShape>> m_tools;
    std::vector<std::unique_ptr<PReferenceLine>> m_refLines;
    std::vector<PTStockInfo> m_stocks;
    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData> m_data;
    PMustInitObj<int> m_periodType;
    PMustInitObj<int> m_periodCount;
    PMustInitObj<float> m_barWidth;
    PMustInitObj<float> m_barGap;
    PMustInitObj<int> m_firstBar;
    int m_lastBar = 0;
    PMustInitObj<float> m_maxValue;
    PMustInitObj<float> m_minValue;
    PMustInitObj<float> m_topValue;
    PMustInitObj<float> m_bottomValue;
    PMustInitObj<TRect> m_rect;
    PTDataRect m_dataRect;
    bool m_sharedColors = false;
    PRSIsignal* m_signal = nullptr;
    PAutoTradeEngine m_autoTrade;
    int m_evaluations = 0;
    int m_reloads = 0;

private:
    // Takes line i's points into its shape from bar `from` on (kChangedAll: all of them)
    // and feeds the RSI signal.
    void takeLinePoints(std::size_t i, PIdxShape& shape, const PValue& value, int from);
    void feedSignal(const std::vector<PTPoint::PTIndexPoint>& points, std::size_t skip, int from);
    bool sameLines() const;

    // The lines' evaluator, over m_params.
    PIndexCalculator m_calculator{m_params};
    // What the shapes' points were taken from: the bar series object (held, so that it
    // cannot be another one at the same address) and its version, and the parameters
    // and line trees of the evaluation. m_pointsCurrent is false until the shapes hold
    // the points of that series.
    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTeckData> m_seenBars;
    std::uint64_t m_seenVersion = 0;
    // The same for the tick window of the tick periods (one of the two is held at a time).
    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxTickData> m_seenTicks;
    std::uint64_t m_seenTickVersion = 0;
    bool m_pointsCurrent = false;
    std::vector<int> m_seenParams;
    std::vector<PFuncPtr> m_seenLines;
    // The RSI signal's state before the newest value this indicator fed it, and the
    // signal's change count after that feed (another feeder or a reset changes it).
    PRSIsignal* m_markedSignal = nullptr;
    PRSIsignal::Mark m_signalMark;
    std::uint64_t m_signalChanges = 0;
};
