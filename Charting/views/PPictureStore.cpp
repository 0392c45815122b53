#include "PPictureStore.h"

#include <utility>

PPictureStore& PPictureStore::Instance()
{
    static PPictureStore store;
    return store;
}

QImage PPictureStore::Take(const QSize& size)
{
    // A picture someone else still holds (a copy of a view's picture) would be copied
    // on its first write: no memory saved, so a new one serves as well.
    if (!m_kept.isNull() && m_kept.size() == size && m_kept.format() == QImage::Format_RGB32 &&
        m_kept.isDetached())
        return std::exchange(m_kept, QImage());
    return QImage(size, QImage::Format_RGB32);
}

void PPictureStore::Keep(QImage picture)
{
    if (picture.isNull())
        return;
    m_kept = std::move(picture);
}

std::vector<QRgb> PPictureStore::TakeStrips()
{
    return std::exchange(m_keptStrips, {});
}

void PPictureStore::KeepStrips(std::vector<QRgb> strips)
{
    if (strips.capacity() == 0)
        return;
    m_keptStrips = std::move(strips);
}
