/*
 * Draws through QtDC into small in-memory images and checks the pixels that result. Thin lines and
 * polylines are compared with referenceLine, a slow but exact walk over the line's definition, and
 * texts with what QPainter draws for the same font. The other tests read single pixels or work out
 * the expected colour from the coordinates. In the comparing tests both pictures must start from
 * the same background and use the same clip, or they differ for reasons that have nothing to do
 * with the drawing.
 */
#include "platform/gdi/QtDC.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using namespace platform::gdi;

namespace {

// The surface most tests start from. White matters to them: a pixel still equal to 0xFFFFFF counts
// as untouched.
QImage whiteImage(int w = 20, int h = 20)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFFFFFFFF);
    return img;
}

// Drops the top byte, so that expected values can be written as plain 0xRRGGBB, the reverse byte
// order of a COLORREF.
unsigned px(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFFu;
}

// The pixels of a thin line by its definition, one step of the dominant axis at a time:
// step i (0 <= i < steps) sits at the nearest whole pixel of the exact line, halves
// rounded toward the end point; the end pixel is left out; dotted pens draw steps with
// i mod 6 < 3 and the others in the background colour when the background is opaque.
// Only the steps whose dominant coordinate lies on the image are walked.
void referenceLine(QImage& img, const TRect& clip, int x0, int y0, int x1, int y1, unsigned fg, unsigned bg, bool dotted,
                   bool opaqueGaps, int rop)
{
    // Widened before subtracting, because the difference of two ints can need 33 bits: from
    // INT32_MIN to INT32_MAX it is 4294967295.
    const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
    // An exact diagonal counts as x-major. Both axes then have the same number of steps, so either
    // choice gives the same pixels.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long steps = xMajor ? std::llabs(dx) : std::llabs(dy);
    // A line without length sets no pixel, since its only point is the end point. Returning here
    // also keeps the division by steps below from dividing by zero.
    if (steps == 0)
        return;
    const long long start = xMajor ? x0 : y0;
    const long long dir = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const long long delta = xMajor ? dy : dx;
    const int extent = xMajor ? img.width() : img.height();
    for (int major = 0; major < extent; ++major) {
        // Turns an image coordinate back into a step number. dir is 1 or -1, so multiplying undoes
        // the direction: a line starting at 10 and running down reaches coordinate 7 at step 3.
        const long long i = (major - start) * dir;
        if (i < 0 || i >= steps)
            continue;
        // i * delta / steps rounded half away from zero, exactly
        __extension__ typedef __int128 Wide;
        // i and delta can each come near 2^32, so twice their product needs more than 64 bits.
        // Adding or subtracting steps before the truncating division by 2 * steps does the
        // rounding: for delta 2 over 4 steps, step 1 gives (4 + 4) / 8 = 1, and for delta -2 it
        // gives (-4 - 4) / 8 = -1.
        const Wide twice = static_cast<Wide>(2) * i * delta;
        const long long offset = static_cast<long long>((twice + (twice >= 0 ? steps : -steps)) / (2 * static_cast<Wide>(steps)));
        const long long minor = (xMajor ? y0 : x0) + offset;
        const long long x = xMajor ? major : minor, y = xMajor ? minor : major;
        // Right and Bottom are exclusive. The clip is also what keeps the scanLine access below in
        // range for the minor axis, so callers must pass one that lies within the image.
        if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom)
            continue;
        // The dash phase hangs on the step number from the line's own start, not on the clip: a
        // line entering the clip at step 4 begins there with a gap.
        const bool on = !dotted || i % 6 < 3;
        if (!on && !opaqueGaps)
            continue;
        const unsigned rgb = 0xFF000000u | (on ? fg : bg);
        QRgb& pixel = reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)))[x];
        // XOR works on the colour bits alone and the top byte is set back to 0xFF; otherwise 0xFF
        // ^ 0xFF would clear it.
        pixel = rop == R2_XORPEN ? (((pixel ^ rgb) & 0xFFFFFFu) | 0xFF000000u) : rgb;
    }
}

} // namespace

