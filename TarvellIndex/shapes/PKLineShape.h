#pragma once

#include "PIdxShape.h"

class PRSIsignal;

// The candlestick chart: four points per bar (open, high, low, close); candles or
// open-high-low-close bars, labels at the highest and lowest visible price, and, with
// an RSI signal object, the previous close, order price lines, level positions and the
// BUY/SELL marks.
class PKLineShape : public PIdxShape {
public:
    explicit PKLineShape(PRSIsignal* signal = nullptr) : m_signal(signal) {}
    bool Draw(DeviceContext& dc) override;
    // The 1-based bar number whose body contains the point, or 0.
    int HitTest(const TPoint& point) override;

    void SetColorOverride(COLORREF color) { m_override.Set(color); }
    void ResetColorOverride() { m_override.Reset(); }
    void SetLineColor(COLORREF color) override { m_override.Set(color); }
    PRSIsignal* GetSignal() const { return m_signal; }

    // The price label text: the number with the decimals, left-aligned in 7.
    static std::string PriceLabel(double value, int decimals);

private:
    void drawLabels(DeviceContext& dc);
    void drawLabelAt(DeviceContext& dc, const TPoint& p, const std::string& text, bool preferAbove, bool leftOnly);
    void drawPriceLines(DeviceContext& dc);
    void updateLevels();
    void drawSignalMarks(DeviceContext& dc);
    // Position of the first point of the bar's group, or -1.
    int findBar(int barIndex) const;

    PMustInitObj<COLORREF> m_override;
    PRSIsignal* m_signal;
};

// An up or a down arrow, 12 px tall, as the candlestick marks and the arrow tools draw it:
// cx is the arrow's x, b its y (tip at b - 6 for up, b + 6 for down).
void DrawArrowMark(DeviceContext& dc, int cx, int b, bool up, COLORREF color);
