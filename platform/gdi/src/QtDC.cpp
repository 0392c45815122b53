#include "platform/gdi/QtDC.h"

#include "platform/gdi/PixelFill.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace platform::gdi {

namespace {

constexpr unsigned kOpaque = 0xFF000000u;

QPainter::CompositionMode compositionFor(int rop)
{
    switch (rop) {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

__extension__ typedef __int128 Int128;

// Dotted pens: 3 pixels on, 3 off, restarting with every line.
constexpr int kDotRun = 3;

// A raster mode as an operation on one pixel, so that a loop is built for the mode it
// draws in instead of asking for it on every pixel.
struct CopyPixel {
    static void apply(unsigned& px, unsigned rgb) { px = rgb; }
};
struct XorPixel {
    static void apply(unsigned& px, unsigned rgb) { px = ((px ^ rgb) & 0x00FFFFFFu) | kOpaque; }
};
struct NotXorPixel {
    static void apply(unsigned& px, unsigned rgb) { px = (~(px ^ rgb) & 0x00FFFFFFu) | kOpaque; }
};

// Calls draw(op, fg, bg) with the pixel operation of the raster mode and the colours it
// writes: the black and white modes copy their own colour, R2_NOP draws nothing and
// every other mode copies the given colours.
template <class Draw>
inline void inRasterMode(int rop, unsigned fg, unsigned bg, Draw&& draw)
{
    switch (rop) {
    case R2_XORPEN:
        draw(XorPixel{}, fg, bg);
        return;
    case R2_NOTXORPEN:
        draw(NotXorPixel{}, fg, bg);
        return;
    case R2_NOP:
        return;
    case R2_BLACK:
        fg = bg = kOpaque;
        break;
    case R2_WHITE:
        fg = bg = 0xFFFFFFFFu;
        break;
    default:
        break;
    }
    draw(CopyPixel{}, fg, bg);
}

// Rows at least this long are filled with wide stores; shorter ones (a volume stick's)
// cost less written in place than the call.
constexpr long long kWideFill = 16;

// n pixels along a line's dominant axis from p (stride pixels apart; -1 runs leftward).
// Only the pixels' own addresses are formed, never one past the run (which may lie off
// the image).
template <class Op>
inline void putRun(unsigned* p, qsizetype stride, long long n, unsigned rgb)
{
    if (stride == 1 || stride == -1) {
        unsigned* q = stride == 1 ? p : p - (n - 1);
        if constexpr (std::is_same_v<Op, CopyPixel>) {
            if (n >= kWideFill) {
                FillPixels(q, static_cast<std::ptrdiff_t>(n), rgb);
                return;
            }
            for (long long i = 0; i < n; ++i)
                q[i] = rgb;
        } else {
            for (long long i = 0; i < n; ++i)
                Op::apply(q[i], rgb);
        }
        return;
    }
    for (long long i = 0; i < n; ++i)
        Op::apply(p[i * stride], rgb);
}

// The geometry of a clipped thin line: its first pixel, the strides of its two axes, the
// number of steps and the error term of the first one, (2 i a + s) mod 2s.
struct LineWalk {
    unsigned* p;
    qsizetype majorStride;
    qsizetype minorStride;
    long long steps;
    long long rem;
    long long twoS;
    long long twoA;
};

// Walks the line as runs of one minor coordinate, calling put(p, n) for each. The first
// run's length takes one division; after a whole run the error term lies below 2a, so
// every later run is q or q + 1 steps long (2s = q 2a + r) and its length and the next
// error term follow by one comparison: Bresenham's run-slice walk.
template <class Put>
inline void walkRuns(const LineWalk& w, Put&& put)
{
    unsigned* p = w.p;
    long long left = w.steps;
    if (w.twoA == 0) {
        put(p, left);
        return;
    }
    const long long twoS = w.twoS, twoA = w.twoA;
    const bool narrow = twoS < (1LL << 31); // the common case, in 32 bits (shorter divisions)
    long long run;
    if (twoA == 2) // one step of the minor axis: the steepest and flattest pieces of polylines
        run = (twoS - w.rem + 1) >> 1;
    else if (narrow)
        run = static_cast<unsigned>(twoS - w.rem + twoA - 1) / static_cast<unsigned>(twoA);
    else
        run = (twoS - w.rem + twoA - 1) / twoA;
    if (run >= left) { // one run: a short piece of a polyline, say
        put(p, left);
        return;
    }
    long long e = w.rem + run * twoA - twoS; // the error term after the first run
    long long q, r;
    if (twoA == 2) {
        q = twoS >> 1;
        r = 0;
    } else if (narrow) {
        q = static_cast<unsigned>(twoS) / static_cast<unsigned>(twoA);
        r = static_cast<unsigned>(twoS) % static_cast<unsigned>(twoA);
    } else {
        q = twoS / twoA;
        r = twoS % twoA;
    }
    const qsizetype diagonal = w.minorStride;
    for (;;) {
        if (run >= left) {
            put(p, left);
            return; // the pointer never steps off the surface
        }
        put(p, run);
        left -= run;
        p += w.majorStride * run + diagonal;
        if (e < r) {
            run = q + 1;
            e += twoA - r;
        } else {
            run = q;
            e -= r;
        }
    }
}

// The line's runs in one raster mode, solid or dotted (3 on, 3 off from `phase`; the
// gaps in bg when they are filled).
template <class Op>
void drawRuns(const LineWalk& w, unsigned fg, unsigned bg, bool dotted, bool opaqueGaps, int phase)
{
    const qsizetype stride = w.majorStride;
    if (!dotted) {
        walkRuns(w, [&](unsigned* p, long long n) { putRun<Op>(p, stride, n, fg); });
        return;
    }
    walkRuns(w, [&](unsigned* p, long long n) {
        // The run in pieces of one dot or one gap: step i is on when i mod 6 < 3. Whole
        // periods from a dot's first step are written in one go (long grid and level
        // lines are mostly these); the pieces before and after them one at a time.
        for (;;) {
            if (phase == 0) {
                const qsizetype s = stride;
                for (; n > 2 * kDotRun; n -= 2 * kDotRun, p += 2 * kDotRun * s) {
                    Op::apply(p[0], fg);
                    Op::apply(p[s], fg);
                    Op::apply(p[2 * s], fg);
                    if (opaqueGaps) {
                        Op::apply(p[3 * s], bg);
                        Op::apply(p[4 * s], bg);
                        Op::apply(p[5 * s], bg);
                    }
                }
            }
            const int seg = static_cast<int>(
                std::min<long long>(n, kDotRun - (phase < kDotRun ? phase : phase - kDotRun)));
            if (phase < kDotRun)
                putRun<Op>(p, stride, seg, fg);
            else if (opaqueGaps)
                putRun<Op>(p, stride, seg, bg);
            phase += seg;
            if (phase == 2 * kDotRun)
                phase = 0;
            n -= seg;
            if (n == 0)
                return;
            p += stride * seg;
        }
    });
}

} // namespace

QtDC::QtDC(QImage& image) : m_image(image)
{
    if (m_image.format() != QImage::Format_RGB32)
        m_image = m_image.convertToFormat(QImage::Format_RGB32);
    m_bits = m_image.bits(); // detach once, so direct writes and the painter share one buffer
    m_bytesPerLine = m_image.bytesPerLine();
    updateClip();
}

void QtDC::updateClip()
{
    TRect r{0, 0, m_image.width(), m_image.height()};
    if (m_clip) {
        r.Left = std::max(r.Left, m_clip->Left);
        r.Top = std::max(r.Top, m_clip->Top);
        r.Right = std::min(r.Right, m_clip->Right);
        r.Bottom = std::min(r.Bottom, m_clip->Bottom);
    }
    m_effectiveClip = r;
}

QtDC::~QtDC()
{
    if (m_painter)
        m_painter->end();
}

QPainter& QtDC::painter()
{
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>(&m_image);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    return *m_painter;
}

QtDC::FontEntry& QtDC::fontEntry()
{
    if (m_fontEntry != nullptr)
        return *m_fontEntry;
    for (const auto& e : m_fonts)
        if (e->font == m_font)
            return *(m_fontEntry = e.get());
    QFont f(m_font.faceName.empty() ? QStringLiteral("DejaVu Sans")
                                    : QString::fromStdString(m_font.faceName));
    int points = std::abs(m_font.size);
    if (points == 0)
        points = 9;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
    f.setBold(m_font.bold);
    f.setItalic(m_font.italic);
    f.setUnderline(m_font.underline);
    f.setStrikeOut(m_font.strikeOut);
    f.setHintingPreference(QFont::PreferFullHinting);
    m_fonts.push_back(std::make_unique<FontEntry>(m_font, f));
    return *(m_fontEntry = m_fonts.back().get());
}

QtDC::TextEntry& QtDC::textEntry(FontEntry& font, std::string_view text)
{
    // Labels repeat (axis prices and times, tool captions): each is converted and
    // measured once per font. The table is emptied when it grows large, so a stream of
    // new prices cannot make it grow without end.
    constexpr std::size_t kMaxTexts = 4096;
    auto it = font.texts.find(text);
    if (it != font.texts.end())
        return it->second;
    if (font.texts.size() >= kMaxTexts)
        font.texts.clear();
    TextEntry e;
    e.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    e.width = font.metrics.horizontalAdvance(e.text);
    return font.texts.emplace(std::string(text), std::move(e)).first->second;
}

void QtDC::shape(const FontEntry& font, TextEntry& text)
{
    // One line laid out once; its glyphs are then drawn as they stand. Control
    // characters and underlined or struck-out fonts keep the painter's own text
    // drawing, whose handling of them the glyphs would not repeat.
    text.shaped = true;
    if (font.qfont.underline() || font.qfont.strikeOut() || font.qfont.overline())
        return;
    for (QChar c : text.text)
        if (c.unicode() < 0x20 || c.category() == QChar::Other_Control)
            return;
    QTextLayout layout(text.text, font.qfont);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return;
    text.runs = layout.glyphRuns();
    text.runAscent = line.ascent();
    text.useRuns = true;
}

void QtDC::preparePainter(bool forText)
{
    QPainter& p = painter();
    const TRect& c = m_effectiveClip;
    // The painter's state changes only when the clip or the mode does: setting it
    // again for every shape costs more than many shapes.
    if (!m_painterClipSet || !(m_painterClip == c)) {
        p.setClipRect(QRect(c.Left, c.Top, std::max(0, c.Width()), std::max(0, c.Height())));
        m_painterClip = c;
        m_painterClipSet = true;
    }
    const QPainter::CompositionMode mode =
        forText ? QPainter::CompositionMode_SourceOver : compositionFor(m_rop2);
    if (p.compositionMode() != mode)
        p.setCompositionMode(mode);
}

TRect QtDC::effectiveClip() const
{
    return m_effectiveClip;
}

void QtDC::plot(int x, int y, unsigned rgb, int rop)
{
    const TRect& c = m_effectiveClip;
    if (x < c.Left || x >= c.Right || y < c.Top || y >= c.Bottom)
        return;
    unsigned& px = reinterpret_cast<unsigned*>(m_bits + static_cast<qsizetype>(y) * m_bytesPerLine)[x];
    inRasterMode(rop, rgb, rgb, [&](auto op, unsigned fg, unsigned) { decltype(op)::apply(px, fg); });
}

void QtDC::fillRect(int left, int top, int right, int bottom, unsigned rgb, int rop)
{
    // Clipped once; then row after row straight into the image, the raster mode chosen
    // once for the whole area (tall narrow areas such as volume sticks are many short rows).
    const TRect& c = m_effectiveClip;
    left = std::max(left, c.Left);
    right = std::min(right, c.Right);
    top = std::max(top, c.Top);
    bottom = std::min(bottom, c.Bottom);
    if (left >= right || top >= bottom)
        return;
    const qsizetype stride = m_bytesPerLine / static_cast<qsizetype>(sizeof(unsigned));
    unsigned* const first = reinterpret_cast<unsigned*>(m_bits + static_cast<qsizetype>(top) * m_bytesPerLine) + left;
    const long long n = right - left;
    const int rows = bottom - top;
    inRasterMode(rop, rgb, rgb, [&](auto op, unsigned fill, unsigned) {
        for (int y = 0; y < rows; ++y)
            putRun<decltype(op)>(first + y * stride, 1, n, fill);
    });
}

GdiObject QtDC::SelectObject(const GdiObject& object)
{
    GdiObject previous = object;
    if (const Pen* p = std::get_if<Pen>(&object)) {
        previous = m_pen;
        m_pen = *p;
    } else if (const Brush* b = std::get_if<Brush>(&object)) {
        previous = m_brush;
        m_brush = *b;
    } else if (const Font* f = std::get_if<Font>(&object)) {
        previous = m_font;
        if (!(m_font == *f))
            m_fontEntry = nullptr;
        m_font = *f;
    }
    return previous;
}

int QtDC::SetROP2(int mode)
{
    if (mode < 1 || mode > 16)
        return 0;
    int previous = m_rop2;
    m_rop2 = mode;
    return previous;
}

int QtDC::SetBkMode(int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    int previous = m_bkMode;
    m_bkMode = mode;
    return previous;
}

COLORREF QtDC::SetTextColor(COLORREF color)
{
    COLORREF previous = m_textColor;
    m_textColor = color & 0x00FFFFFFu;
    return previous;
}

COLORREF QtDC::SetBkColor(COLORREF color)
{
    COLORREF previous = m_bkColor;
    m_bkColor = color & 0x00FFFFFFu;
    return previous;
}

void QtDC::MoveTo(int x, int y)
{
    m_pos = {x, y};
}

void QtDC::thinLine(int x0, int y0, int x1, int y1)
{
    // Walks the dominant axis from (x0, y0) up to but not including (x1, y1); the
    // minor coordinate of step i is the nearest whole pixel of the exact line (ties
    // toward the end point): minorStart +- floor((2 i a + s) / 2s) for the extents a
    // (minor) and s (steps, dominant). The line is clipped once, on both axes, to the
    // steps whose pixels lie inside the clip; the pixels are then written straight into
    // the image as runs of one minor coordinate (walkRuns). Any two int
    // endpoints work: the clip arithmetic goes through 128 bits where it must.
    const long long dx = static_cast<long long>(x1) - x0;
    const long long dy = static_cast<long long>(y1) - y0;
    const long long adx = dx < 0 ? -dx : dx;
    const long long ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0)
        return;
    const TRect& c = m_effectiveClip;
    if (c.Left >= c.Right || c.Top >= c.Bottom)
        return;
    const bool xMajor = adx >= ady;
    const long long s = xMajor ? adx : ady;
    const long long a = xMajor ? ady : adx;
    const long long majorStart = xMajor ? x0 : y0;
    const long long minorStart = xMajor ? y0 : x0;
    const int majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorDir = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const long long lo = xMajor ? c.Left : c.Top;
    const long long hi = xMajor ? c.Right : c.Bottom; // exclusive
    const long long minorLo = xMajor ? c.Top : c.Left;
    const long long minorHi = xMajor ? c.Bottom : c.Right; // exclusive

    const long long twoS = 2 * s;
    const long long twoA = 2 * a;
    long long iFrom = 0, iTo = s; // the visible steps
    long long m = 0, rem = s;     // the first one's minor offset and error term (2 i a + s) mod 2s
    const auto contains = [&c](int x, int y) {
        return x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom;
    };
    if (!contains(x0, y0) || !contains(x1, y1)) {
        // Steps whose dominant coordinate lies inside the clip.
        if (majorDir > 0) {
            iFrom = std::max(iFrom, lo - majorStart);
            iTo = std::min(iTo, hi - majorStart);
        } else {
            iFrom = std::max(iFrom, majorStart - (hi - 1));
            iTo = std::min(iTo, majorStart - lo + 1);
        }
        // Minor offsets m (0..a, growing with i) whose coordinate lies inside the clip,
        // and the steps that have them: m(i) >= k from i = ceil((2k - 1) s / 2a) on.
        long long mLo = minorDir > 0 ? minorLo - minorStart : minorStart - (minorHi - 1);
        long long mHi = minorDir > 0 ? minorHi - 1 - minorStart : minorStart - minorLo;
        mLo = std::max(mLo, 0LL);
        mHi = std::min(mHi, a);
        if (mLo > mHi)
            return;
        // Products fit 64 bits whenever both extents are below 2^30 (every line near a surface).
        const bool narrow = s < (1LL << 30) && a < (1LL << 30);
        auto firstStep = [&](long long k) -> long long {
            if (k <= 0)
                return 0;
            if (a == 0)
                return s;
            if (narrow)
                return ((2 * k - 1) * s + twoA - 1) / twoA;
            const Int128 num = static_cast<Int128>(2 * k - 1) * s;
            return static_cast<long long>((num + twoA - 1) / twoA);
        };
        iFrom = std::max(iFrom, firstStep(mLo));
        iTo = std::min(iTo, firstStep(mHi + 1));
        if (iFrom >= iTo)
            return;
        if (narrow) {
            const long long num = 2 * iFrom * a + s;
            m = num / twoS;
            rem = num % twoS;
        } else {
            const Int128 num = static_cast<Int128>(2) * iFrom * a + s;
            m = static_cast<long long>(num / twoS);
            rem = static_cast<long long>(num % twoS);
        }
    }
    const long long major = majorStart + majorDir * iFrom;
    const long long minor = minorStart + minorDir * m;
    const int x = static_cast<int>(xMajor ? major : minor);
    const int y = static_cast<int>(xMajor ? minor : major);
    const qsizetype line = m_bytesPerLine / static_cast<qsizetype>(sizeof(unsigned));
    const qsizetype majorStride = xMajor ? majorDir : majorDir * line;
    const qsizetype minorStride = xMajor ? minorDir * line : minorDir;
    unsigned* p =
        reinterpret_cast<unsigned*>(m_bits + static_cast<qsizetype>(y) * m_bytesPerLine) + x;

    const LineWalk walk{p, majorStride, minorStride, iTo - iFrom, rem, twoS, twoA};
    const bool dotted = m_pen.style == PS_DOT;
    const bool opaqueGaps = m_bkMode == OPAQUE;
    const int phase = static_cast<int>(iFrom % (2 * kDotRun)); // dots restart with every line
    inRasterMode(m_rop2, ToRgb(m_pen.color), ToRgb(m_bkColor), [&](auto op, unsigned fg, unsigned bg) {
        drawRuns<decltype(op)>(walk, fg, bg, dotted, opaqueGaps, phase);
    });
}

void QtDC::thinPolyline(const std::vector<TPoint>& points)
{
    // A solid polyline wholly inside the clip (a curve of many short pieces): the raster
    // mode is chosen once, and each piece walks its runs from its own first pixel with no
    // clipping to work out. Each piece leaves out its end pixel, as LineTo does.
    const TRect& c = m_effectiveClip;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const TPoint& pt : points) {
        left = std::min(left, pt.x);
        right = std::max(right, pt.x);
        top = std::min(top, pt.y);
        bottom = std::max(bottom, pt.y);
    }
    if (m_pen.style == PS_DOT || left < c.Left || right >= c.Right || top < c.Top || bottom >= c.Bottom) {
        for (size_t i = 1; i < points.size(); ++i)
            thinLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        return;
    }
    const qsizetype line = m_bytesPerLine / static_cast<qsizetype>(sizeof(unsigned));
    auto* const bits = reinterpret_cast<unsigned*>(m_bits);
    inRasterMode(m_rop2, ToRgb(m_pen.color), 0, [&](auto op, unsigned fg, unsigned) {
        for (size_t i = 1; i < points.size(); ++i) {
            const TPoint from = points[i - 1], to = points[i];
            // Both ends lie on the surface, so the differences fit an int.
            const int dx = to.x - from.x, dy = to.y - from.y;
            const int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
            if ((adx | ady) == 0)
                continue;
            const bool xMajor = adx >= ady;
            const long long s = xMajor ? adx : ady, a = xMajor ? ady : adx;
            const qsizetype xStep = dx < 0 ? -1 : 1, yStep = dy < 0 ? -line : line;
            const qsizetype majorStride = xMajor ? xStep : yStep;
            const LineWalk walk{bits + from.y * line + from.x, majorStride, xMajor ? yStep : xStep, s, s, 2 * s, 2 * a};
            walkRuns(walk, [&](unsigned* p, long long n) { putRun<decltype(op)>(p, majorStride, n, fg); });
        }
    });
}

