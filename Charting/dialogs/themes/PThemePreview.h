#pragma once

#include "platform/gdi/DeviceContext.h"

#include <memory>

class PClientArea;
class PIdxDrawArea;
class PIndex;

// The small chart of the colour-theme dialog: three panes of the chart library with a
// candlestick pair, colour sticks, the eight line colours, volume sticks, a time and a
// tick line, a reference line, the two arrow tools, a history box and a value-label
// box, drawn in the live colours; and which colour slot lies under a point.
// Coordinates are those of the dialog's client area; the preview fills kRect.
class PThemePreview {
public:
    static constexpr platform::gdi::TRect kRect{40, 70, 425, 270};

    PThemePreview();
    ~PThemePreview();
    PThemePreview(const PThemePreview&) = delete;
    PThemePreview& operator=(const PThemePreview&) = delete;

    // Draws the preview into the device context (a surface the size of the dialog's
    // client area); the text height of "0.4" is taken from the context's font.
    void Render(platform::gdi::DeviceContext& dc);
    // The colour slot (0..40) under a point inside kRect, or -1 outside it. Needs one
    // Render first (the label box follows the font).
    int PickSlot(const platform::gdi::TPoint& point) const;

    // Geometry, for tests and for the picker.
    const platform::gdi::TRect& PaneRect(int pane) const;
    int LeftAxisWidth() const { return m_axisWidth; }
    platform::gdi::TRect HistoryBox() const;
    platform::gdi::TRect LabelBox() const;
    // Screen point of a bar and value inside pane 3's plot (the candlestick scale).
    platform::gdi::TPoint Pane3Point(int bar, float value) const;
    // The screen polyline of line colour k (0..7).
    std::vector<platform::gdi::TPoint> LinePoints(int k) const;
    PClientArea& Area() { return *m_area; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    PClientArea* m_area = nullptr;
    int m_axisWidth = 88;
};
