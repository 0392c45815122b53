// The chart view: layout, state, drawing from the cached picture, following the data.
#include "TDrawView.h"

#include "PViewLabels.h"

#include <frame/TMainFrame.h>

#include <PModulePath.h>
#include <PShapeDraw.h>
#include <PTechIndex.h>
#include <PUtilData.h>
#include <wkl/common/PSingletonHolder.h>

#include <platform/base/Debug.h>
#include <platform/base/IniFile.h>
#include <platform/base/Numbers.h>
#include <platform/gdi/QtDC.h>

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

using namespace platform::gdi;

namespace {

PModulePath* modulePath() { return wkl::PSingletonHolder<PModulePath>::Instance(); }

std::string trText(const std::string& text) { return PChartStringResource::Instance()->Tr(text); }

// A tag: a rectangle filled with one colour and framed one pixel wide in the frame
// colour, with its text over it on a transparent background.
void drawTag(DeviceContext& dc, const TRect& rect, COLORREF fill, COLORREF textColour, int textX, int textY,
             const std::string& text)
{
    if (rect.IsEmpty())
        return;
    auto* util = PUtilData::Instance();
    DrawFilledRect(dc, rect, util->GetColor(CLR_DRAWAREA_FRAME), 1, fill);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(textColour);
    dc.TextOut(textX, textY, text);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
}

} // namespace

// ---- the data listener ----

TDrawView::PDataUpdate::~PDataUpdate()
{
    if (m_series != nullptr)
        m_series->RemoveDependent(this);
}

void TDrawView::PDataUpdate::Invalidate()
{
    PIdxDataBase::Invalidate();
    if (m_view)
        m_view->QueueRefresh();
}

void TDrawView::PDataUpdate::Update()
{
    if (m_view)
        m_view->QueueRefresh();
}

void TDrawView::PDataUpdate::Watch(PIdxDataBase* series)
{
    if (m_series == series)
        return;
    if (m_series != nullptr)
        m_series->RemoveDependent(this);
    m_series = series;
    if (series != nullptr)
        series->AddDependent(this);
}

// ---- hooks ----

TDrawView::HotKeyLookupFn& TDrawView::HotKeyLookup()
{
    static HotKeyLookupFn f = [](TDrawView& view, int key, Qt::KeyboardModifiers modifiers) {
        return DefaultHotKey(view, key, modifiers);
    };
    return f;
}

TDrawView::KeyboardWizardFn& TDrawView::KeyboardWizard()
{
    static KeyboardWizardFn f;
    return f;
}

std::function<void(TDrawView&)>& TDrawView::ColourDialog()
{
    static std::function<void(TDrawView&)> f;
    return f;
}

std::function<void(TDrawView&)>& TDrawView::HotKeyDialog()
{
    static std::function<void(TDrawView&)> f;
    return f;
}

std::function<QPrinter*()>& TDrawView::SharedPrinter()
{
    static std::function<QPrinter*()> f = []() -> QPrinter* {
        static QPrinter* printer = nullptr;
        if (printer == nullptr)
            printer = new QPrinter(QPrinter::HighResolution); // shared by every view, never freed
        return printer->isValid() ? printer : nullptr;
    };
    return f;
}

std::function<void(const std::string&)>& TDrawView::ShowMessage()
{
    static std::function<void(const std::string&)> f = [](const std::string& text) {
        QMessageBox::warning(nullptr, QStringLiteral("Chart"), QString::fromStdString(text));
    };
    return f;
}

// ---- creation ----

