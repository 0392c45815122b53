#pragma once

#include "PAidCurves.h"
#include "PAidShape.h"

#include <optional>

// The curve tools, each with two anchors P1 and P2.

// A sine wave through P1 whose quarter period and amplitude P2 gives, repeated across
// the pane (id 3).
class PAidShapeSinLine : public PAidShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetAnchorCount() const override { return 2; }
    int GetTypeId() const override { return AST_SINLINE; }

    // The wave of the anchors (both anchors on screen).
    SineWave GetWave() const { return SineWave(m_points[0].Screen(), m_points[1].Screen()); }
};

// The half ellipse starting at P1 with its apex at P2 (id 4).
class PAidShapeArcLine : public PAidShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetAnchorCount() const override { return 2; }
    int GetTypeId() const override { return AST_ARCLINE; }
    void RecalcScreenPoints() override;

    // The figure of the last anchors that span one (kept while they share an x or a y).
    const std::optional<HalfEllipse>& GetEllipse() const { return m_ellipse; }

private:
    bool isDrawable() const;

    std::optional<HalfEllipse> m_ellipse;
};
