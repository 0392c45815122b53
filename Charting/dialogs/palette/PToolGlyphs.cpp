/*
 * Draws the palette's tool icons in code: a name selects one branch, which paints onto a
 * transparent square image of the requested size. The branches share one set of coordinates, the
 * margin m, the far edge e and the centre c, and start from the same dark pen without a brush.
 * Some distances scale with the size while others are fixed pixels, so proportions shift when the
 * size changes. An unknown name gives a null image, which the caller can test for.
 */
#include "PToolGlyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kInk(0x20, 0x30, 0x60);
const QColor kAccent(0x1E, 0x6F, 0xD9);

void line(QPainter& p, double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }

} // namespace

QImage PaletteGlyph(std::string_view name, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double m = 2.5;            // margin
    // At size 24 the drawing area runs from 2.5 to 21.5 with its centre at 12. Y grows downward,
    // so e is the bottom edge.
    const double e = s - m;          // far edge
    const double c = s / 2.0;        // centre
    QPen pen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    if (name == "BeeLine") {
        // Runs past the margins almost to the image border, which sets it apart from the segment
        // below with its marked ends.
        line(p, 0.5, e + 1.5, s - 0.5, m - 1.5);
    } else if (name == "SegLine") {
        line(p, m + 1, e - 1, e - 1, m + 1);
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(m + 1, e - 1), 1.8, 1.8);
        p.drawEllipse(QPointF(e - 1, m + 1), 1.8, 1.8);
    } else if (name == "ParLine") {
        // The outer two lines are shifted 5 pixels sideways; parts that fall outside the image are
        // clipped.
        for (double d : {-5.0, 0.0, 5.0}) line(p, m + d, e, e + d, m);
    } else if (name == "SinLine") {
        QPainterPath path;
        for (int i = 0; i <= 32; ++i) {
            const double x = m + (e - m) * i / 32.0;
            // The minus sign makes the first half wave rise, as y grows downward. At i = 8 the
            // sine is 1 and the curve peaks at m + 1.
            const double y = c - (c - m - 1) * std::sin(i / 32.0 * 2 * M_PI);
            if (i == 0) path.moveTo(x, y);
            else path.lineTo(x, y);
        }
        p.drawPath(path);
    } else if (name == "ArcLine") {
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse. At size 24 its box is 26.6 high from 5.5, and the arc ends at 18.8.
        p.drawArc(QRectF(m, m + 3, e - m, (e - m) * 1.4), 0, 180 * 16);
    } else if (name == "Rectangle") {
        p.drawRect(QRectF(m + 0.5, m + 3.5, e - m - 1, e - m - 7));
    } else if (name == "GoldLine") {
        p.setPen(QPen(QColor(0xC0, 0x8A, 0x00), 1.2));
        for (double f : {0.0, 0.382, 0.5, 0.618, 1.0}) line(p, m, m + f * (e - m), e, m + f * (e - m));
    } else if (name == "PerLine") {
        for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) line(p, m, m + f * (e - m), e, m + f * (e - m));
    } else if (name == "GunsLine") {
        for (double f : {0.15, 0.35, 0.6, 1.0, 1.7, 3.0}) {
            const double len = e - m;
            // Dividing by the root of 1 + f * f gives rays of equal length at every slope. For f =
            // 1 at size 24, dx and dy are both about 13.4.
            const double dx = len / std::sqrt(1 + f * f), dy = dx * f;
            line(p, m, e, m + dx, e - dy);
        }
    } else if (name == "FabCycleLine") {
        double x = m;
        // The steps add up to 20, the divisor below, so the last line lands on e. At size 24 a
        // unit is 0.95 pixels and the lines stand at 3.45, 4.4, 6.3, 9.15, 13.9 and 21.5.
        for (double step : {1.0, 1.0, 2.0, 3.0, 5.0, 8.0}) {
            x += step * (e - m) / 20.0;
            line(p, x, m, x, e);
        }
    } else if (name == "CycleLine") {
        // Five lines have four gaps, hence the division by 4; the last one stands at e - 1.
        for (int i = 0; i < 5; ++i) line(p, m + 1 + i * (e - m - 2) / 4.0, m, m + 1 + i * (e - m - 2) / 4.0, e);
    } else if (name == "SRLine") {
        // The rays fan out from the lower left corner, and the factor 1 reaches the upper right
        // one.
        for (double f : {1.0 / 3, 2.0 / 3, 1.0}) line(p, m, e, e, e - f * (e - m));
    } else if (name == "LRZone" || name == "LRChannel") {
        const double d = 4.5;
        // The translucent band is filled first so that the border and middle lines drawn
        // afterwards stay crisp on top.
        if (name == "LRZone") {
            QPainterPath band;
            band.moveTo(m, e - 3 - d);
            band.lineTo(e, m + 3 - d);
            band.lineTo(e, m + 3 + d);
            band.lineTo(m, e - 3 + d);
            band.closeSubpath();
            p.fillPath(band, QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 60));
        }
        line(p, m, e - 3 - d, e, m + 3 - d);
        line(p, m, e - 3 + d, e, m + 3 + d);
        QPen mid(kAccent, 1.2, name == "LRChannel" ? Qt::DashLine : Qt::SolidLine);
        p.setPen(mid);
        line(p, m, e - 3, e, m + 3);
    } else if (name == "Text") {
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(int(s * 0.8));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("A"));
    } else if (name == "Eraser") {
        // Moves the origin to the centre before turning, so the shapes below, laid out around 0,0,
        // rotate in place.
        p.translate(c, c);
        p.rotate(-35);
        p.setBrush(QColor(0xF2, 0x9C, 0xB0));
        p.drawRoundedRect(QRectF(-s * 0.4, -s * 0.2, s * 0.8, s * 0.4), 1.5, 1.5);
        p.setBrush(Qt::white);
        // Covers the left part of the pink body drawn just before, so the order matters.
        p.drawRoundedRect(QRectF(-s * 0.4, -s * 0.2, s * 0.3, s * 0.4), 1.5, 1.5);
    } else if (name == "Clear") {
        p.setPen(QPen(QColor(0xC8, 0x28, 0x28), 2.2, Qt::SolidLine, Qt::RoundCap));
        line(p, m + 2, m + 2, e - 2, e - 2);
        line(p, m + 2, e - 2, e - 2, m + 2);
    } else if (name == "Save") {
        p.setBrush(QColor(0xDD, 0xE6, 0xF5));
        p.drawRoundedRect(QRectF(m, m, e - m, e - m), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(m + 3, m, e - m - 6, (e - m) * 0.38));
        p.setBrush(kInk);
        p.drawRect(QRectF(m + 4, e - (e - m) * 0.38, e - m - 8, (e - m) * 0.38 - 0.5));
    } else if (name == "Print") {
        p.setBrush(Qt::white);
        // Painted back to front: the upper sheet, then the body over its lower edge, then the
        // lower sheet over the body.
        p.drawRect(QRectF(m + 3, m, e - m - 6, (e - m) * 0.45));
        p.setBrush(QColor(0xB8, 0xC2, 0xD0));
        p.drawRoundedRect(QRectF(m, m + (e - m) * 0.35, e - m, (e - m) * 0.4), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(m + 3, m + (e - m) * 0.65, e - m - 6, (e - m) * 0.35));
    } else if (name == "More") {
        p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (double x : {c - 4.0, c + 1.0}) {
            line(p, x, c - 4, x + 4, c);
            line(p, x + 4, c, x, c + 4);
        }
    } else {
        p.end();
        return QImage();
    }
    // The returned image is taken before the local painter is destroyed, so painting is ended
    // explicitly first.
    p.end();
    return image;
}
