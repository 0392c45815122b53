#pragma once

#include "PAidCurves.h"
#include "PAidShape.h"

#include <optional>
#include <vector>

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

private:
    // The polylines of a wave that is not vertical: its columns inside the pane joined,
    // one polyline per run of them. They are kept for the anchors and pane they were
    // found for, as a chart repaints its tools far more often than they move.
    struct Pieces {
        TPoint p1, p2;
        TRect pane;
        std::vector<std::vector<TPoint>> runs;
    };
    const std::vector<std::vector<TPoint>>& wavePieces();

    std::optional<Pieces> m_pieces;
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
