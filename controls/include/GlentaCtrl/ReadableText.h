#pragma once

#include <QColor>

namespace glenta {

// Contrast ratio of two colours (1 for equal colours up to 21 for black on white), from
// their relative luminance as screen colours are weighed.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour for text drawn on `background`: `preferred` (the style's text colour) when it
// reads there (a contrast ratio of at least 3), else black or white, whichever reads better.
// The controls draw some cells and tiles on fixed light fills whatever the visual style;
// a dark style's near-white text would vanish on them.
QColor ReadableText(const QColor& background, const QColor& preferred);

} // namespace glenta
