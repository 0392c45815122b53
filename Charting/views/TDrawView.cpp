// The chart view: creation, the hooks of the parts beside it, geometry, error reports,
// the live price tags' prices and the contract menu's names.
#include "TDrawView.h"

#include "PPictureStore.h"

#include <frame/TMainFrame.h>

#include <platform/base/Debug.h>

#include <QFrame>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>

#include <algorithm>
#include <exception>
#include <utility>


// ---- hooks ----

TDrawView::HotKeyLookupFn& TDrawView::HotKeyLookup()
{
    // The hook is a function-local static returned by reference, so assigning to it changes the
    // lookup for every view that has none of its own in m_hooks.
    static HotKeyLookupFn f = [](TDrawView& view, int key, Qt::KeyboardModifiers modifiers) {
        return DefaultHotKey(view, key, modifiers);
    };
    return f;
}

TDrawView::KeyboardWizardFn& TDrawView::KeyboardWizard()
{
    // Empty until someone assigns it, so callers have to test it before calling.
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
        // Made at the first request, so a process that never prints never sets up a printer.
        // Validity is asked again at each call, and null tells the caller there is none.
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
    // Qt does not clear the background of such a widget, so painting has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held and the crosshair could not
    // follow a free mouse.
    setMouseTracking(true);
    WatchPage = new QFrame(this);
    WatchPage->setObjectName(QStringLiteral("WatchPage"));
    WatchPage->setFrameShape(QFrame::Box);
    WatchPage->setGeometry(1, 1, 87, 136);
    WatchPage->installEventFilter(this);
    // The menu comes before the translation, and FormCreate last. Called from the constructor, the
    // virtual FormCreate runs this class's version, not a derived form's override.
    BuildMenu();
    PChartStringResource::Instance()->TranslateComponent(this);
    FormCreate();
}

TDrawView::~TDrawView()
{
    // As in the constructor, this reaches only this class's FormDestroy; a derived form has to
    // release its own things in its own destructor.
    FormDestroy();
}

void TDrawView::FormCreate()
{
    m_dataListener = new PDataUpdate(*this);
    m_chartRect = TRect{0, 0, width(), height()};
    // No picture yet: the first render makes it at the chart's size (until then the
    // window shows black).
    m_cursorOutsidePlot = true;
    m_cursorOverAxis = false;
}

void TDrawView::FormShow()
{
    // The client area is absent until a derived form creates it, so the period is handed over
    // here, before the listener is attached and the first full render asked for.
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
        // Detach stops the watching and clears the listener's view pointer before the reference is
        // dropped, so a listener that someone else still holds cannot reach a destroyed view.
        m_dataListener->Detach();
        m_dataListener = nullptr;
    }
    // The next view takes the picture's memory instead of fresh pages.
    PPictureStore::Instance().Keep(std::exchange(m_bitmap, QImage()));
    // The exchanges leave both members empty, and the store ignores a null picture or a buffer
    // without memory, so running this twice keeps what the first run left.
    PPictureStore::Instance().KeepStrips(std::exchange(m_plainPixels, {}));
    m_plainRegion = QRegion();
}

void TDrawView::showEvent(QShowEvent* e)
{
    m_shownOnce = true;
    TChildView::showEvent(e);
    // The base class handles the event first; Guard then keeps an exception from the form's
    // handler from passing into Qt's event loop.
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
    return m_display.LeftWidth();
}

void TDrawView::SetPriceDecimals(int decimals)
{
    m_display.Decimals = decimals;
}

void TDrawView::SetDisplaySwitches(bool leftPanel, bool grid)
{
    // A default-constructed PChartDisplay supplies the normal width, so switching the panel back
    // on restores it without the old value being stored.
    m_display.LeftPanelWidth = leftPanel ? PChartDisplay{}.LeftPanelWidth : 0;
    m_display.ShowGrid = grid;
    FormResize();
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
    // A chart of 800 by 600 with a left panel of 60 and a right axis of 50 gives x 60, width 690
    // and height 580. In a window smaller than its axes the size stops at 0 instead of going
    // negative.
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
    // Period 1 counts the first indicator's data, and without an indicator the count is 0 even
    // when the client area has data.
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
    // Once there is a first indicator its answer is final: if it has no range, the client area is
    // not asked.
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
    // Before the indicator has been given a rectangle the width is estimated from the plot clip,
    // and kept at 1 or more so that it is never zero or negative.
    return std::max(1, PlotClip().width() - 2);
}

bool TDrawView::AllBarsVisible() const
{
    const auto range = Range();
    if (!range)
        return true;
    // lastBar is compared with the count itself, not with count - 1: with 100 bars the range has
    // to start at 0 or before and reach 100. A view without a range counts as showing everything.
    return range->firstBar <= 0 && range->lastBar >= MainDataCount();
}

// ---- error reports ----

void TDrawView::ReportError(const char* where, const char* what)
{
    platform::debugOutput(std::string("TDrawView::") + where + ": " + what + "\n");
}

// ---- live prices ----

void TDrawView::SetShowPriceTags(bool bid, bool offer, bool third)
{
    // Without the signal object there is nowhere to keep these switches, so the call is dropped.
    // Unlike the price setters it queues no render.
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
    QueuePriceRender();
}

void TDrawView::SetOfferPrice(double offer)
{
    if (!m_rsiSignal)
        return;
    m_rsiSignal->offerPrice = offer;
    QueuePriceRender();
}

void TDrawView::QueuePriceRender()
{
    // A quote sets the bid and then the offer, and its ticks queue a refresh that renders
    // too: the price lines need one render after all of them, not one each.
    m_fullRendersAtPrice = m_fullRenders;
    // The count above is recorded before this return so that each new price moves the mark. If the
    // bid is set at count 7, a full render makes it 8 and the offer then records 8, the queued
    // call still renders and the offer is not missed.
    if (m_priceRenderQueued)
        return;
    m_priceRenderQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rendering, so a price that arrives during the render can queue
            // another one.
            m_priceRenderQueued = false;
            if (m_fullRenders == m_fullRendersAtPrice)
                Guard("QueuePriceRender", [&] { FormResize(); });
        },
        Qt::QueuedConnection);
}

void TDrawView::SetPriceStep(double) {}

// ---- contract menu (the technical form keeps the real one) ----

void TDrawView::AddContractMenuItem(const std::string& symbol)
{
    // Names stay unique and in the order they were added, which is why removal needs to erase only
    // the first match.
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