TEST(QtDC, ThinLinesMatchTheirDefinitionPixelForPixel)
{
    // Random lines of every slope, on and off the surface, with and without a clip,
    // solid and dotted, copied and XORed over a patterned background, against the
    // step-by-step definition.
    struct Style { int penStyle; int bkMode; int rop; };
    const Style styles[] = {{PS_SOLID, OPAQUE, R2_COPYPEN},
                            {PS_DOT, TRANSPARENT, R2_COPYPEN},
                            {PS_DOT, OPAQUE, R2_COPYPEN},
                            {PS_SOLID, OPAQUE, R2_XORPEN},
                            {PS_DOT, OPAQUE, R2_XORPEN}};
    const std::optional<TRect> clips[] = {std::nullopt, TRect{7, 5, 53, 31}, TRect{-10, 20, 30, 200}};
    // The fixed seed lets a failing line number lead to the same line when the test is run again
    // with the same standard library.
    std::mt19937 rng(20261217);
    auto coord = [&](int kind) {
        switch (kind) {
        case 0: return std::uniform_int_distribution<int>(-5, 65)(rng);          // near the surface
        case 1: return std::uniform_int_distribution<int>(-3000, 3000)(rng);      // well beyond it
        default: return std::uniform_int_distribution<int>(INT32_MIN, INT32_MAX)(rng); // anywhere
        }
    };
    for (int n = 0; n < 600; ++n) {
        // The style changes with each line and the clip after every five, so 15 lines in a row go
        // through all pairs of style and clip.
        const Style st = styles[n % std::size(styles)];
        const std::optional<TRect> clip = clips[(n / 5) % std::size(clips)];
        // Of seven lines, four stay near the surface, two reach well beyond it and one may lie
        // anywhere. As 7 and 15 share no factor, 105 lines bring each style and clip together with
        // each of the three kinds.
        const int kind = n % 7 < 4 ? 0 : (n % 7 < 6 ? 1 : 2);
        // Separate declarators are evaluated from left to right, which fixes the order in which
        // the generator is used. As arguments of one call the order would be open.
        const int x0 = coord(kind), y0 = coord(kind), x1 = coord(kind), y1 = coord(kind);
        QImage got(60, 40, QImage::Format_RGB32);
        // A varied background makes the result of an XOR depend on the pixel below it and shows up
        // lines that land one pixel off.
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                got.setPixel(x, y, 0xFF000000u | static_cast<unsigned>((x * 37 + y * 101) * 2654435761u >> 8));
        // Copied before anything is drawn, so that the expected picture has the same background
        // under its line.
        QImage want = got.copy();
        {
            QtDC dc(got);
            dc.SelectClipRgn(clip);
            dc.SetROP2(st.rop);
            dc.SetBkMode(st.bkMode);
            dc.SetBkColor(RGB(200, 10, 90));
            dc.SelectPen({st.penStyle, 1, RGB(20, 160, 240)});
            dc.MoveTo(x0, y0);
            dc.LineTo(x1, y1);
        }
        // Cuts the clip down to the surface, as referenceLine needs it: {-10, 20, 30, 200} becomes
        // {0, 20, 30, 40}.
        const TRect bounds = clip ? TRect{std::max(0, clip->Left), std::max(0, clip->Top), std::min(60, clip->Right),
                                          std::min(40, clip->Bottom)}
                                  : TRect{0, 0, 60, 40};
        // The masks take off the top byte of the converted colours; referenceLine puts its own
        // 0xFF there.
        referenceLine(want, bounds, x0, y0, x1, y1, QtDC::ToRgb(RGB(20, 160, 240)) & 0xFFFFFFu,
                          QtDC::ToRgb(RGB(200, 10, 90)) & 0xFFFFFFu, st.penStyle == PS_DOT, st.bkMode == OPAQUE, st.rop);
        ASSERT_EQ(got, want) << "line " << n << ": (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    }
}

TEST(QtDC, ThinLinesOfEverySlopeAndClipEdgeKeepTheirPixels)
{
    // A table of slopes in all eight directions (flat, shallow, whole-number and
    // fractional run lengths, diagonal, steep, upright), each drawn solid, dotted and
    // XORed, through clips cut at every side and at the line's own ends: the run walk
    // must give each pixel set of the step-by-step definition.
    struct Slope { int dx, dy; };
    // 14 slopes in 4 directions, with 4 styles, 9 clips and 2 starting points, make 4032 drawings,
    // each compared as a whole image.
    const Slope slopes[] = {{37, 0}, {37, 1}, {37, 5}, {36, 12}, {35, 13}, {30, 29}, {30, 30},
                            {29, 30}, {12, 36}, {5, 37}, {1, 37}, {0, 37}, {3, 2}, {2, 1}};
    struct Style { int penStyle; int bkMode; int rop; };
    const Style styles[] = {{PS_SOLID, OPAQUE, R2_COPYPEN}, {PS_DOT, TRANSPARENT, R2_COPYPEN},
                            {PS_DOT, OPAQUE, R2_XORPEN}, {PS_SOLID, OPAQUE, R2_NOTXORPEN}};
    // {40, 40, 41, 41} lets through a single pixel, the start of the lines that begin in the
    // middle. {50, 50, 40, 40} is inside out and contains no pixel, so nothing may be drawn.
    const std::optional<TRect> clips[] = {std::nullopt,          TRect{0, 0, 80, 80},   TRect{40, 0, 80, 80},
                                          TRect{0, 0, 41, 80},   TRect{0, 40, 80, 80},  TRect{0, 0, 80, 41},
                                          TRect{33, 35, 47, 44}, TRect{40, 40, 41, 41}, TRect{50, 50, 40, 40}};
    const int signs[][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const Slope& sl : slopes)
        for (const auto& sign : signs)
            for (const Style& st : styles)
                for (const auto& clip : clips) {
                    // From the middle of the surface, and from off it so the clip cuts the start.
                    for (int shift : {0, 25}) {
                        // With shift 25 the line starts at 15 or 65 on each axis, outside several
                        // of the clips. Slope {37, 5} from (15, 15) enters the clip that begins at
                        // x = 40 at step 25, where the offset is (250 + 37) / 74 = 3, so its first
                        // visible pixel must be (40, 18).
                        const int x0 = 40 - sign[0] * shift, y0 = 40 - sign[1] * shift;
                        const int x1 = x0 + sign[0] * sl.dx, y1 = y0 + sign[1] * sl.dy;
                        QImage got(80, 80, QImage::Format_RGB32);
                        for (int y = 0; y < 80; ++y)
                            for (int x = 0; x < 80; ++x)
                                got.setPixel(x, y, 0xFF000000u | static_cast<unsigned>((x * 7 + y * 13) * 40503u));
                        QImage want = got.copy();
                        {
                            QtDC dc(got);
                            dc.SelectClipRgn(clip);
                            dc.SetROP2(st.rop);
                            dc.SetBkMode(st.bkMode);
                            dc.SetBkColor(RGB(1, 2, 3));
                            dc.SelectPen({st.penStyle, 1, RGB(250, 128, 6)});
                            dc.MoveTo(x0, y0);
                            dc.LineTo(x1, y1);
                        }
                        TRect bounds{0, 0, 80, 80};
                        if (clip)
                            bounds = {std::max(0, clip->Left), std::max(0, clip->Top), std::min(80, clip->Right),
                                      std::min(80, clip->Bottom)};
                        // referenceLine knows just copying and XOR, so this mode is put to it as
                        // an XOR with inverted colours. The table pairs it with a solid pen only,
                        // hence dotted is false and the background colour has no effect.
                        if (st.rop == R2_NOTXORPEN) {
                            // Not-XOR is XOR with the complement.
                            referenceLine(want, bounds, x0, y0, x1, y1, ~QtDC::ToRgb(RGB(250, 128, 6)) & 0xFFFFFFu,
                                          ~QtDC::ToRgb(RGB(1, 2, 3)) & 0xFFFFFFu, false, true, R2_XORPEN);
                        } else {
                            referenceLine(want, bounds, x0, y0, x1, y1, QtDC::ToRgb(RGB(250, 128, 6)) & 0xFFFFFFu,
                                          QtDC::ToRgb(RGB(1, 2, 3)) & 0xFFFFFFu, st.penStyle == PS_DOT,
                                          st.bkMode == OPAQUE, st.rop);
                        }
                        ASSERT_EQ(got, want) << "(" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ") style "
                                             << st.penStyle << " rop " << st.rop << " clip "
                                             << (clip ? clip->Left : -1) << "," << (clip ? clip->Top : -1) << ","
                                             << (clip ? clip->Right : -1) << "," << (clip ? clip->Bottom : -1);
                    }
                }
}

TEST(QtDC, PolylinesDrawEachPieceByTheLineDefinition)
{
    // Random polylines of short and long pieces (curves are mostly pieces of a few
    // pixels), inside the clip and crossing it, in every raster mode and pen style: each
    // piece sets the pixels of the line definition in turn (so pieces crossing each other
    // XOR twice), no position moves, and pen widths 0 and 1 draw alike.
    struct Style { int penStyle; int width; int rop; };
    // R2_BLACK must paint black whatever the pen's colour, and R2_NOP must leave the picture as it
    // was. Both are covered by the choice of fg and the test on st.rop further down.
    const Style styles[] = {{PS_SOLID, 1, R2_COPYPEN}, {PS_SOLID, 0, R2_XORPEN}, {PS_SOLID, 1, R2_NOTXORPEN},
                            {PS_SOLID, 1, R2_BLACK},   {PS_SOLID, 1, R2_NOP},   {PS_DOT, 1, R2_COPYPEN}};
    const std::optional<TRect> clips[] = {std::nullopt, TRect{6, 4, 52, 35}};
    std::mt19937 rng(1712);
    for (int n = 0; n < 240; ++n) {
        const Style st = styles[n % std::size(styles)];
        const std::optional<TRect> clip = clips[(n / 6) % 2];
        const int spread = n % 3 == 0 ? 90 : 50; // a third reach off the surface
        const int maxStep = n % 2 == 0 ? 3 : 25;
        // The first point lies inside the clip {6, 4, 52, 35}, so every polyline starts where it
        // can be seen.
        std::vector<TPoint> points{{std::uniform_int_distribution<int>(8, 50)(rng),
                                    std::uniform_int_distribution<int>(6, 33)(rng)}};
        const int count = std::uniform_int_distribution<int>(2, 40)(rng);
        while (static_cast<int>(points.size()) < count) {
            const TPoint last = points.back();
            const int x = last.x + std::uniform_int_distribution<int>(-maxStep, maxStep)(rng);
            const int y = last.y + std::uniform_int_distribution<int>(-maxStep, maxStep)(rng);
            // Keeps the walk from drifting away: spread 90 allows x from -60 to 120 and y from -70
            // to 110, spread 50 allows x from -20 to 80 and y from -30 to 70. Clamping or a zero
            // step can repeat a point, which makes a piece without length that draws nothing.
            points.push_back({std::clamp(x, 30 - spread, 30 + spread), std::clamp(y, 20 - spread, 20 + spread)});
        }
        QImage got(60, 40, QImage::Format_RGB32);
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                got.setPixel(x, y, 0xFF000000u | static_cast<unsigned>((x * 29 + y * 71) * 2654435761u >> 8));
        QImage want = got.copy();
        {
            QtDC dc(got);
            dc.SelectClipRgn(clip);
            dc.SetROP2(st.rop);
            dc.SetBkMode(TRANSPARENT);
            dc.SelectPen({st.penStyle, st.width, RGB(90, 200, 17)});
            dc.MoveTo(3, 4);
            dc.Polyline(points);
            // Polyline takes its start from the list, so the position set by MoveTo must be
            // neither used nor changed.
            EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{3, 4}));
        }
        // The one clip in the table lies wholly within the 60 by 40 surface, so it needs no
        // cutting down before it goes to referenceLine.
        const TRect bounds = clip ? *clip : TRect{0, 0, 60, 40};
        if (st.rop != R2_NOP) {
            const unsigned fg = st.rop == R2_BLACK ? 0u : QtDC::ToRgb(RGB(90, 200, 17)) & 0xFFFFFFu;
            // Each piece leaves out its end pixel and the next one starts on it, so a joint is
            // drawn once and does not cancel itself under XOR. The last point gets no pixel of its
            // own. The dash pattern starts anew with each piece, because each call counts its
            // steps from 0.
            for (size_t i = 1; i < points.size(); ++i) {
                const TPoint a = points[i - 1], b = points[i];
                if (st.rop == R2_NOTXORPEN)
                    referenceLine(want, bounds, a.x, a.y, b.x, b.y, ~fg & 0xFFFFFFu, 0, false, false, R2_XORPEN);
                else
                    referenceLine(want, bounds, a.x, a.y, b.x, b.y, fg, 0, st.penStyle == PS_DOT, false, st.rop);
            }
        }
        ASSERT_EQ(got, want) << "polyline " << n << " of " << points.size() << " points, rop " << st.rop;
    }
}

