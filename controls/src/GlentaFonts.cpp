#include "GlentaCtrl/GlentaFonts.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace glenta {

QFont CellHeightFont(const QString& face, int cellHeight, QFont::Weight weight)
{
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(weight);
    // The face's cell-to-em ratio, measured at a size large enough for rounding not to
    // matter; the pixel size is the cell height scaled down by it.
    constexpr int reference = 200;
    font.setPixelSize(reference);
    const QFontMetricsF metrics(font);
    const double cell = metrics.ascent() + metrics.descent();
    const int height = std::max(1, cellHeight);
    const int pixels = cell > 0 ? static_cast<int>(std::lround(height * reference / cell)) : height;
    font.setPixelSize(std::clamp(pixels, 1, height));
    return font;
}

QFont ListFont()
{
    return CellHeightFont(QStringLiteral("Arial"), 18, QFont::Bold);
}

} // namespace glenta
