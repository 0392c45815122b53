/*
 * Chooses a text colour by luminance contrast: the preferred colour stays at a ratio of 3 or more,
 * otherwise black or white wins, whichever contrasts better.
 */
#include "GlentaCtrl/ReadableText.h"

#include <algorithm>
#include <cmath>

namespace glenta {
namespace {

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // Larger over smaller luminance makes the argument order irrelevant, from 1 for equal colours
    // to 21 for black on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableText(const QColor& background, const QColor& preferred)
{
    if (ContrastRatio(background, preferred) >= 3.0)
        return preferred;
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(background, black) >= ContrastRatio(background, white) ? black : white;
}

} // namespace glenta