TEST(QtDC, ColorrefIsBlueGreenRed)
{
    QImage img = whiteImage();
    QtDC dc(img);
    // In a COLORREF the low byte is red, so 0x0000FF must read back from the image as 0xFF0000.
    dc.FillSolidRect({0, 0, 5, 5}, 0x0000FF);
    EXPECT_EQ(px(img, 2, 2), 0xFF0000u); // red
    dc.SetPixel(10, 10, RGB(0, 0, 255));
    EXPECT_EQ(px(img, 10, 10), 0x0000FFu); // blue
}

TEST(QtDC, RectangleCoversLeftToRightMinusOne)
{
    QImage img = whiteImage();
    QtDC dc(img);
    dc.SelectPen({PS_SOLID, 1, 0});
    dc.SelectBrush(Brush::Solid(RGB(0, 255, 0)));
    dc.Rectangle(2, 2, 8, 8);
    for (int x = 0; x < 12; ++x) {
        // Right is 8, so the last covered column is 7. Row 2 runs along the top outline and row 5
        // through the fill, and both must have the same extent.
        const bool inside = x >= 2 && x <= 7;
        EXPECT_EQ(px(img, x, 2) != 0xFFFFFFu, inside) << "x=" << x;
        EXPECT_EQ(px(img, x, 5) != 0xFFFFFFu, inside) << "x=" << x;
    }
    EXPECT_EQ(px(img, 2, 5), 0u);       // outline
    EXPECT_EQ(px(img, 7, 5), 0u);       // outline at Right - 1
    EXPECT_EQ(px(img, 5, 5), 0x00FF00u); // fill
    EXPECT_EQ(px(img, 5, 8), 0xFFFFFFu); // bottom edge exclusive
}

