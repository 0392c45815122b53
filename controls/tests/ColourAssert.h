#pragma once

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cstdlib>

// Compares a painted pixel with the colour expected there, each channel within `tolerance`
// (gradients and blending round a step or two).
inline ::testing::AssertionResult colourNear(QColor actual, QColor expected, int tolerance)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name().toStdString() << " expected " << expected.name().toStdString();
}

#include "GlentaCtrl/ReadableText.h"

#include <QImage>
#include <QRect>

// The strongest contrast of any pixel in `area` against `background`: the core of text
// drawn there in a readable colour reaches a ratio of 3 or more.
inline double strongestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    double best = 1.0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, glenta::ContrastRatio(image.pixelColor(x, y), background));
    return best;
}