TDrawView::TDrawView(TMainFrame& frame, QWidget* parent) : TChildView(parent), m_frame(frame)
{
    setObjectName(QStringLiteral("ChartView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    WatchPage = new QFrame(this);
    WatchPage->setObjectName(QStringLiteral("WatchPage"));
    WatchPage->setFrameShape(QFrame::Box);
    WatchPage->setGeometry(1, 1, 87, 136);
    WatchPage->installEventFilter(this);
    BuildMenu();
    PChartStringResource::Instance()->TranslateComponent(this);
    FormCreate();
}

TDrawView::~TDrawView()
{
    FormDestroy();
}

void TDrawView::FormCreate()
{
    m_dataListener = new PDataUpdate(*this);
    m_chartRect = TRect{0, 0, width(), height()};
    m_bitmap = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    m_bitmap.fill(Qt::black);
    m_cursorOutsidePlot = true;
    m_cursorOverAxis = false;
    if (MILanguage)
        MILanguage->menuAction()->setVisible(false); // the language changes through the control
}

void TDrawView::FormShow()
{
    if (ClientArea)
        ClientArea->SetPeriod(m_periodType, m_periodCount);
    AttachDataListener();
    RenderView(true);
}

void TDrawView::FormClose()
{
    // The printer is the process's; the view only forgets it.
}

void TDrawView::FormDestroy()
{
    if (m_dataListener != nullptr) {
        m_dataListener->Detach();
        m_dataListener = nullptr;
    }
    m_bitmap = QImage();
}

void TDrawView::showEvent(QShowEvent* e)
{
    m_shownOnce = true;
    TChildView::showEvent(e);
    Guard("FormShow", [&] { FormShow(); });
}

void TDrawView::closeEvent(QCloseEvent* e)
{
    Guard("FormClose", [&] { FormClose(); });
    TChildView::closeEvent(e);
}

void TDrawView::resizeEvent(QResizeEvent* e)
{
    TChildView::resizeEvent(e);
    Guard("FormResize", [&] { FormResize(); });
}

// ---- geometry ----

int TDrawView::LeftPanelWidth() const
{
    return std::max(0, modulePath()->LeftPanelWidth);
}

int TDrawView::RightAxisWidth() const
{
    if (PIdxDrawArea* pane = FirstPane())
        return pane->GetRightAxisWidth();
    return 0;
}

QRect TDrawView::PlotClip() const
{
    const TRect& r = m_chartRect;
    const int left = r.Left + LeftPanelWidth();
    const int right = r.Right - RightAxisWidth();
    const int bottom = r.Bottom - kTimeAxisHeight;
    return QRect(left, r.Top, std::max(0, right - left), std::max(0, bottom - r.Top));
}

PIdxDrawArea* TDrawView::FirstPane() const
{
    if (!ClientArea)
        return nullptr;
    const auto panes = ClientArea->GetDrawAreas();
    return panes.empty() ? nullptr : panes.front();
}

PIndex* TDrawView::FirstIndex() const
{
    PIdxDrawArea* pane = FirstPane();
    if (pane == nullptr)
        return nullptr;
    const auto indexes = pane->GetIndexes();
    return indexes.empty() ? nullptr : indexes.front();
}

int TDrawView::MainDataCount() const
{
    if (!ClientArea)
        return 0;
    if (m_periodType == 1) {
        PIndex* index = FirstIndex();
        return index ? index->GetDataCount() : 0;
    }
    return ClientArea->GetDataCount();
}

std::optional<PIndexRange> TDrawView::Range() const
{
    if (!ClientArea)
        return std::nullopt;
    if (PIndex* index = FirstIndex())
        return index->HasRange() ? std::optional<PIndexRange>(index->GetRange()) : std::nullopt;
    try {
        return ClientArea->GetRange();
    } catch (const std::exception&) {
        return std::nullopt; // no range set yet
    }
}

int TDrawView::PlotWidth() const
{
    if (PIndex* index = FirstIndex(); index && index->HasRect())
        return index->GetRect().Width();
    return std::max(1, PlotClip().width() - 2);
}

bool TDrawView::AllBarsVisible() const
{
    const auto range = Range();
    if (!range)
        return true;
    return range->firstBar <= 0 && range->lastBar >= MainDataCount();
}

// ---- rendering ----

void TDrawView::ReportError(const char* where, const char* what)
{
    platform::debugOutput(std::string("TDrawView::") + where + ": " + what + "\n");
}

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
    const QSize size(std::max(1, m_chartRect.Width()), std::max(1, m_chartRect.Height()));
    if (m_bitmap.size() != size || m_plain.size() != size) {
        m_bitmap = QImage(size, QImage::Format_RGB32);
        m_plain = QImage(size, QImage::Format_RGB32);
        full = true;
    }
    if (full) {
        // The chart without anything that follows the cursor.
        ++m_fullRenders;
        QtDC dc(m_plain);
        dc.FillSolidRect(TRect{0, 0, size.width(), size.height()}, PUtilData::Instance()->GetColor(CLR_BACKGROUND));
        if (ClientArea) {
            try {
                ClientArea->Paint(dc, true);
            } catch (const std::exception& e) {
                ReportError("RenderView", e.what());
            }
        }
        std::memcpy(m_bitmap.bits(), m_plain.constBits(), static_cast<size_t>(m_plain.sizeInBytes()));
    } else {
        // The axes, the time axis and the title rows come back clean from the plain
        // picture; the title rows, which show the values at the selected bar, are drawn
        // again. The plots are left as they are.
        for (const QRect& r : CrosshairRegion().intersected(QRect(QPoint(0, 0), size))) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                std::memcpy(m_bitmap.scanLine(y) + r.left() * 4, m_plain.constScanLine(y) + r.left() * 4,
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

void TDrawView::DrawCursorLabels(DeviceContext& dc)
{
    if (m_cursorOutsidePlot || !ClientArea)
        return;
    if (!(m_selectedPoint.x == m_mouseX || m_selectedPoint.y == m_mouseY || m_keyboardMove))
        return;
    const TRect& R = m_chartRect;
    const TPoint point{m_selectedPoint.x - R.Left, m_selectedPoint.y - R.Top};
    const std::uint64_t hit = ClientArea->HitTest(point);
    const int place = PClientArea::HitPlace(hit);
    const int region = PClientArea::HitRegion(hit);
    const auto panes = ClientArea->GetDrawAreas();
    if (place < 1)
        return;
    const size_t pane = static_cast<size_t>((place - 1) / 2);
    if (!(region == kRegionPlot || m_selectedTime || m_selectedValue))
        return;

    m_valueText.clear();
    std::optional<double> value;
    std::optional<int> bar;
    const auto range = Range();
    if (pane < panes.size() && range) {
        const auto indexes = panes[pane]->GetIndexes();
        if (!indexes.empty() && indexes.front()->HasRect()) {
            PIndex* index = indexes.front();
            PTPoint pt(static_cast<int>(point.x - range->barWidth / 2), point.y);
            if (pt.ToData(index->GetIndexRect(), index->GetRect())) {
                value = pt.Data().value;
                bar = pt.Data().index;
            }
        }
    }
    if (m_selectedValue)
        value = *m_selectedValue;

    auto* util = PUtilData::Instance();
    const int decimals = modulePath()->Decimals;
    std::string valueLabel;
    if (value && (region == kRegionPlot || m_selectedValue))
        valueLabel = viewlabels::ValueText(*value, decimals);
    std::string relativeLabel;
    if ((m_periodType == 0 || m_periodType == 1) && pane == 0 && value) {
        PIndex* main = FirstIndex();
        PIdxData* data = main ? main->GetData() : nullptr;
        if (data && data->GetTickData())
            relativeLabel = viewlabels::RelativeText(*value, data->GetTickReferencePrice());
    }
    std::string timeLabel;
    const int count = ClientArea->GetDataCount();
    if (m_selectedTime) {
        timeLabel = viewlabels::TimeText(m_periodType, *m_selectedTime);
    } else if (region == kRegionPlot && bar && *bar >= 0 && *bar < count) {
        ClientArea->SetSelectedBar(*bar);
        const PTDateTime t = ClientArea->GetSelectedBarTime();
        ClientArea->SetSelectedBar(m_selectedBar);
        timeLabel = viewlabels::TimeText(m_periodType, t);
    }

    const COLORREF fill = util->GetColor(CLR_TEXT_CURPOINT_BACKGROUND);
    const COLORREF text = util->GetColor(CLR_TEXT_CURPOINT);
    const int left = LeftPanelWidth();
    const int axisLeft = R.Right - RightAxisWidth();
    if (!valueLabel.empty()) {
        m_valueText = valueLabel;
        const TSize ext = dc.GetTextExtent(valueLabel);
        const int top = R.Top + point.y - ext.cy / 2;
        if (left > 0)
            drawTag(dc, TRect{R.Left, top, R.Left + left, top + ext.cy}, fill, text, R.Left + left - ext.cx - 1, top,
                    valueLabel);
        drawTag(dc, TRect{axisLeft, top, R.Right, top + ext.cy}, fill, text, axisLeft + 2, top, valueLabel);
    }
    if (!relativeLabel.empty()) {
        const TSize ext = dc.GetTextExtent(relativeLabel);
        const int top = R.Top + point.y - ext.cy / 2;
        drawTag(dc, TRect{axisLeft, top, R.Right, top + ext.cy}, fill, text, axisLeft, top, relativeLabel);
    }
    if (!timeLabel.empty()) {
        const TSize ext = dc.GetTextExtent(timeLabel);
        int l = R.Left + point.x - ext.cx / 2 - 1;
        int r = l + ext.cx + 1;
        if (r > R.Right) {
            l -= r - R.Right;
            r = R.Right;
        }
        if (l < R.Left) {
            r += R.Left - l;
            l = R.Left;
        }
        drawTag(dc, TRect{l, R.Bottom - kTimeAxisHeight, r, R.Bottom - 5}, fill, text, l + 1,
                R.Bottom - kTimeAxisHeight, timeLabel);
    }
}

void TDrawView::DrawCycleLabel(DeviceContext& dc)
{
    const std::string label = viewlabels::CycleText(m_periodType, m_periodCount, trText);
    if (label.empty())
        return;
    const TSize ext = dc.GetTextExtent(label);
    const int w = m_chartRect.Width();
    const int h = m_chartRect.Height();
    const int x = LeftPanelWidth() != 0 ? 2 : w - 56;
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF old = dc.SetTextColor(PUtilData::Instance()->GetColor(CLR_DRAWAREA_COORD_TEXT));
    dc.TextOut(x, h - ext.cy - 2, label);
    dc.SetTextColor(old);
    dc.SetBkMode(oldMode);
}

void TDrawView::DrawPriceTags(DeviceContext& dc)
{
    if (!m_technicalView || !m_rsiSignal)
        return;
    auto* util = PUtilData::Instance();
    const TRect& R = m_chartRect;
    const int left = LeftPanelWidth();
    const int axisLeft = R.Right - RightAxisWidth();
    auto tag = [&](double price, int y, bool onLeft, COLORREF fill, COLORREF textColour) {
        const std::string text = platform::formatNumber(price);
        const TSize ext = dc.GetTextExtent(text);
        const int top = y - ext.cy / 2 + R.Top;
        const int bottom = y + ext.cy / 2 + 2 + R.Top;
        if (onLeft)
            drawTag(dc, TRect{R.Left, top, R.Left + left, bottom}, fill, textColour, R.Left + left - ext.cx - 1, top,
                    text);
        else
            drawTag(dc, TRect{axisLeft, top, R.Right, bottom}, fill, textColour, axisLeft + 2, top, text);
    };
    const PRSIsignal& s = *m_rsiSignal;
    if (s.offerShown && s.offerPrice > 0)
        tag(s.offerPrice, s.offerY, left >= 1, util->GetColor(CLR_SELL_BACKGROUND), util->GetColor(CLR_SELL_TEXT));
    if (s.bidShown && s.bidPrice > 0)
        tag(s.bidPrice, s.bidY, false, util->GetColor(CLR_BUY_BACKGROUND), util->GetColor(CLR_BUY_TEXT));
}

void TDrawView::DrawCursorPriceTag(DeviceContext& dc)
{
    if (!m_technicalView || !m_cursorOverAxis || m_cursorPriceText.empty())
        return;
    auto* util = PUtilData::Instance();
    Font bold = dc.GetFont();
    bold.size = 12;
    bold.bold = true;
    const Font old = dc.SelectFont(bold);
    const TRect& R = m_chartRect;
    const std::string& text = m_cursorPriceText;
    const TSize ext = dc.GetTextExtent(text);
    const int top = m_cursorY - ext.cy / 2 + R.Top;
    const int bottom = m_cursorY + ext.cy / 2 + 2 + R.Top;
    const COLORREF fill = util->GetColor(31);
    const COLORREF colour = util->GetColor(32);
    const int axisLeft = R.Right - RightAxisWidth();
    drawTag(dc, TRect{axisLeft, top, R.Right, bottom}, fill, colour, axisLeft + 2, top, text);
    const int left = LeftPanelWidth();
    if (left > 0)
        drawTag(dc, TRect{R.Left, top, R.Left + left, bottom}, fill, colour, R.Left + left - ext.cx - 1, top, text);
    dc.SelectFont(old);
}

// ---- the instrument, the period and the data ----

void TDrawView::SelectStock(int index, const PTStockInfo&)
{
    Guard("SelectStock", [&] { SelectStock(index); });
}

void TDrawView::SelectStock(int index)
{
    if (index == m_currentContract)
        return;
    const auto& contracts = m_frame.Contracts();
    if (index < -1 || index >= static_cast<int>(contracts.size()))
        return; // not a contract of the frame's list
    m_currentContract = index;
    if (index == -1) {
        if (ClientArea) {
            auto stocks = ClientArea->GetStocks();
            if (!stocks.empty()) {
                stocks.front().Code.clear();
                stocks.front().Source.clear();
                stocks.front().Market.clear();
                stocks.front().Symbol.clear();
                ClientArea->SetStocks(stocks);
            }
        }
        m_frame.setWindowTitle(QStringLiteral("Chart"));
    } else {
        const PTStockInfo& stock = contracts[static_cast<size_t>(index)];
        if (PIdxDrawArea* pane = FirstPane())
            pane->ResetValueMargin();
        m_shiftHeld = false;
        if (m_stockIdArray.empty()) {
            if (ClientArea) {
                auto stocks = ClientArea->GetStocks();
                if (stocks.empty())
                    stocks.emplace_back();
                stocks.front() = stock;
                ClientArea->SetStocks(stocks);
            }
        } else {
            UpdateStocks();
        }
        m_frame.setWindowTitle(QString::fromStdString("Chart - " + stock.Source + " - " + stock.Market + " - " +
                                                      stock.Code + " - " + stock.Symbol));
        SetContractMenu(stock.Symbol);
    }
    AttachDataListener();
    RenderView(true);
}

void TDrawView::SetContractMenu(const std::string&) {}

void TDrawView::SetPeriod(int type, int count)
{
    if (type == m_periodType && count == m_periodCount)
        return;
    if (PIdxDrawArea* pane = FirstPane())
        pane->ResetValueMargin();
    m_shiftHeld = false;
    m_periodType = type;
    m_periodCount = count;
    if (ClientArea)
        ClientArea->SetPeriod(type, count);
    AttachDataListener();
    RenderView(true);
}

void TDrawView::UpdateStocks()
{
    if (!ClientArea)
        return;
    const auto& contracts = m_frame.Contracts();
    auto contract = [&](int i) {
        return i >= 0 && i < static_cast<int>(contracts.size()) ? contracts[static_cast<size_t>(i)] : PTStockInfo{};
    };
    std::vector<PTStockInfo> stocks;
    stocks.push_back(contract(m_currentContract));
    for (int id : m_stockIdArray)
        stocks.push_back(contract(id));
    ClientArea->SetStocks(stocks);
    if (m_currentContract < 0)
        return;
    PIdxDrawArea* pane = FirstPane();
    if (pane == nullptr)
        return;
    // Overlay indicator k gets the list that starts with overlay k.
    const auto indexes = pane->GetIndexes();
    std::vector<PTStockInfo> rotated = stocks;
    for (size_t k = indexes.size(); k-- > 1;) {
        std::rotate(rotated.rbegin(), rotated.rbegin() + 1, rotated.rend());
        indexes[k]->SetStocks(rotated);
    }
}

void TDrawView::ApplyTickRange()
{
    const int w = PlotWidth();
    const int count = std::max(1, ClientArea->GetDataCount());
    const float width = static_cast<float>(std::max(w - 1, 1)) / static_cast<float>(count);
    ClientArea->SetRange(0, width, 0.0f);
    m_firstBarTime.reset();
    m_atRightEdge = true;
}

void TDrawView::FollowFirstBarTime()
{
    const auto range = Range();
    const int count = ClientArea->GetDataCount();
    if (m_periodType >= 2 && range && range->firstBar >= 0 && range->firstBar < count) {
        ClientArea->SetSelectedBar(range->firstBar);
        m_firstBarTime = ClientArea->GetSelectedBarTime();
        ClientArea->SetSelectedBar(m_selectedBar);
    } else {
        m_firstBarTime.reset();
    }
}

void TDrawView::SetRangeAtNewest(float width, float gap)
{
    const int visible = zoom::VisibleBars(width, gap, PlotWidth());
    int first = ClientArea->GetDataCount() - visible;
    if (first < 0) {
        first = 0;
        if (m_periodType > 1)
            RequestMoreHistory();
    }
    ClientArea->SetRange(first, width, gap);
    FollowFirstBarTime();
    RequestOverlayHistory();
    m_atRightEdge = true;
}

void TDrawView::AttachDataListener()
{
    if (!ClientArea)
        return;
    PIndex* index = FirstIndex();
    PIdxData* data = index ? index->GetData() : nullptr;
    if (m_dataListener != nullptr)
        m_dataListener->Watch(data ? data->GetWatchedSeries() : nullptr);
    if (m_periodType == 0 || m_periodType == 1) {
        if (PIdxDrawArea* pane = FirstPane())
            pane->SetScreenMid(data && data->GetTickData() ? data->GetTickReferencePrice() : 1.0f);
    }
    if (m_periodType == 1) {
        ApplyTickRange();
        m_selectedBar = (index ? index->GetDataCount() : 0) - 1;
    } else {
        const zoom::Step& step = zoom::kSteps[StepPitch];
        SetRangeAtNewest(step.width, step.gap);
        m_selectedBar = ClientArea->GetDataCount() - 1;
    }
    ClientArea->SetSelectedBar(m_selectedBar);
    UpdateSelection();
}

void TDrawView::QueueRefresh()
{
    // A data change marks and notifies along every dependent; one refresh per turn of
    // the event loop follows all of them.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_refreshQueued = false;
            Guard("RefreshData", [&] { RefreshData(); });
        },
        Qt::QueuedConnection);
}

void TDrawView::RefreshData()
{
    if (!ClientArea)
        return;
    ClientArea->RecalculateAll();
    if (m_periodType == 0 || m_periodType == 1) {
        PIndex* index = FirstIndex();
        PIdxData* data = index ? index->GetData() : nullptr;
        if (PIdxDrawArea* pane = FirstPane())
            pane->SetScreenMid(data && data->GetTickData() ? data->GetTickReferencePrice() : 1.0f);
    }
    if (m_periodType == 1) {
        ApplyTickRange();
        const int count = MainDataCount();
        if (m_selectedBar < 0 || m_selectedBar >= count) {
            m_selectedBar = count - 1;
            ClientArea->SetSelectedBar(m_selectedBar);
            UpdateSelection();
        } else if (m_selectedTime) {
            UpdateSelection();
        }
    } else {
        const auto before = Range();
        ClientArea->Relayout();
        if (m_atRightEdge && before) {
            SetRangeAtNewest(before->barWidth, before->barGap);
            ClientArea->SetSelectedBar(m_selectedBar);
        }
        RequestOverlayHistory();
        const auto now = Range();
        const int first = now ? now->firstBar : 0;
        const int oldEnd = before ? before->lastBar : 0;
        if (m_selectedBar < first || m_selectedBar >= oldEnd || m_selectedBar >= ClientArea->GetDataCount()) {
            m_selectedBar = first;
            ClientArea->SetSelectedBar(m_selectedBar);
            UpdateSelection();
        } else if (m_selectedTime) {
            UpdateSelection();
        }
    }
    RenderView(true);
}

void TDrawView::UpdateSelection()
{
    if (!ClientArea)
        return;
    const int count = ClientArea->GetDataCount();
    if (m_selectedBar >= 0 && m_selectedBar < count)
        m_selectedTime = ClientArea->GetSelectedBarTime();
    else
        m_selectedTime.reset();
    if (FirstPane() == nullptr)
        return;
    TPoint point;
    if (ClientArea->GetBarPoint(point))
        m_selectedPoint = point;
    m_selectedValue.reset();
    PIndex* index = FirstIndex();
    if (index == nullptr)
        return;
    if (m_periodType == 0 || m_periodType == 1) {
        const auto shapes = index->GetIdxShapes();
        if (shapes.empty() || m_selectedBar < 0 || m_selectedBar >= shapes.front()->GetPointCount())
            return;
        const PTPoint p = shapes.front()->GetPoint(m_selectedBar);
        if (p.HasData())
            m_selectedValue = p.Data().value;
        return;
    }
    PIdxData* data = index->GetData();
    if (data == nullptr || data->GetTeckData() == nullptr)
        return;
    const int position = data->FindBarPos(m_selectedBar);
    if (position < 0 || position >= data->GetBarCount())
        return;
    m_selectedValue = static_cast<float>(data->GetBar(position).close);
}

void TDrawView::FormResize()
{
    m_chartRect = TRect{0, 0, width(), height()};
    if (ClientArea) {
        ClientArea->SetRect(TRect{0, 0, width(), height()});
        if (m_periodType == 1) {
            ApplyTickRange();
            UpdateSelection();
        } else if (const auto range = Range()) {
            if (range->lastBar >= ClientArea->GetDataCount()) {
                m_atRightEdge = true;
            } else if (m_selectedBar >= range->lastBar) {
                m_selectedBar = range->lastBar - 1;
                ClientArea->SetSelectedBar(m_selectedBar);
                UpdateSelection();
            }
        }
        if (m_atRightEdge && m_periodType != 1 && Range()) {
            const zoom::Step& step = zoom::kSteps[StepPitch];
            SetRangeAtNewest(step.width, step.gap);
            m_selectedBar = ClientArea->GetDataCount() - 1;
            ClientArea->SetSelectedBar(m_selectedBar);
            UpdateSelection();
        }
    }
    // The data window stays inside the view.
    if (WatchPage) {
        QRect g = WatchPage->geometry();
        if (width() < g.left())
            g.moveLeft(std::max(0, width() - g.width()));
        if (height() < g.top())
            g.moveTop(std::max(0, height() - g.height()));
        WatchPage->setGeometry(g);
    }
    RenderView(true);
}

// ---- live prices ----

void TDrawView::SetShowPriceTags(bool bid, bool offer, bool third)
{
    if (!m_rsiSignal)
        return;
    m_rsiSignal->bidShown = bid;
    m_rsiSignal->offerShown = offer;
    m_rsiSignal->thirdShown = third;
}

void TDrawView::SetBidPrice(double bid)
{
    if (!m_rsiSignal)
        return;
    m_rsiSignal->bidPrice = bid;
    Guard("SetBidPrice", [&] { FormResize(); });
}

void TDrawView::SetOfferPrice(double offer)
{
    if (!m_rsiSignal)
        return;
    m_rsiSignal->offerPrice = offer;
    Guard("SetOfferPrice", [&] { FormResize(); });
}

void TDrawView::SetPriceStep(double) {}

// ---- contract menu (the technical form keeps the real one) ----

void TDrawView::AddContractMenuItem(const std::string& symbol)
{
    if (!HasContractMenuItem(symbol))
        m_contractItems.push_back(symbol);
}

bool TDrawView::HasContractMenuItem(const std::string& symbol) const
{
    return std::find(m_contractItems.begin(), m_contractItems.end(), symbol) != m_contractItems.end();
}

void TDrawView::RemoveContractMenuItem(const std::string& symbol)
{
    const auto it = std::find(m_contractItems.begin(), m_contractItems.end(), symbol);
    if (it != m_contractItems.end())
        m_contractItems.erase(it);
}
