/*
 * Checks that colours survive the way between COLORREF, which keeps red in its low byte, and
 * QColor, in both directions.
 */
#include "platform/gdi/QtColor.h"

#include <gtest/gtest.h>

using namespace platform::gdi;

namespace {

TEST(QtColor, ColorRefChannelsComeOutAsRedGreenBlue)
{
    struct Case {
        COLORREF ref;
        int r, g, b;
    };
    // 0x00E2D2C9 splits from the low byte up: 0xC9 is red 201, 0xD2 green 210 and 0xE2 blue 226.
    for (const Case& c : {Case{0x00000000u, 0, 0, 0}, Case{0x000000FFu, 255, 0, 0}, Case{0x0000FF00u, 0, 255, 0},
                          Case{0x00FF0000u, 0, 0, 255}, Case{0x00E2D2C9u, 201, 210, 226},
                          // The top byte of a COLORREF carries no colour.
                          Case{0xFF123456u, 0x56, 0x34, 0x12}}) {
        const QColor q = toQColor(c.ref);
        EXPECT_EQ(q.red(), c.r) << std::hex << c.ref;
        EXPECT_EQ(q.green(), c.g) << std::hex << c.ref;
        EXPECT_EQ(q.blue(), c.b) << std::hex << c.ref;
        EXPECT_EQ(q.alpha(), 255) << std::hex << c.ref;
    }
}

TEST(QtColor, QColorComesBackAsTheSameColorRefWithoutAlpha)
{
    for (COLORREF ref : {0x00000000u, 0x00FFFFFFu, 0x00E2D2C9u, 0x00010203u})
        EXPECT_EQ(toColorRef(toQColor(ref)), ref);
    // Alpha 40 has no place in a COLORREF, so just the three channels come back.
    EXPECT_EQ(toColorRef(QColor(10, 20, 30, 40)), RGB(10, 20, 30));
}

} // namespace
