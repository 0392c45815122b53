// The chart view's picture: the full and partial renders into the cached picture and
// the window's painting from it, with the crosshair and the cursor price line over it.
#include "PPictureStore.h"
#include "TDrawView.h"

#include <PShapeDraw.h>
#include <PUtilData.h>

#include <platform/base/VectorState.h>
#include <platform/gdi/QtDC.h>

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <exception>

using namespace platform::gdi;


QRegion TDrawView::CrosshairRegion() const
{
    const TRect& r = m_chartRect;
    const int w = r.Width();
    const int h = r.Height();
    QRegion region;
    const int left = LeftPanelWidth();
    if (left > 0)
        region += QRect(r.Left, r.Top, left, h);
    const int right = RightAxisWidth();
    if (right > 0)
        region += QRect(r.Right - right, r.Top, right, h);
    region += QRect(r.Left, r.Bottom - kTimeAxisHeight, w, kTimeAxisHeight);
    if (ClientArea) {
        int top = r.Top;
        for (int height : ClientArea->GetDrawAreaHeights()) {
            region += QRect(r.Left, top, w, std::min(kTitleHeight + 1, std::max(0, height)));
            top += height;
        }
    }
    return region;
}

void TDrawView::flushRender()
{
    if (!m_renderPending)
        return;
    m_forceRender = true;
    RenderView(true);
    m_forceRender = false;
}

void TDrawView::RenderView(bool full)
{
    // Loading a view (layout, period, contract, size) asks for a render after each
    // step; before the view is first shown they come down to one, when it is first
    // painted or shown.
    if (!m_shownOnce && !m_forceRender && !isVisible()) {
        m_renderPending = true;
        return;
    }
    if (m_renderPending)
        full = true;
    m_renderPending = false;
    platform::ClearUpperVectorState();
    const QSize size(std::max(1, m_chartRect.Width()), std::max(1, m_chartRect.Height()));
    if (m_bitmap.size() != size) {
        m_bitmap = QImage();
        m_bitmap = PPictureStore::Instance().Take(size);
        full = true;
    }
    // A partial render restores the strips the last full render kept; once the panes
    // have moved since, only a full render is right.
    const QRegion strips = CrosshairRegion().intersected(QRect(QPoint(0, 0), size));
    if (!full && strips != m_plainRegion)
        full = true;
    if (full) {
        // The chart without anything that follows the cursor.
        ++m_fullRenders;
        {
            QtDC dc(m_bitmap);
            // The client area paints every pixel of its own rectangle; the background
            // goes only around it.
            const TRect whole{0, 0, size.width(), size.height()};
            const COLORREF background = PUtilData::Instance()->GetColor(CLR_BACKGROUND);
            const bool areaPaints = ClientArea && ClientArea->HasRect();
            if (areaPaints)
                FillRectExcept(dc, whole, background, {ClientArea->GetRect()});
            else
                dc.FillSolidRect(whole, background);
            if (ClientArea) {
                try {
                    ClientArea->Paint(dc, true);
                } catch (const std::exception& e) {
                    ReportError("RenderView", e.what());
                    if (areaPaints)
                        dc.FillSolidRect(ClientArea->GetRect(), background);
                }
            }
        }
        m_plainRegion = strips;
        size_t pixels = 0;
        for (const QRect& r : strips)
            pixels += static_cast<size_t>(r.width()) * static_cast<size_t>(r.height());
        if (m_plainPixels.capacity() == 0)
            m_plainPixels = PPictureStore::Instance().TakeStrips();
        // Grown only: the pixels past the strips of this render are left unused.
        if (m_plainPixels.size() < pixels)
            m_plainPixels.resize(pixels);
        QRgb* out = m_plainPixels.data();
        for (const QRect& r : strips) {
            for (int y = 0; y < r.height(); ++y, out += r.width())
                std::memcpy(out, m_bitmap.constScanLine(r.top() + y) + r.left() * 4,
                            static_cast<size_t>(r.width()) * 4);
        }
    } else {
        // The axes, the time axis and the title rows come back clean from the strips of
        // the last full render; the title rows, which show the values at the selected
        // bar, are drawn again. The plots are left as they are.
        const QRgb* in = m_plainPixels.data();
        for (const QRect& r : m_plainRegion) {
            for (int y = 0; y < r.height(); ++y, in += r.width())
                std::memcpy(m_bitmap.scanLine(r.top() + y) + r.left() * 4, in,
                            static_cast<size_t>(r.width()) * 4);
        }
        if (ClientArea) {
            QtDC dc(m_bitmap);
            for (PIdxDrawArea* pane : ClientArea->GetDrawAreas()) {
                if (!pane->HasRect())
                    continue;
                const TRect& r = pane->GetRect();
                dc.SelectClipRgn(TRect{r.Left, r.Top, r.Right, std::min(r.Bottom, r.Top + kTitleHeight + 1)});
                try {
                    pane->Draw(dc, false);
                } catch (const std::exception& e) {
                    ReportError("RenderView", e.what());
                }
            }
            dc.SelectClipRgn(std::nullopt);
        }
    }
    {
        QtDC dc(m_bitmap);
        DrawCursorLabels(dc);
        DrawCycleLabel(dc);
        dc.SetBkMode(TRANSPARENT);
        DrawPriceTags(dc);
        DrawCursorPriceTag(dc);
    }

    QRegion dirty;
    const QRect clip = PlotClip();
    const int oldPriceLine = m_priceLineY;
    m_priceLineY = m_technicalView && m_cursorOverAxis && !m_cursorPriceText.empty() ? m_cursorY : -1;
    if (full) {
        m_crossShown = !m_cursorOutsidePlot &&
                       ((m_selectedPoint.x == m_mouseX && m_selectedPoint.y == m_mouseY) || m_keyboardMove);
        const QPoint at(m_selectedPoint.x, m_selectedPoint.y);
        if (m_crossShown)
            m_crossLine.Draw(at, clip);
        else
            m_crossLine.Erase();
        m_drawnPoint = m_selectedPoint;
        update();
        return;
    }
    dirty += CrosshairRegion();
    dirty += m_crossLine.Draw(QPoint(m_selectedPoint.x, m_selectedPoint.y), clip);
    m_crossShown = true;
    m_drawnPoint = m_selectedPoint;
    const int lineWidth = clip.width();
    if (oldPriceLine >= 0)
        dirty += QRect(clip.left(), oldPriceLine, lineWidth, 1);
    if (m_priceLineY >= 0)
        dirty += QRect(clip.left(), m_priceLineY, lineWidth, 1);
    update(dirty);
}