TEST(QtDC, LineToLeavesOutItsEndPixel)
{
    struct Case { int x0, y0, x1, y1; };
    // A flat, an upright and a slanted line, and one that runs up and to the left, where leaving
    // out the wrong end would show.
    for (Case c : {Case{1, 1, 10, 1}, Case{1, 1, 1, 10}, Case{1, 1, 9, 6}, Case{12, 12, 2, 3}}) {
        QImage img = whiteImage();
        QtDC dc(img);
        dc.MoveTo(c.x0, c.y0);
        dc.LineTo(c.x1, c.y1);
        // No pen is selected here, so the check counts on a new QtDC drawing in black.
        EXPECT_EQ(px(img, c.x0, c.y0), 0u);
        EXPECT_EQ(px(img, c.x1, c.y1), 0xFFFFFFu);
        EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{c.x1, c.y1}));
    }
}

TEST(QtDC, XorMarkDrawnTwiceLeavesImageUnchanged)
{
    QImage img = whiteImage(40, 40);
    QtDC dc(img);
    // The marks have to cross something other than white, or a restore that just painted white
    // would go unnoticed.
    dc.FillSolidRect({5, 5, 30, 12}, RGB(10, 120, 200));
    dc.MoveTo(0, 20);
    dc.LineTo(40, 21);
    const QImage before = img.copy();
    dc.SetROP2(R2_XORPEN);
    // XOR with white inverts a colour, and inverting it twice gives it back.
    dc.SelectPen({PS_SOLID, 1, 0xFFFFFF});
    dc.SelectBrush(Brush::Null());
    // Shapes within a pass overlap, such as the diagonal and the rectangle. That does no harm,
    // since XOR does not depend on order and the second pass repeats every shape of the first.
    for (int pass = 0; pass < 2; ++pass) {
        dc.Rectangle(7, 7, 14, 14);
        dc.MoveTo(0, 0);
        dc.LineTo(39, 39);
        dc.SelectPen({PS_SOLID, 3, 0xFFFFFF});
        dc.MoveTo(0, 30);
        dc.LineTo(39, 30);
        // Goes back to the thin pen before the next pass. Without this the second rectangle and
        // diagonal would be drawn 3 wide and could not cancel the first ones.
        dc.SelectPen({PS_SOLID, 1, 0xFFFFFF});
        // Makes sure the first pass left a mark; a QtDC that drew nothing would otherwise meet the
        // final check as well.
        if (pass == 0) {
            EXPECT_NE(img, before);
        }
    }
    EXPECT_EQ(img, before);
}

