#pragma once

#include "PIdxShape.h"

// The tower chart: three points per bar (close c, then the previous block's A and B);
// each bar draws one or two blocks in the up or down colours.
class PTLineShape : public PIdxShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    void SetColorOverride(COLORREF color) { m_override.Set(color); }
    void ResetColorOverride() { m_override.Reset(); }
    void SetLineColor(COLORREF color) override { m_override.Set(color); }

private:
    void drawBlock(DeviceContext& dc, int bar, float from, float to, bool up);
    PMustInitObj<COLORREF> m_override;
};
