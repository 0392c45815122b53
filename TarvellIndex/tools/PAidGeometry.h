#pragma once

#include "PTPoint.h"

#include <cmath>

// Arithmetic shared by the drawing tools: figures are computed in extended precision
// and truncated toward zero onto the screen, saturating far-off results so that an
// anchor well outside the pane still gives a finite end point.
namespace aid {

using Real = long double;

inline int Trunc(Real v) { return PTruncSat(v); }

inline Real R(int v) { return static_cast<Real>(v); }

} // namespace aid
