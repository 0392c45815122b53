/*
 * Paints the icons and the login banner at run time with QPainter, so no image files are loaded.
 * Icons are described once on a 32x32 grid; fromPainter replays that description at five sizes and
 * collects the results in one QIcon. The banner bypasses the grid and works directly in pixels,
 * deriving its proportions from the height it is given. No state is kept between calls, so each
 * call paints afresh.
 */
#include "frame/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kNavy(22, 58, 110);
const QColor kBlue(46, 110, 190);
const QColor kGold(222, 170, 40);

QPixmap canvas(int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn; what stays
    // unpainted remains see-through.
    pm.fill(Qt::transparent);
    return pm;
}

QIcon fromPainter(const std::function<void(QPainter&, double)>& draw)
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pm = canvas(size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit grid onto the real size: factor 0.5 for 16 pixels, 2 for 64.
        // Coordinates, pen widths and font sizes in the callbacks are all in grid units.
        p.scale(size / 32.0, size / 32.0);
        draw(p, size / 32.0);
        // Painting has to be finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Strokes an open path from top left to bottom centre to top right, without filling it. For the
// rectangle (8,8,16,16) the points are (8,8), (16,24) and (24,8).
void drawV(QPainter& p, const QRectF& r, const QColor& color, double width)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.center().x(), r.bottom());
    path.lineTo(r.right(), r.top());
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace

namespace Pictures {

QIcon appIcon()
{
    return fromPainter([](QPainter& p, double) {
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, kBlue);
        g.setColorAt(1, kNavy);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
        drawV(p, QRectF(8, 8, 16, 16), kGold, 4);
    });
}

QIcon glyph(Glyph which)
{
    return fromPainter([which](QPainter& p, double) {
        const QPen pen(kNavy, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Every enumerator has a case and there is no default, so a new one without a case would
        // give a fully transparent icon.
        switch (which) {
        case Glyph::Lock:
            // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half turn. The arc
            // ends at (10,11) and (22,11), where the two short lines carry it down to the body at
            // y = 14.
            p.drawArc(QRectF(10, 4, 12, 14), 0, 180 * 16);
            p.drawLine(QPointF(10, 11), QPointF(10, 14));
            p.drawLine(QPointF(22, 11), QPointF(22, 14));
            p.setBrush(kGold);
            p.drawRoundedRect(QRectF(7, 14, 18, 14), 2, 2);
            break;
        case Glyph::About:
            p.setBrush(kBlue);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(3, 3, 26, 26));
            p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
            // A single point drawn with a round cap shows as a dot as wide as the pen, 3.2 units.
            p.drawPoint(QPointF(16, 10));
            p.drawLine(QPointF(16, 15), QPointF(16, 23));
            break;
        case Glyph::Exit:
            p.drawRect(QRectF(5, 4, 14, 24));
            p.setPen(QPen(QColor(190, 40, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(13, 16), QPointF(28, 16));
            p.drawLine(QPointF(23, 11), QPointF(28, 16));
            p.drawLine(QPointF(23, 21), QPointF(28, 16));
            break;
        case Glyph::Chart:
            p.drawLine(QPointF(4, 4), QPointF(4, 28));
            p.drawLine(QPointF(4, 28), QPointF(28, 28));
            p.setPen(QPen(QColor(30, 150, 70), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // y grows downwards, so going from 22 to 7 makes the line rise.
            p.drawPolyline(QPolygonF({QPointF(7, 22), QPointF(13, 15), QPointF(18, 19), QPointF(27, 7)}));
            break;
        case Glyph::ResetLayout:
            p.drawRect(QRectF(4, 5, 24, 22));
            p.drawLine(QPointF(4, 12), QPointF(28, 12));
            p.drawLine(QPointF(14, 12), QPointF(14, 27));
            break;
        case Glyph::TradeSetting:
            p.setBrush(kGold);
            p.drawEllipse(QRectF(8, 8, 16, 16));
            // Eight strokes, 45 degrees apart, reach from radius 9 to 13 around a disc of radius
            // 8. For i = 2 the stroke runs from (25,16) to (29,16). Saving and restoring the
            // painter stops the rotations from adding up.
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(16, 16);
                p.rotate(i * 45);
                p.drawLine(QPointF(0, -9), QPointF(0, -13));
                p.restore();
            }
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(13, 13, 6, 6));
            break;
        case Glyph::Password:
            p.setBrush(kGold);
            p.drawEllipse(QRectF(4, 10, 12, 12));
            p.drawLine(QPointF(16, 16), QPointF(28, 16));
            p.drawLine(QPointF(24, 16), QPointF(24, 21));
            p.drawLine(QPointF(28, 16), QPointF(28, 20));
            break;
        case Glyph::Help:
            p.setBrush(QColor(30, 150, 70));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(3, 3, 26, 26));
            // The disc was filled without an outline; text is drawn with the pen, so one has to be
            // set again.
            p.setPen(Qt::white);
            {
                QFont f = p.font();
                f.setBold(true);
                f.setPixelSize(20);
                p.setFont(f);
            }
            p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
            break;
        case Glyph::Account:
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(11, 4, 10, 10));
            p.drawRoundedRect(QRectF(6, 17, 20, 11), 5, 5);
            break;
        case Glyph::Style:
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(4, 4, 24, 24));
            p.setBrush(kGold);
            // Starts at twelve o'clock and runs half a turn counter-clockwise, which covers the
            // left half of the disc.
            p.drawPie(QRectF(4, 4, 24, 24), 90 * 16, 180 * 16);
            break;
        }
    });
}

QIcon netState(bool connected)
{
    return fromPainter([connected](QPainter& p, double) {
        const QColor c = connected ? QColor(40, 170, 70) : QColor(200, 50, 40);
        p.setPen(QPen(c.darker(140), 1.5));
        p.setBrush(c);
        p.drawEllipse(QRectF(6, 6, 20, 20));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
        // A tick or a cross repeats the state, so it can be read without telling the colours
        // apart.
        if (connected) {
            p.drawLine(QPointF(11, 16), QPointF(15, 20));
            p.drawLine(QPointF(15, 20), QPointF(21, 12));
        } else {
            p.drawLine(QPointF(12, 12), QPointF(20, 20));
            p.drawLine(QPointF(20, 12), QPointF(12, 20));
        }
    });
}

QPixmap loginBanner(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, kNavy);
    g.setColorAt(1, kBlue);
    p.fillRect(pm.rect(), g);
    // The mark is a square half as high as the banner and centred vertically. At height 90 it
    // begins at y = 22.5 with side 45, and both texts start at x = 75.
    drawV(p, QRectF(18, height * 0.25, height * 0.5, height * 0.5), kGold, 5);
    QFont f = p.font();
    f.setBold(true);
    // A third of the height but at least 12 pixels: height 90 gives 30, while height 30 would give
    // 10 and is raised to 12.
    f.setPixelSize(qMax(12, height / 3));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(30 + height * 0.5, 0, width, height), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("VUKA"));
    f.setBold(false);
    f.setPixelSize(qMax(9, height / 7));
    p.setFont(f);
    p.setPen(QColor(220, 230, 245));
    p.drawText(QRectF(30 + height * 0.5, height * 0.62, width, height * 0.3), Qt::AlignTop | Qt::AlignLeft,
               QStringLiteral("Tarvell Securities"));
    return pm;
}

} // namespace Pictures
