#pragma once

#include <QImage>
#include <QSize>

#include <vector>

// The memory of a chart view's picture outlives the view: the last view to close leaves
// its picture here and the next view of that size takes it. A picture is a few
// megabytes; handed out fresh, each of its pages is zeroed and faulted in by the system
// on first touch, which costs far more than painting the chart into it. Holds at most
// one picture; the GUI thread's alone. The same goes for the buffer a view copies the
// crosshair's strips of its picture into.
class PPictureStore {
public:
    static PPictureStore& Instance();

    // A 32-bit RGB picture of `size`: the kept one when it has that size and no other
    // holder (it is then no longer kept), otherwise a new one. Its pixels are undefined.
    QImage Take(const QSize& size);
    // Keeps `picture` (a null one keeps nothing) in place of any picture kept before.
    void Keep(QImage picture);
    // The kept strips buffer (empty when none; it is then no longer kept). Its pixels are
    // undefined.
    std::vector<QRgb> TakeStrips();
    // Keeps `strips` in place of any buffer kept before (a buffer without memory keeps
    // nothing: a view closed twice must not drop the buffer it left the first time).
    void KeepStrips(std::vector<QRgb> strips);
    // Lets the kept picture and strips buffer go.
    void Clear()
    {
        m_kept = QImage();
        m_keptStrips = {};
    }
    // The bytes of the kept picture (0 when none).
    qsizetype KeptBytes() const { return m_kept.sizeInBytes(); }

private:
    QImage m_kept;
    std::vector<QRgb> m_keptStrips;
};