void QtDC::LineTo(int x, int y)
{
    if (m_pen.style != PS_NULL) {
        if (m_pen.width <= 1) {
            thinLine(m_pos.x, m_pos.y, x, y);
        } else {
            preparePainter(false);
            QPen pen(QColor::fromRgb(ToRgb(m_pen.color)));
            pen.setWidth(m_pen.width);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            if (m_pen.style == PS_DOT)
                pen.setStyle(Qt::DotLine);
            painter().setPen(pen);
            m_painterPen = 0;
            painter().drawLine(m_pos.x, m_pos.y, x, y);
        }
    }
    m_pos = {x, y};
}

void QtDC::Polyline(const std::vector<TPoint>& points)
{
    if (points.size() < 2 || m_pen.style == PS_NULL)
        return;
    if (m_pen.width <= 1) {
        thinPolyline(points);
        return;
    }
    TPoint saved = m_pos;
    MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(points[i].x, points[i].y);
    m_pos = saved; // Polyline neither uses nor changes the current position
}

void QtDC::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const bool noPen = m_pen.style == PS_NULL;
    if (noPen) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        if (!m_brush.null)
            fillRect(left, top, right - 1, bottom - 1, ToRgb(m_brush.color), m_rop2);
        return;
    }
    if (right - left < 1 || bottom - top < 1)
        return;
    const int w = std::max(1, m_pen.width);
    if (w == 1 && m_pen.style != PS_DOT) {
        outlineRect(left, top, right, bottom);
        return;
    }
    if (!m_brush.null)
        fillRect(left + w, top + w, right - w, bottom - w, ToRgb(m_brush.color), m_rop2);
    if (w == 1) {
        // Four dotted lines, each leaving out its end pixel: every outline pixel once
        // (XOR-safe).
        if (right - left == 1 || bottom - top == 1) {
            fillRect(left, top, right, bottom, ToRgb(m_pen.color), m_rop2);
            return;
        }
        TPoint saved = m_pos;
        thinLine(left, top, right - 1, top);
        thinLine(right - 1, top, right - 1, bottom - 1);
        thinLine(right - 1, bottom - 1, left, bottom - 1);
        thinLine(left, bottom - 1, left, top);
        m_pos = saved;
        return;
    }
    // A wide pen: the rows of the top and bottom bands whole, each once; the sides between
    // them, the right one starting after the left one where the rectangle is narrower
    // than both, so that no pixel is written twice (XOR-safe).
    const unsigned pc = ToRgb(m_pen.color);
    const int topBandEnd = std::min(bottom, top + w);
    const int leftSideEnd = std::min(right, left + w);
    fillRect(left, top, right, topBandEnd, pc, m_rop2);
    fillRect(left, std::max(topBandEnd, bottom - w), right, bottom, pc, m_rop2);
    fillRect(left, top + w, leftSideEnd, bottom - w, pc, m_rop2);
    fillRect(std::max(leftSideEnd, right - w), top + w, right, bottom - w, pc, m_rop2);
}

