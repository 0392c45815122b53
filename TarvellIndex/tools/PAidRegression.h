#pragma once

#include "PTPoint.h"

#include <functional>
#include <optional>

// The least-squares line of the closes over the positions i1..i2 and the positions of
// the highest high and the lowest low of that range (the first of equal extremes).
// Positions are centred on i1 and the sums are kept in double, so long ranges at high
// positions neither overflow nor lose the slope.
struct RegressionFit {
    double slope = 0.0;
    double intercept = 0.0; // value at position 0
    double first = 0.0;     // value at i1
    double last = 0.0;      // value at i2
    int highPos = 0;
    int lowPos = 0;
    double high = 0.0;
    double low = 0.0;
};

struct RegressionBar {
    double close = 0.0;
    double high = 0.0;
    double low = 0.0;
};

// Empty unless i1 < i2.
std::optional<RegressionFit> FitRegression(int i1, int i2, const std::function<RegressionBar(int)>& bar);

// Cuts a line at the pane's top (y = T) and bottom (y = B - 1), moving x along the line.
void ClipVertically(TPoint& a, TPoint& b, const TRect& pane);

// Where the line from a through b, continued to the right, leaves the pane: the right
// edge, or the top or bottom edge when it reaches them first.
TPoint ExtendToRightEdge(const TPoint& a, const TPoint& b, const TRect& pane);
