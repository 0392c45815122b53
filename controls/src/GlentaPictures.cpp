/*
 * Supplies pictures by number from two separate stores: images the program registers at run time,
 * and library pictures drawn with QPainter when first asked for. Each store is a map behind its
 * own mutex and hands out QImage values, so a caller's picture stays valid when the store changes
 * later. A number unknown to a store gives a null image, which callers have to expect.
 * WithTransparentColour uses neither store and works on a copy of the image it is given.
 */
#include "GlentaCtrl/GlentaPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <mutex>

namespace glenta {
namespace {

std::mutex& programMutex()
{
    static std::mutex m;
    return m;
}

std::map<int, QImage>& programPictures()
{
    // Returns a bare reference, so programMutex() must be held for as long as the map is used. As
    // a local static it is built on first use, which lets other static objects register pictures
    // during start-up.
    static std::map<int, QImage> pictures;
    return pictures;
}

QImage gradientImage(int w, int h, QColor top, QColor bottom, QColor frame)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setBrush(g);
    p.setPen(frame);
    // The half pixel inset puts the one pixel frame on pixel centres, so antialiasing does not
    // smear it over two rows. For w = 23 the frame runs from 0.5 to 22.5.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 4, 4);
    return image;
}

QImage checkBox(bool checked)
{
    QImage image(13, 13, QImage::Format_RGB32);
    image.fill(Qt::black); // drawn black-transparent: the corners stay clear
    QPainter p(&image);
    // The box covers pixels 1 to 11 and leaves a black ring at 0 and 12 to be cut out. A one pixel
    // outline covers one pixel more than the size given, hence 11 here and 10 for the frame.
    p.fillRect(1, 1, 11, 11, QColor(255, 255, 255));
    p.setPen(QColor(28, 81, 128));
    p.drawRect(1, 1, 10, 10);
    if (checked) {
        QPen pen(QColor(33, 161, 33), 2);
        p.setPen(pen);
        p.drawLine(3, 6, 5, 9);
        p.drawLine(5, 9, 10, 3);
    }
    return image;
}

QImage arrow(bool up)
{
    QImage image(13, 7, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(up ? QColor(0, 100, 255) : QColor(200, 0, 0));
    QPainterPath path;
    if (up) {
        path.moveTo(6.5, 0);
        path.lineTo(13, 7);
        path.lineTo(0, 7);
    } else {
        path.moveTo(0, 0);
        path.lineTo(13, 0);
        path.lineTo(6.5, 7);
    }
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

QImage menuButton(int look)
{
    // The index is 0 for hover, 1 for normal and 2 for pressed, as makeLibraryPicture passes it.
    // It is not checked, so other values would read past the arrays.
    const QColor tops[] = {QColor(255, 255, 255), QColor(250, 250, 250), QColor(200, 200, 200)};
    const QColor bottoms[] = {QColor(200, 214, 232), QColor(169, 219, 246), QColor(150, 170, 200)};
    QImage image = gradientImage(23, 27, tops[look], bottoms[look], QColor(120, 130, 150));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    QPainterPath path;
    path.moveTo(6, 11);
    path.lineTo(17, 11);
    path.lineTo(11.5, 17);
    path.closeSubpath();
    p.drawPath(path);
    return image;
}

QImage dockButton(int look)
{
    // Uses the same order of looks as menuButton, with the same limit of 0 to 2.
    const QColor tops[] = {QColor(255, 255, 255), QColor(250, 250, 250), QColor(200, 200, 200)};
    const QColor bottoms[] = {QColor(200, 214, 232), QColor(169, 219, 246), QColor(150, 170, 200)};
    QImage image = gradientImage(48, 20, tops[look], bottoms[look], QColor(120, 130, 150));
    QPainter p(&image);
    p.setPen(QColor(60, 60, 60));
    p.drawRect(17, 5, 14, 10);
    p.drawLine(17, 7, 31, 7);
    return image;
}

QImage makeLibraryPicture(int id)
{
    switch (id) {
    case IDB_CHECKED:
        return checkBox(true);
    case IDB_UNCHECKED:
        return checkBox(false);
    case IDB_TILE_BACKGROUND:
        return gradientImage(240, 128, QColor(250, 250, 252), QColor(214, 222, 234), QColor(150, 160, 180));
    case IDB_TILE_BACKGROUND_FOCUSED:
        return gradientImage(240, 128, QColor(255, 248, 230), QColor(248, 213, 151), QColor(240, 128, 10));
    case IDB_BLOCK_NEUTRAL:
        return gradientImage(112, 74, QColor(90, 96, 110), QColor(40, 44, 56), QColor(30, 30, 40));
    case IDB_BLOCK_RISE:
        return gradientImage(112, 74, QColor(60, 140, 255), QColor(0, 70, 200), QColor(0, 40, 140));
    case IDB_BLOCK_FALL:
        return gradientImage(112, 74, QColor(240, 80, 80), QColor(180, 0, 0), QColor(120, 0, 0));
    case IDB_ARROW_RISE:
        return arrow(true);
    case IDB_ARROW_FALL:
        return arrow(false);
    case IDB_MENU_HOVER:
        return menuButton(0);
    case IDB_MENU_PRESSED:
        return menuButton(2);
    case IDB_MENU_NORMAL:
        return menuButton(1);
    case IDB_DOCK_HOVER:
        return dockButton(0);
    case IDB_DOCK_PRESSED:
        return dockButton(2);
    case IDB_DOCK_NORMAL:
        return dockButton(1);
    default:
        return {};
    }
}

} // namespace

void RegisterProgramPicture(int id, const QImage& image)
{
    std::lock_guard lock(programMutex());
    // Registering a number again replaces its picture. Copies handed out earlier keep the old
    // image.
    programPictures()[id] = image;
}

void ClearProgramPictures()
{
    std::lock_guard lock(programMutex());
    programPictures().clear();
}

QImage ProgramPicture(int id)
{
    std::lock_guard lock(programMutex());
    auto it = programPictures().find(id);
    // The copy is made while the lock is held. Using find instead of the index operator keeps
    // lookups of unknown numbers from adding empty entries.
    return it == programPictures().end() ? QImage() : it->second;
}

QImage LibraryPicture(int id)
{
    static std::mutex mutex;
    static std::map<int, QImage> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(id);
    // Drawing under the lock means each picture is made once, even when two threads ask together.
    // Unknown numbers are cached too, as null images.
    if (it == cache.end())
        it = cache.emplace(id, makeLibraryPicture(id)).first;
    return it->second;
}

QImage WithTransparentColour(const QImage& image, QColor transparent)
{
    if (image.isNull())
        return image;
    // This format does not premultiply colours by alpha, so they can be compared exactly, and its
    // 32 bit pixels allow the cast to QRgb below.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent.rgb() & 0xFFFFFFu;
    for (int y = 0; y < out.height(); ++y) {
        // Only fully opaque pixels of exactly this colour are cleared. With black, 0xFF000000
        // becomes 0, while 0x80000000 and the near black 0xFF010101 stay.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(line[x]) == 255 && (line[x] & 0xFFFFFFu) == key)
                line[x] = 0;
    }
    return out;
}

} // namespace glenta
