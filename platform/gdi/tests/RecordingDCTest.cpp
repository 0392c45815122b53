/*
 * Checks that a recorded LineTo carries the pen, raster mode, clip and position in force when it
 * was made. The line to (5, 6) keeps position (1, 1), the point set by the MoveTo before it.
 */
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

using namespace platform::gdi;

TEST(RecordingDC, RecordsCallsWithStateInForce)
{
    RecordingDC dc;
    dc.SelectPen({PS_DOT, 1, RGB(1, 2, 3)});
    dc.SetROP2(R2_XORPEN);
    dc.SelectClipRgn(TRect{1, 2, 3, 4});
    dc.MoveTo(1, 1);
    dc.LineTo(5, 6);
    dc.TextOut(3, 4, "ab");
    auto draws = dc.DrawCalls();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].op, "LineTo");
    EXPECT_EQ(draws[1].args, (std::vector<int>{5, 6}));
    EXPECT_EQ(draws[1].position, (TPoint{1, 1}));
    EXPECT_EQ(draws[1].pen.style, PS_DOT);
    EXPECT_EQ(draws[1].rop2, R2_XORPEN);
    EXPECT_EQ(draws[1].clip, (TRect{1, 2, 3, 4}));
    EXPECT_EQ(draws[2].text, "ab");
    EXPECT_EQ(dc.GetTextExtent("ab").cx, 14);
}
