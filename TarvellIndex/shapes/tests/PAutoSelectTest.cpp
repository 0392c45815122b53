/*
 * Checks that the scoped guards select their object or mode on construction and put the former
 * state back on destruction, and that drawing routines leave the context as they found it. State
 * tests use a RecordingDC, whose recorded calls carry the pen, mode and clip in force at the time.
 * Pixel tests paint into a QImage through a QtDC and compare the picture itself.
 */
#include "PAutoSelect.h"
#include "PShapeDraw.h"
#include "platform/gdi/QtDC.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform::gdi;

// The body runs once normally and once with an exception, so the same expectations cover both ways
// out of the scope. They stand after the try block, when the guards have been destroyed.
TEST(PAutoSelect, GuardsRestoreStateAlsoWhenTheBodyThrows)
{
    RecordingDC dc;
    dc.SelectPen({PS_SOLID, 1, 0x123456});
    dc.SetROP2(R2_COPYPEN);
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(0x0000FF);
    dc.SelectClipRgn(TRect{0, 0, 50, 50});
    for (bool fail : {false, true}) {
        try {
            PAutoSelectPen pen(&dc, PS_DOT, 1, 0xFF);
            PAutoSelectBrush brush(&dc, 0xFF00);
            PAutoSetROP2 rop(&dc, R2_XORPEN);
            PAutoSetBkMode bk(&dc, TRANSPARENT);
            PAutoSetTextColor tc(&dc, 0xFFFFFF);
            PAutoSelectClipRgn clip(&dc, TRect{10, 10, 20, 20});
            // The line is drawn only to get a recorded call that shows the guards' settings in
            // force.
            dc.LineTo(1, 1);
            const auto& last = dc.Calls().back();
            EXPECT_EQ(last.pen.style, PS_DOT);
            EXPECT_EQ(last.rop2, R2_XORPEN);
            // The guard clips one pixel inside the rectangle it is given on each side: 10..20
            // becomes 11..19.
            EXPECT_EQ(last.clip, (TRect{11, 11, 19, 19}));
            if (fail)
                throw std::runtime_error("draw failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(dc.GetPen().color, 0x123456u);
        // No brush was selected beforehand, so white is the context's initial brush.
        EXPECT_EQ(dc.GetBrush().color, 0xFFFFFFu);
        EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
        EXPECT_EQ(dc.GetBkMode(), OPAQUE);
        EXPECT_EQ(dc.GetTextColor(), 0x0000FFu);
        TRect clip;
        EXPECT_EQ(dc.GetClipRgn(clip), CLIP_COPIED);
        EXPECT_EQ(clip, (TRect{0, 0, 50, 50}));
    }
}

TEST(PAutoSelect, NoClipBeforeMeansNoClipAfterAndErrorsSelectNothing)
{
    RecordingDC dc;
    {
        PAutoSelectClipRgn clip(&dc, TRect{0, 0, 10, 10});
    }
    TRect r;
    EXPECT_EQ(dc.GetClipRgn(r), CLIP_NONE);
    // When the old clip can't be read it could not be put back, so the guard is expected to select
    // none at all. Clear drops the calls recorded so far, leaving only this guard's to be counted.
    dc.SetClipQueryFails(true);
    dc.Clear();
    {
        PAutoSelectClipRgn clip(&dc, TRect{0, 0, 10, 10});
        EXPECT_TRUE(dc.CallsNamed("SelectClipRgn").empty());
    }
}

TEST(PAutoSelect, NullContextOrObjectAndDoubleSelection)
{
    // These two live to the end of the test, so their destructors must cope with the null context
    // as well.
    PAutoSelectPen pen(nullptr, PS_SOLID, 1, 0);
    PAutoSetROP2 rop(nullptr, R2_XORPEN);
    RecordingDC dc;
    {
        // Constructed without an object, the guard still has its one selection free: the first
        // Select uses it and the second throws.
        PAutoSelectObjectBase none(&dc, std::nullopt);
        EXPECT_NO_THROW(none.Select(&dc, GdiObject(Pen{})));
        try {
            none.Select(&dc, GdiObject(Pen{}));
            ADD_FAILURE();
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "PAutoSelectObject error: multiple initialization!");
        }
    }
    // A text colour whose set call failed is not restored.
    class FailingText : public RecordingDC {
    public:
        // Applies the colour but reports failure, and counts how often it is called.
        COLORREF SetTextColor(COLORREF c) override
        {
            ++calls;
            RecordingDC::SetTextColor(c);
            return CLR_INVALID;
        }
        int calls = 0;
    } failing;
    {
        PAutoSetTextColor tc(&failing, 0xFF);
    }
    // The single call is the guard's constructor; a restore in the destructor would make it two.
    EXPECT_EQ(failing.calls, 1);
}

TEST(PAutoSelect, XorMarkTwiceRestoresPixelsAndModes)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(0xFF336699);
    QtDC dc(img);
    // Puts an edge at x = 20 through the middle of the mark, so the XOR is tried on two different
    // backgrounds.
    dc.FillSolidRect({0, 0, 20, 40}, 0x00FF00);
    const QImage before = img.copy();
    DrawXorMark(dc, {20, 20});
    EXPECT_NE(img, before);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    DrawXorMark(dc, {20, 20});
    EXPECT_EQ(img, before);
}

TEST(PAutoSelect, PlotDrawnAfterTitleClipShows)
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(0xFFFFFFFF);
    QtDC dc(img);
    {
        // the title row of a pane is drawn under its own clip
        PAutoSelectClipRgn clip(&dc, TRect{0, 0, 100, 20});
        DrawLine(dc, {0, 10}, {100, 10}, 0xFF, 1);
        DrawLine(dc, {0, 50}, {100, 50}, 0xFF, 1); // outside the title: clipped
    }
    // A COLORREF holds red in its low byte and a QImage pixel holds it in the high one, so 0xFF is
    // read back as 0xFF0000.
    EXPECT_EQ(img.pixel(50, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(50, 50) & 0xFFFFFF, 0xFFFFFFu);
    DrawLine(dc, {0, 60}, {100, 60}, 0xFF, 1); // the plot below
    EXPECT_EQ(img.pixel(50, 60) & 0xFFFFFF, 0xFF0000u);
}