void QtDC::outlineRect(int left, int top, int right, int bottom)
{
    // Row after row, each pixel once (XOR-safe): the top and bottom rows in the pen, the
    // rows between with the pen's two columns and the brush between them. Bars and
    // volume sticks are tall and narrow, so one pass down their rows costs far less than
    // a fill and four lines each walking them again.
    const TRect& c = m_effectiveClip;
    const int x0 = std::max(left, c.Left), x1 = std::min(right, c.Right);
    const int y0 = std::max(top, c.Top), y1 = std::min(bottom, c.Bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool leftSide = left >= c.Left;
    const bool rightSide = right - 1 > left && right - 1 < c.Right;
    const int innerLeft = std::max(left + 1, c.Left), innerRight = std::min(right - 1, c.Right);
    const bool inner = !m_brush.null && innerLeft < innerRight;
    const qsizetype stride = m_bytesPerLine / static_cast<qsizetype>(sizeof(unsigned));
    unsigned* const first = reinterpret_cast<unsigned*>(m_bits + static_cast<qsizetype>(y0) * m_bytesPerLine);
    inRasterMode(m_rop2, ToRgb(m_pen.color), ToRgb(m_brush.color), [&](auto op, unsigned pen, unsigned brush) {
        using Op = decltype(op);
        unsigned* row = first;
        for (int y = y0; y < y1; ++y, row += stride) {
            if (y == top || y == bottom - 1) {
                putRun<Op>(row + x0, 1, x1 - x0, pen);
                continue;
            }
            if (leftSide)
                Op::apply(row[left], pen);
            if (inner)
                putRun<Op>(row + innerLeft, 1, innerRight - innerLeft, brush);
            if (rightSide)
                Op::apply(row[right - 1], pen);
        }
    });
}

void QtDC::Ellipse(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2)
        return;
    preparePainter(false);
    QPainter& p = painter();
    if (m_pen.style == PS_NULL) {
        p.setPen(Qt::NoPen);
        m_painterPen = 0;
    } else {
        QPen pen(QColor::fromRgb(ToRgb(m_pen.color)));
        pen.setWidth(std::max(1, m_pen.width));
        if (m_pen.style == PS_DOT)
            pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        m_painterPen = 0;
    }
    if (m_brush.null)
        p.setBrush(Qt::NoBrush);
    else
        p.setBrush(QColor::fromRgb(ToRgb(m_brush.color)));
    p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void QtDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    if (m_pen.style == PS_NULL)
        return;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (right - left < 2 || bottom - top < 2)
        return;
    const double cx = (left + right) / 2.0;
    const double cy = (top + bottom) / 2.0;
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    // Screen y grows downwards; Qt's and GDI's angles both turn counter-clockwise on
    // screen.
    double a0 = std::atan2(-(yStart - cy), xStart - cx) * kDeg;
    double a1 = std::atan2(-(yEnd - cy), xEnd - cx) * kDeg;
    double span = a1 - a0;
    while (span <= 0)
        span += 360.0;
    preparePainter(false);
    QPainter& p = painter();
    QPen pen(QColor::fromRgb(ToRgb(m_pen.color)));
    pen.setWidth(std::max(1, m_pen.width));
    pen.setCapStyle(Qt::FlatCap);
    if (m_pen.style == PS_DOT)
        pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    m_painterPen = 0;
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(left, top, right - left - 1, bottom - top - 1), static_cast<int>(std::lround(a0 * 16)),
              static_cast<int>(std::lround(span * 16)));
}

