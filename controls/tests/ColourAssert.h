#pragma once

#include <gtest/gtest.h>

#include <QColor>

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
