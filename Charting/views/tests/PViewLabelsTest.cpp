/*
 * Checks the label texts, the zoom arithmetic and the crosshair's strips by direct calls, with no
 * chart or window built. The text and zoom checks compare results with fixed values. The crosshair
 * test is a sequence instead: one PCrossLine remembers what it drew last, so its steps depend on
 * their order.
 */
#include "PCrossLine.h"
#include "PViewLabels.h"
#include "PZoomTable.h"

#include <gtest/gtest.h>

TEST(ViewLabels, Texts)
{
    // The number in brackets is the weekday counted from Sunday as 0: 16 February 2011 was a
    // Wednesday, hence 3.
    EXPECT_EQ(viewlabels::TimeText(9, PTDateTime::Make(2011, 2, 16)), "2011-2-16(3)");
    EXPECT_EQ(viewlabels::TimeText(13, PTDateTime::Make(2011, 2, 20)), "2011-2-20(0)");
    EXPECT_EQ(viewlabels::TimeText(2, PTDateTime::Make(2011, 2, 16, 9, 5)), "2/16 9:05");
    EXPECT_EQ(viewlabels::TimeText(8, PTDateTime::Make(2011, 12, 1, 14, 30)), "12/1 14:30");
    EXPECT_EQ(viewlabels::RelativeText(1.0015, 1.0), "+0.150%");
    EXPECT_EQ(viewlabels::RelativeText(1.0, 1.0), "+0.000%");
    EXPECT_EQ(viewlabels::ValueText(1.352104, 5), "1.35210");
    EXPECT_EQ(viewlabels::ValueText(1.352104, 2), "1.35");
    // Only the count goes into a translated pattern.
    auto tr = [](const std::string& s) { return s == "%d day" ? std::string("%d日线 %s") : s; };
    EXPECT_EQ(viewlabels::CycleText(14, 3, tr), "3日线 %s");
    EXPECT_EQ(viewlabels::CycleText(4, 7, nullptr), "7 min");
    EXPECT_EQ(viewlabels::CycleText(1, 2, nullptr), "");
}

TEST(ViewLabels, ZoomTablePitches)
{
    // The pitch (width + gap) grows with every step, so zooming in always shows fewer bars.
    for (int s = 1; s <= zoom::kLastStep; ++s)
        EXPECT_GT(zoom::kSteps[s].width + zoom::kSteps[s].gap, zoom::kSteps[s - 1].width + zoom::kSteps[s - 1].gap) << s;
    // The width is divided by the pitch: 600 / (5 + 1) is 100. A pitch of 28 does not fit into 20,
    // yet one bar is still reported.
    EXPECT_EQ(zoom::VisibleBars(5, 1, 600), 100);
    EXPECT_EQ(zoom::VisibleBars(25, 3, 20), 1);
    EXPECT_EQ(zoom::VisibleBars(0.5f, 0, 1000), 2000);
}

TEST(CrossLine, StripsOfEachType)
{
    PCrossLine line;
    const QRect clip(88, 0, 800, 600);
    EXPECT_EQ(line.Draw(QPoint(100, 50), clip), QRegion(QRect(88, 50, 800, 1)) + QRect(100, 0, 1, 600));
    // Moving: the old strips and the new ones.
    const QRegion moved = line.Draw(QPoint(200, 70), clip);
    EXPECT_TRUE(moved.contains(QRect(100, 0, 1, 600)));
    EXPECT_TRUE(moved.contains(QRect(88, 70, 800, 1)));
    line.type = 2;
    EXPECT_EQ(line.Strips(QPoint(200, 70), clip), QRegion(QRect(200, 0, 1, 600)));
    line.type = 3;
    EXPECT_TRUE(line.Strips(QPoint(200, 70), clip).isEmpty());
    line.type = 0;
    EXPECT_TRUE(line.Strips(QPoint(10, 70), clip).isEmpty()); // outside the plot
    // Strips leaves the remembered state alone, so Erase still has the strips of the last Draw to
    // give back.
    EXPECT_FALSE(line.Erase().isEmpty());
    EXPECT_FALSE(line.Drawn());
}