TEST(QtDC, RectanglesOfEveryPenWidthCoverTheirAreaOnce)
{
    // Pen widths 1 to 4 on rectangles from one pixel to wider than both pens, with and
    // without a brush and a pen, through clips that cut them on each side: in copy mode
    // the outline band of the pen's width takes the pen, the inside the brush, nothing
    // else changes; in XOR mode a second drawing gives the picture back.
    struct Box { int left, top, right, bottom; };
    // Among them are a single pixel, boxes one pixel high or wide, and {20, 22, 8, 9}, whose
    // corners are given in reverse.
    const Box boxes[] = {{5, 5, 6, 6},   {5, 5, 12, 6}, {5, 5, 8, 8}, {4, 6, 20, 13},
                         {3, 3, 25, 25}, {20, 22, 8, 9}, {9, 2, 12, 27}, {9, 2, 10, 27}};
    const std::optional<TRect> clips[] = {std::nullopt, TRect{7, 0, 30, 10}, TRect{0, 4, 11, 30}};
    for (int width = 1; width <= 4; ++width)
        for (const Box& b : boxes)
            for (const auto& clip : clips)
                for (bool brush : {true, false})
                    for (int penStyle : {PS_SOLID, PS_NULL}) {
                        QImage got = whiteImage(30, 30);
                        QtDC dc(got);
                        dc.SelectClipRgn(clip);
                        dc.SelectPen({penStyle, width, RGB(200, 0, 0)});
                        dc.SelectBrush(brush ? Brush::Solid(RGB(0, 0, 200)) : Brush::Null());
                        dc.Rectangle(b.left, b.top, b.right, b.bottom);
                        // Puts reversed corners in order, so that {20, 22, 8, 9} is expected to
                        // cover the same pixels as {8, 9, 20, 22}.
                        const int l = std::min(b.left, b.right), r = std::max(b.left, b.right);
                        const int t = std::min(b.top, b.bottom), bt = std::max(b.top, b.bottom);
                        for (int y = 0; y < 30; ++y)
                            for (int x = 0; x < 30; ++x) {
                                unsigned want = 0xFFFFFFu;
                                const bool visible = !clip || clip->Contains({x, y});
                                if (penStyle == PS_NULL) {
                                    // Without a pen the last column and row drop out as well, so
                                    // the one-pixel box {5, 5, 6, 6} paints nothing at all.
                                    if (brush && x >= l && x < r - 1 && y >= t && y < bt - 1)
                                        want = 0x0000C8u;
                                } else if (x >= l && x < r && y >= t && y < bt) {
                                    // The bands of opposite sides may meet or overlap, and then no
                                    // inside is left. For {5, 5, 8, 8} and width 2, x < 7 or x >=
                                    // 6 holds for each of the columns 5 to 7, so the brush must
                                    // not show.
                                    const bool band = x < l + width || x >= r - width || y < t + width || y >= bt - width;
                                    if (band)
                                        want = 0xC80000u;
                                    else if (brush)
                                        want = 0x0000C8u;
                                }
                                // Comes last because the clip overrides outline and fill alike.
                                if (!visible)
                                    want = 0xFFFFFFu;
                                ASSERT_EQ(px(got, x, y), want) << "width " << width << " box " << b.left << "," << b.top
                                                               << "," << b.right << "," << b.bottom << " at " << x << ","
                                                               << y << " pen " << penStyle << " brush " << brush;
                            }
                        // Serves as the map of painted pixels for the XOR check. White in it means
                        // untouched, which works because neither pen nor brush is white.
                        const QImage once = got.copy();
                        QImage xored = whiteImage(30, 30);
                        {
                            QtDC x(xored);
                            x.SelectClipRgn(clip);
                            x.SetROP2(R2_XORPEN);
                            x.SelectPen({penStyle, width, RGB(200, 0, 0)});
                            x.SelectBrush(brush ? Brush::Solid(RGB(0, 0, 200)) : Brush::Null());
                            x.Rectangle(b.left, b.top, b.right, b.bottom);
                            // Drawn once over white, each pixel of the copied picture
                            // shows XORed with white: no pixel is written twice.
                            for (int y = 0; y < 30; ++y)
                                for (int xx = 0; xx < 30; ++xx)
                                    ASSERT_EQ(px(xored, xx, y), px(once, xx, y) == 0xFFFFFFu ? 0xFFFFFFu
                                                                                           : (px(once, xx, y) ^ 0xFFFFFFu))
                                        << "XOR width " << width << " box " << b.left << "," << b.top << " at " << xx
                                        << "," << y;
                            // The second drawing needs the same pen, brush, clip and mode, so it
                            // goes through the same QtDC before the block ends.
                            x.Rectangle(b.left, b.top, b.right, b.bottom);
                        }
                        ASSERT_EQ(xored, whiteImage(30, 30)) << "width " << width << " box " << b.left << "," << b.top;
                    }
}

