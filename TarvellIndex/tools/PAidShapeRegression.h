#pragma once

#include "PAidShape.h"

#include <array>

// The regression tools: a least-squares line through the closes between the two
// anchors' bars (the anchors move onto it) bounded by parallels through the highest
// high and the lowest low of that range.
class PAidShapeRegression : public PAidShape {
public:
    int GetAnchorCount() const override { return 2; }
    int HitTest(const TPoint& point) override;
    void RecalcScreenPoints() override;

    struct Line {
        TPoint start{};
        TPoint end{};
        TPoint extension{}; // the channel's continuation to the right edge
    };
    // Whether a fit has succeeded; the lines keep the last successful fit.
    bool IsFitted() const { return m_fitted; }
    const Line& GetRegressionLine() const { return m_lines[0]; }
    const Line& GetUpperLine() const { return m_lines[1]; }
    const Line& GetLowerLine() const { return m_lines[2]; }

protected:
    // Two anchors, both rectangles, owner data, a fit, and anchor 1 left of anchor 2.
    bool isDrawable() const;
    virtual bool extends() const = 0;

    std::array<Line, 3> m_lines{};
    bool m_fitted = false;
};

// The regression zone between the anchors (id 15).
class PAidShapeLRZone : public PAidShapeRegression {
public:
    bool Draw(DeviceContext& dc) override;
    int GetTypeId() const override { return AST_LRZONE; }

protected:
    bool extends() const override { return false; }
};

// The regression channel, its three lines continued dotted to the right edge (id 16).
class PAidShapeLRChannel : public PAidShapeRegression {
public:
    bool Draw(DeviceContext& dc) override;
    int GetTypeId() const override { return AST_LRCHANNEL; }

protected:
    bool extends() const override { return true; }
};