void QtDC::FillSolidRect(const TRect& rect, COLORREF color)
{
    fillRect(rect.Left, rect.Top, rect.Right, rect.Bottom, ToRgb(color), R2_COPYPEN);
}

void QtDC::SetPixel(int x, int y, COLORREF color)
{
    plot(x, y, ToRgb(color), R2_COPYPEN);
}

void QtDC::TextOut(int x, int y, std::string_view text)
{
    if (text.empty())
        return;
    FontEntry& f = fontEntry();
    TextEntry& t = textEntry(f, text);
    if (m_bkMode == OPAQUE)
        FillSolidRect({x, y, x + t.width, y + f.metrics.height()}, m_bkColor);
    if (!t.shaped)
        shape(f, t);
    preparePainter(true);
    QPainter& p = painter();
    const unsigned rgb = ToRgb(m_textColor);
    if (m_painterPen != rgb) {
        p.setPen(QColor::fromRgb(rgb));
        m_painterPen = rgb;
    }
    if (t.useRuns) {
        const QPointF origin(x, y + f.metrics.ascent() - t.runAscent);
        for (const QGlyphRun& run : t.runs)
            p.drawGlyphRun(origin, run);
        return;
    }
    if (m_painterFont != &f) {
        p.setFont(f.qfont);
        m_painterFont = &f;
    }
    p.drawText(x, y + f.metrics.ascent(), t.text);
}

TSize QtDC::GetTextExtent(std::string_view text)
{
    FontEntry& f = fontEntry();
    return {textEntry(f, text).width, f.metrics.height()};
}

int QtDC::GetClipRgn(TRect& out) const
{
    if (!m_clip)
        return CLIP_NONE;
    out = *m_clip;
    return CLIP_COPIED;
}

bool QtDC::SelectClipRgn(const std::optional<TRect>& rect)
{
    m_clip = rect;
    updateClip();
    return true;
}

TSize QtDC::GetSurfaceSize() const
{
    return {m_image.width(), m_image.height()};
}

} // namespace platform::gdi