TEST(QtDC, TextIgnoresXorMode)
{
    QImage img = whiteImage(80, 30);
    QtDC dc(img);
    dc.SetROP2(R2_XORPEN);
    dc.SetBkMode(TRANSPARENT);
    // Black is the telling colour: XOR with 0 changes nothing, so any dark pixel on the white
    // image shows that the text was painted and not XORed.
    dc.SetTextColor(0);
    dc.TextOut(2, 2, "Hi 42");
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 80)
                ++dark;
    EXPECT_GT(dark, 10);
    const TSize ext = dc.GetTextExtent("Hi 42");
    // The limits are loose on purpose, as the exact size depends on the font that is found.
    EXPECT_GT(ext.cx, 10);
    EXPECT_GT(ext.cy, 8);
}

TEST(QtDC, TextDrawnTwiceEqualsThePaintersTextAndWidth)
{
    // Texts are measured and laid out once per font and drawn again from that; the
    // picture and the width stay those of the painter's own text, in every font,
    // background mode and clip, the second time as the first.
    const Font plain{"DejaVu Sans", 0, 9, false, false, false, false};
    const Font bold{"DejaVu Sans", 0, 12, true, true, false, false};
    // An empty face name must give the same text as DejaVu Sans; the expected font below makes
    // that replacement itself.
    const Font underlined{"", 0, 10, false, false, true, false};
    // Includes a trailing space, which counts in the width, characters of several UTF-8 bytes, and
    // a tab.
    const char* texts[] = {"1.23456", "38.2% ", "note 17", "价格 1.2345", "a\tb", "W"};
    for (const Font& font : {plain, bold, underlined})
        for (int bk : {TRANSPARENT, OPAQUE})
            for (const char* text : texts) {
                QImage got = whiteImage(160, 40), want = whiteImage(160, 40);
                QtDC dc(got);
                dc.SelectObject(font);
                dc.SetBkMode(bk);
                dc.SetBkColor(RGB(250, 230, 120));
                dc.SetTextColor(RGB(30, 60, 200));
                // Smaller than the 160 by 40 image, so text reaching past x = 150 must be cut in
                // the same way in both pictures.
                dc.SelectClipRgn(TRect{0, 0, 150, 30});
                for (int pass = 0; pass < 2; ++pass)
                    dc.TextOut(5 + 60 * pass, 7, text);
                QFont qf(QString::fromStdString(font.faceName.empty() ? "DejaVu Sans" : font.faceName));
                // Converts points to pixels at 96 per inch: 9 gives 12, 12 gives 16, and 10 gives
                // 13.33, rounded to 13.
                qf.setPixelSize(static_cast<int>(std::lround(font.size * 96.0 / 72.0)));
                qf.setBold(font.bold);
                qf.setItalic(font.italic);
                qf.setUnderline(font.underline);
                // Hinting changes glyph shapes and widths, so the expected font needs the setting
                // under which QtDC's text is to match.
                qf.setHintingPreference(QFont::PreferFullHinting);
                const QFontMetrics fm(qf);
                const QString s = QString::fromUtf8(text);
                {
                    QPainter p(&want);
                    p.setClipRect(QRect(0, 0, 150, 30));
                    for (int pass = 0; pass < 2; ++pass) {
                        const int x = 5 + 60 * pass;
                        // An opaque background is a box of the text's advance width and line
                        // height. It has to be filled before the text, or it would cover the
                        // glyphs.
                        if (bk == OPAQUE)
                            p.fillRect(QRect(x, 7, fm.horizontalAdvance(s), fm.height()), QColor(250, 230, 120));
                        p.setFont(qf);
                        p.setPen(QColor(30, 60, 200));
                        // drawText places the baseline while TextOut is given the top of the text,
                        // hence the added ascent.
                        p.drawText(x, 7 + fm.ascent(), s);
                    }
                }
                EXPECT_EQ(got, want) << text << " bold " << font.bold << " bk " << bk;
                EXPECT_EQ(dc.GetTextExtent(text), (TSize{fm.horizontalAdvance(s), fm.height()})) << text;
            }
}

