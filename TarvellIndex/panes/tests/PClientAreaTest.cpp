/*
 * Checks how a chart area shares its height among stacked panes and a time strip, how moving a
 * splitter changes the shares, and which place and region a point falls in. A helper builds an
 * area 800 px wide with three panes, and the tests read back heights, rectangles and hit codes.
 * The expected heights are rounded down, so the pixels lost by rounding turn up in the strip. The
 * last test puts the questions to an area without panes.
 */
#include "PClientArea.h"
#include "PModulePath.h"
#include "platform/gdi/RecordingDC.h"

#include <wkl/common/PException.h>
#include <wkl/common/PSingletonHolder.h>

#include <gtest/gtest.h>

namespace {

// The first constructor argument of a pane is the inverse of `titles`: true there means a pane
// without a title strip.
std::unique_ptr<PClientArea> threePanes(int height, bool titles = true)
{
    auto c = std::make_unique<PClientArea>(60, 9, 1);
    for (int i = 0; i < 3; ++i)
        c->AddDrawArea(new PIdxDrawArea(!titles, false, 60, 9, 1, false));
    c->SetRect(TRect{0, 0, 800, height});
    return c;
}

int stripHeight(PClientArea& c)
{
    return c.GetTimeArea().GetRect().Height();
}

} // namespace

TEST(PClientAreaTest, LayoutTable)
{
    struct Case {
        int height;
        std::vector<int> panes;
        int strip;
    };
    // Fresh layouts from the 7/2/2 weights.
    for (const Case& c : {Case{320, {190, 54, 54}, 22}, Case{15, {9, 2, 2}, 2}, Case{20, {12, 3, 3}, 2}}) {
        // At 320 the strip first takes 20: 300 * 7 / 11 = 190 and 300 * 2 / 11 = 54, and the 2 px
        // lost by rounding make it 22. At 15 and 20 the whole height is shared (20 * 7 / 11 = 12),
        // so the strip gets just the remainder.
        auto area = threePanes(c.height);
        EXPECT_EQ(area->GetDrawAreaHeights(), c.panes) << c.height;
        EXPECT_EQ(stripHeight(*area), c.strip) << c.height;
        int top = 0;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(area->GetDrawAreas()[i]->GetRect().Top, top);
            top += c.panes[i];
        }
    }
    // A resize keeps the proportions of the pixel heights.
    auto area = threePanes(320);
    area->SetRect(TRect{0, 0, 800, 420});
    // 400 px shared as 190:54:54 give 400 * 190 / 298 = 255 and 400 * 54 / 298 = 72, which leaves
    // 21 for the strip.
    EXPECT_EQ(area->GetDrawAreaHeights(), (std::vector<int>{255, 72, 72}));
    EXPECT_EQ(stripHeight(*area), 21);
    // Adding a pane seeds the weights again.
    area->AddDrawArea(new PIdxDrawArea(false, false, 60, 9, 1, false));
    EXPECT_EQ(area->GetDrawAreaHeights(), (std::vector<int>{7 * 400 / 13, 2 * 400 / 13, 2 * 400 / 13, 2 * 400 / 13}));
}

TEST(PClientAreaTest, SplitterMovesOneBorderAndChecksItsBounds)
{
    auto area = threePanes(320);
    area->SetDrawAreaHeight(0, 200);
    // The request makes 200, 44 and 54, a sum of 298. Scaled to the 300 px above the strip these
    // become 201, 44 and 54, so a pane can end a pixel off the height asked for.
    EXPECT_EQ(area->GetDrawAreaHeights(), (std::vector<int>{201, 44, 54}));
    EXPECT_EQ(stripHeight(*area), 21);
    const auto before = area->GetDrawAreaHeights();
    struct Bad { int where, height; };
    // Pane 2 is the last and has no pane below to trade height with, the top pane may not be
    // closed, and 1000 is more than panes 1 and 2 hold together. A refused call must leave the
    // heights as they were.
    for (Bad b : {Bad{2, 10}, Bad{3, 0}, Bad{-1, 5}, Bad{0, 0}, Bad{0, -1}, Bad{1, 1000}}) {
        EXPECT_THROW(area->SetDrawAreaHeight(b.where, b.height), wkl::XAssertionFailed) << b.where << "," << b.height;
        EXPECT_EQ(area->GetDrawAreaHeights(), before);
    }
    area->SetDrawAreaHeight(1, 0); // a lower pane may be closed
    EXPECT_EQ(area->GetDrawAreaHeights()[1], 0);
}

TEST(PClientAreaTest, HitCodes)
{
    auto area = threePanes(320);
    // heights 190, 54, 54; border under pane 0 at y = 190
    struct Case {
        TPoint p;
        int place;
        int region;
    };
    // The x values fit borders at 88 and 740 (800 - 60) with 3 px on either side: 85 to 91 is the
    // left border and 92 is already plot.
    const Case cases[] = {
        {{400, 188}, 2, kRegionPlot},    // 2 px above the border
        {{400, 187}, 2, kRegionPlot},    // 3 px
        {{400, 186}, 1, kRegionPlot},    // 4 px above: inside pane 0
        {{400, 193}, 2, kRegionPlot},    // 3 px below: the border, read in pane 0
        {{400, 10}, 1, kRegionTitle},
        {{10, 100}, 1, kRegionLeftAxis},
        {{85, 100}, 1, kRegionLeftBorder},
        {{91, 100}, 1, kRegionLeftBorder},
        {{92, 100}, 1, kRegionPlot},
        {{743, 100}, 1, kRegionRightBorder},
        {{736, 100}, 1, kRegionPlot},
        {{790, 100}, 1, kRegionRightAxis},
        {{400, 310}, 7, kRegionTitle},   // the time strip
    };
    for (const Case& c : cases) {
        const std::uint64_t code = area->HitTest(c.p);
        EXPECT_EQ(code >> 56, 1u);
        EXPECT_EQ(PClientArea::HitPlace(code), c.place) << c.p.x << "," << c.p.y;
        EXPECT_EQ(PClientArea::HitRegion(code), c.region) << c.p.x << "," << c.p.y;
    }
    // The right edge is exclusive, so x = 800 is a miss. A miss is 0 as a whole, which differs
    // from the hits above by their top byte of 1.
    EXPECT_EQ(area->HitTest({800, 10}), 0u);
    EXPECT_EQ(area->HitTest({-1, 10}), 0u);
    // Title row region also without a title strip.
    auto plain = threePanes(320, false);
    EXPECT_EQ(PClientArea::HitRegion(plain->HitTest({400, 10})), kRegionTitle);
}

TEST(PClientAreaTest, EmptyChartAnswersSafely)
{
    PClientArea area(60, 9, 1);
    EXPECT_EQ(area.HitTest({1, 1}), 0u);
    EXPECT_EQ(area.GetSelectedBarTime(), PTDateTime{});
    TPoint p;
    EXPECT_FALSE(area.GetBarPoint(p));
    EXPECT_EQ(area.GetDataCount(), 0);
    platform::gdi::RecordingDC dc;
    area.SetRect(TRect{0, 0, 300, 200});
    area.Paint(dc, true); // no panes: frame and strip only
    EXPECT_FALSE(dc.DrawCalls().empty());
    EXPECT_THROW(area.AddDrawArea(static_cast<PIdxDrawArea*>(nullptr)), wkl::XAssertionFailed);
}
