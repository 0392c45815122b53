#pragma once

#include "PAidShape.h"

// The straight-line tools, each with two anchors P1 and P2.

// The line through both anchors across the whole pane (id 0).
class PAidShapeBeeLine : public PAidShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetAnchorCount() const override { return 2; }
    int GetTypeId() const override { return AST_BEELINE; }
    void RecalcScreenPoints() override;

    // The figure: the line drawn, from its start to its end (equal: nothing drawn).
    TPoint GetLineStart() const { return m_start; }
    TPoint GetLineEnd() const { return m_end; }

protected:
    // Exactly two anchors with screen points and both rectangles set.
    bool isReady() const;
    TPoint p1() const { return m_points[0].Screen(); }
    TPoint p2() const { return m_points[1].Screen(); }

    TPoint m_start{};
    TPoint m_end{};
};

// The segment between both anchors, clipped to the pane (id 1).
class PAidShapeSegLine : public PAidShapeBeeLine {
public:
    int HitTest(const TPoint& point) override;
    int GetTypeId() const override { return AST_SEGLINE; }
    void RecalcScreenPoints() override;

    // Moves p onto the pane's border along the line through (x1, y1) and (x2, y2);
    // false when the line cannot reach the pane from p.
    bool ClipPoint(TPoint& p, int x1, int y1, int x2, int y2) const;
};

// Three parallels: the middle one through both anchors and two shifted vertically by
// -(y2 - y1) (lower, held in the base's start and end) and +(y2 - y1) (upper) (id 2).
class PAidShapeParLine : public PAidShapeBeeLine {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetTypeId() const override { return AST_PARLINE; }
    void RecalcScreenPoints() override;

    TPoint GetUpperStart() const { return m_upperStart; }
    TPoint GetUpperEnd() const { return m_upperEnd; }
    TPoint GetMiddleStart() const { return m_middleStart; }
    TPoint GetMiddleEnd() const { return m_middleEnd; }

private:
    TPoint m_upperStart{}, m_upperEnd{};
    TPoint m_middleStart{}, m_middleEnd{};
};

// The rectangle spanned by both anchors (id 5).
class PAidShapeRectangle : public PAidShape {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetAnchorCount() const override { return 2; }
    int GetTypeId() const override { return AST_RECTANGLE; }

private:
    bool isReady() const;
};
