#pragma once

#include "PAidShape.h"

#include <functional>

// Time-cycle tools: vertical lines across the pane at bars derived from the anchors'
// bars, computed while drawing and hit-testing.
class PAidShapeCycleBase : public PAidShape {
protected:
    // The screen x of the centre of a bar (both rectangles usable).
    int barX(long long bar) const;
};

// Equal cycles: lines at b1, b1 + s, b1 + 2s, ... with s = b2 - b1, repeated in the
// direction of anchor 2 up to the pane's edge (id 13).
class PAidShapeCycleLine : public PAidShapeCycleBase {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetAnchorCount() const override { return 2; }
    int GetTypeId() const override { return AST_CYCLELINE; }

private:
    bool isReady() const;
    // Calls visit(bar, x) for every line inside the pane in order; stops when it returns true.
    void forEachLine(const std::function<bool(long long bar, int x)>& visit) const;
};

// Fibonacci time zones at b1 + 0, 1, 2, 3, 5, 8, 13, ... labelled with their offset (id 14).
class PAidShapeFabCycleLine : public PAidShapeCycleBase {
public:
    bool Draw(DeviceContext& dc) override;
    int HitTest(const TPoint& point) override;
    int GetAnchorCount() const override { return 1; }
    int GetTypeId() const override { return AST_FABCYCLELINE; }

private:
    bool isReady() const;
    // Calls visit(offset, x) for every zone strictly between the first and the last
    // visible bar; stops when it returns true.
    void forEachZone(const std::function<bool(long long offset, int x)>& visit) const;
};
