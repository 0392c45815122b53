#include "platform/gdi/QtDC.h"

#include <gtest/gtest.h>

using namespace platform::gdi;

namespace {

QImage whiteImage(int w = 20, int h = 20)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFFFFFFFF);
    return img;
}

unsigned px(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFFu;
}

} // namespace

TEST(QtDC, ColorrefIsBlueGreenRed)
{
    QImage img = whiteImage();
    QtDC dc(img);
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
    for (Case c : {Case{1, 1, 10, 1}, Case{1, 1, 1, 10}, Case{1, 1, 9, 6}, Case{12, 12, 2, 3}}) {
        QImage img = whiteImage();
        QtDC dc(img);
        dc.MoveTo(c.x0, c.y0);
        dc.LineTo(c.x1, c.y1);
        EXPECT_EQ(px(img, c.x0, c.y0), 0u);
        EXPECT_EQ(px(img, c.x1, c.y1), 0xFFFFFFu);
        EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{c.x1, c.y1}));
    }
}

TEST(QtDC, XorMarkDrawnTwiceLeavesImageUnchanged)
{
    QImage img = whiteImage(40, 40);
    QtDC dc(img);
    dc.FillSolidRect({5, 5, 30, 12}, RGB(10, 120, 200));
    dc.MoveTo(0, 20);
    dc.LineTo(40, 21);
    const QImage before = img.copy();
    dc.SetROP2(R2_XORPEN);
    dc.SelectPen({PS_SOLID, 1, 0xFFFFFF});
    dc.SelectBrush(Brush::Null());
    for (int pass = 0; pass < 2; ++pass) {
        dc.Rectangle(7, 7, 14, 14);
        dc.MoveTo(0, 0);
        dc.LineTo(39, 39);
        dc.SelectPen({PS_SOLID, 3, 0xFFFFFF});
        dc.MoveTo(0, 30);
        dc.LineTo(39, 30);
        dc.SelectPen({PS_SOLID, 1, 0xFFFFFF});
        if (pass == 0) {
            EXPECT_NE(img, before);
        }
    }
    EXPECT_EQ(img, before);
}

TEST(QtDC, TextIgnoresXorMode)
{
    QImage img = whiteImage(80, 30);
    QtDC dc(img);
    dc.SetROP2(R2_XORPEN);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0);
    dc.TextOut(2, 2, "Hi 42");
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 80)
                ++dark;
    EXPECT_GT(dark, 10);
    const TSize ext = dc.GetTextExtent("Hi 42");
    EXPECT_GT(ext.cx, 10);
    EXPECT_GT(ext.cy, 8);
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
    EXPECT_EQ(px(img, 15, 15), 0xFFFFFFu);
    TRect got;
    EXPECT_EQ(dc.GetClipRgn(got), CLIP_COPIED);
    EXPECT_EQ(got, (TRect{10, 10, 15, 15}));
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
    EXPECT_EQ(px(img, 6, 6), 0u);
    EXPECT_EQ(px(img, 7, 7), 0xFFFFFFu);
}
