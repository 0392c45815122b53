/*
 * Turns the three points of a bar into one or two stacked blocks and finds the bar under a screen
 * point. Draw compares the close with the previous block and hands the pieces to drawBlock, which
 * converts values to pixels and picks the colours. HitTest walks the same window in the same steps
 * of three but tests the bar's whole span at once, so a change to the block geometry must be made
 * in both.
 */
#include "PTLineShape.h"

#include "PShapeDraw.h"
#include "PUtilData.h"

#include <algorithm>
#include <cmath>

// Draw passes the larger value as from, so p1 is the upper left corner; if either value has no
// screen position, nothing is drawn.
void PTLineShape::drawBlock(DeviceContext& dc, int bar, float from, float to, bool up)
{
    TPoint p1, p2;
    if (!toScreen(bar, from, p1) || !toScreen(bar, to, p2))
        return;
    p2.x = PTruncSat(p2.x + static_cast<double>(m_barWidth.Get()));
    // A bar width under one pixel can truncate to nothing, so the block is kept at least one pixel
    // wide.
    if (p2.x == p1.x)
        ++p2.x;
    auto* util = PUtilData::Instance();
    COLORREF frame = util->GetColor(up ? CLR_KLINE_UP_FRAME : CLR_KLINE_DOWN_FRAME);
    COLORREF fill = util->GetColor(up ? CLR_KLINE_UP_FILL : CLR_KLINE_DOWN_FILL);
    if (m_override.IsInitialized())
        frame = fill = m_override.Get();
    if (p1.y == p2.y)
        DrawLine(dc, p1, p2, frame, 1);
    else
        DrawFilledRect(dc, TRect{p1.x, p1.y, p2.x, p2.y}, frame, 1, fill);
}

bool PTLineShape::Draw(DeviceContext& dc)
{
    ensureScreen();
    if (windowEmpty())
        return false;
    for (unsigned i = m_begin; i + 2 < m_end; i += 3) {
        const int bar = m_points[i].Data().index;
        const float c = m_points[i].Data().value;
        const float a = m_points[i + 1].Data().value;
        const float b = m_points[i + 2].Data().value;
        if (a > b) { // falling block
            // With a = 10 and b = 8, c = 12 draws 10..8 down and 12..10 up, c = 9 draws 9..8 down,
            // and c = 7 draws 8..7 down.
            if (c > a) {
                drawBlock(dc, bar, a, b, false);
                drawBlock(dc, bar, c, a, true);
            } else if (c >= b) {
                drawBlock(dc, bar, c, b, false);
            } else {
                drawBlock(dc, bar, b, c, false);
            }
        } else { // rising block
            if (c < a) {
                drawBlock(dc, bar, b, a, true);
                drawBlock(dc, bar, a, c, false);
            } else if (c > b) {
                drawBlock(dc, bar, c, b, true);
            } else {
                drawBlock(dc, bar, b, c, true);
            }
        }
    }
    DrawSelectionMarks(dc);
    return true;
}

int PTLineShape::HitTest(const TPoint& p)
{
    ensureScreen();
    if (windowEmpty())
        return 0;
    for (unsigned i = m_begin; i + 2 < m_end; i += 3) {
        const int bar = m_points[i].Data().index;
        const float c = m_points[i].Data().value;
        const float b = m_points[i + 2].Data().value;
        TPoint hi, lo;
        if (!toScreen(bar, std::max(c, b), hi) || !toScreen(bar, std::min(c, b), lo))
            continue;
        // The span from c to b covers both blocks when there are two, because a then lies between
        // them. The added row leaves a rectangle one pixel high when c equals b.
        const TRect r{hi.x, hi.y, PTruncSat(hi.x + static_cast<double>(m_barWidth.Get()) + 1), lo.y + 1};
        if (r.Contains(p))
            return static_cast<int>(i / 3) + 1;
    }
    return 0;
}