void TDrawView::paintEvent(QPaintEvent* e)
{
    Guard("FormPaint", [&] {
        flushRender();
        QPainter p(this);
        const QRect picture(m_chartRect.Left, m_chartRect.Top, m_bitmap.width(), m_bitmap.height());
        // Every pixel of the picture is opaque, so its bytes read the same as 32-bit RGB or
        // as premultiplied ARGB: shown in the window's own format, no conversion runs.
        QImage::Format format = m_bitmap.format();
        if (QPaintEngine* engine = p.paintEngine()) {
            QPaintDevice* device = engine->paintDevice();
            if (device && device->devType() == QInternal::Image) {
                const QImage::Format target = static_cast<QImage*>(device)->format();
                if (target == QImage::Format_ARGB32_Premultiplied || target == QImage::Format_ARGB32)
                    format = target;
            }
        }
        // Each rectangle is copied under a rectangular clip, which lets the painter copy
        // whole lines instead of blending span by span.
        auto show = [&](const QRect& target, const QImage& image, QPoint at) {
            p.setClipRect(target);
            p.drawImage(at, image);
        };
        const QRegion region = e->region();
        for (const QRect& r : region) {
            const QRect inside = r.intersected(picture);
            if (!inside.isEmpty()) {
                const QRect source = inside.translated(-picture.topLeft());
                const QImage part(m_bitmap.constBits() + source.y() * m_bitmap.bytesPerLine() + source.x() * 4,
                                  source.width(), source.height(), m_bitmap.bytesPerLine(), format);
                show(inside, part, inside.topLeft());
            }
            if (inside != r) {
                p.setClipRegion(QRegion(r).subtracted(QRegion(picture)));
                p.fillRect(r, Qt::black);
            }
        }
        // The crosshair and the cursor price line: the picture's pixels XOR light grey.
        QRegion lines;
        const QRect clip = PlotClip();
        if (m_crossShown && m_crossLine.Drawn() && !m_crossLine.hidden)
            lines += m_crossLine.Strips(m_crossLine.Point(), clip);
        if (m_priceLineY >= 0)
            lines += QRect(clip.left(), m_priceLineY, clip.width(), 1);
        for (const QRect& r : lines.intersected(region).intersected(picture)) {
            QImage strip = m_bitmap.copy(r.translated(-picture.topLeft()));
            for (int y = 0; y < strip.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
                for (int x = 0; x < strip.width(); ++x)
                    row[x] ^= 0x00C0C0C0u;
            }
            show(r, strip, r.topLeft());
        }
    });
}