TEST(QtDC, ClipReplacesAndBoundsDrawing)
{
    QImage img = whiteImage();
    QtDC dc(img);
    dc.SelectClipRgn(TRect{0, 0, 5, 5});
    dc.SelectClipRgn(TRect{10, 10, 15, 15}); // replaces, not intersects
    dc.FillSolidRect({0, 0, 20, 20}, 0);
    EXPECT_EQ(px(img, 2, 2), 0xFFFFFFu);
    EXPECT_EQ(px(img, 12, 12), 0u);
    // The clip's right and bottom edges are exclusive, so (15, 15) is already outside.
    EXPECT_EQ(px(img, 15, 15), 0xFFFFFFu);
    TRect got;
    EXPECT_EQ(dc.GetClipRgn(got), CLIP_COPIED);
    EXPECT_EQ(got, (TRect{10, 10, 15, 15}));
    // An empty optional takes the clip away, and GetClipRgn must then report CLIP_NONE instead of
    // the last rectangle.
    dc.SelectClipRgn(std::nullopt);
    EXPECT_EQ(dc.GetClipRgn(got), CLIP_NONE);
}

TEST(QtDC, DottedPenLeavesGapsWhenTransparent)
{
    QImage img = whiteImage(30, 5);
    QtDC dc(img);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectPen({PS_DOT, 1, 0});
    dc.MoveTo(0, 2);
    dc.LineTo(30, 2);
    int on = 0;
    // Three steps on and three off would give 15 of the 30 pixels. The limits allow other dash
    // lengths but rule out a solid line and an empty one.
    for (int x = 0; x < 30; ++x)
        on += px(img, x, 2) == 0u;
    EXPECT_GT(on, 8);
    EXPECT_LT(on, 22);
}

TEST(QtDC, FarAwayLineEndsQuickly)
{
    QImage img = whiteImage();
    QtDC dc(img);
    dc.MoveTo(0, 5);
    dc.LineTo(2000000000, 5);
    EXPECT_EQ(px(img, 19, 5), 0u);
    // Here the coordinates fit an int but their difference, 4000000000, does not. With equal x and
    // y at both ends the line must pass exactly through (7, 7).
    dc.MoveTo(-2000000000, -2000000000);
    dc.LineTo(2000000000, 2000000000);
    EXPECT_EQ(px(img, 7, 7), 0u);
}

TEST(QtDC, NullPenRectangleIsOnePixelSmaller)
{
    QImage img = whiteImage();
    QtDC dc(img);
    dc.SelectPen({PS_NULL, 1, 0});
    dc.SelectBrush(Brush::Solid(0));
    dc.Rectangle(2, 2, 8, 8);
    // Of the box from 2 to 8, columns and rows 2 to 6 are filled. Index 7, which an outline would
    // have taken, stays white.
    EXPECT_EQ(px(img, 6, 6), 0u);
    EXPECT_EQ(px(img, 7, 7), 0xFFFFFFu);
}
