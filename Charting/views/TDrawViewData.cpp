// The chart view's data: the listener on the watched series, the main instrument and
// its overlays' contracts, the period, the visible range and the selected bar.
#include "TDrawView.h"

#include <frame/TMainFrame.h>

#include <PTechIndex.h>

#include <QFrame>

#include <algorithm>


// ---- the data listener ----

TDrawView::PDataUpdate::~PDataUpdate()
{
    // The series holds this listener among its dependents, so the listener takes itself out before
    // it is destroyed; otherwise the next change of the series would call a dead object.
    if (m_series != nullptr)
        m_series->RemoveDependent(this);
}

// The base class does its own invalidation first, then the view is asked for a refresh. Update
// asks too, so one change may ask twice; QueueRefresh folds the requests into one.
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

// Moves the listener from one series to another. The same series again returns early, so the
// listener is not added twice, and null only ends the present watch.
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

// ---- the instrument, the period and the data ----

void TDrawView::SelectStock(int index, const PTStockInfo&)
{
    // Only the index is used; the stock is looked up again in the frame's own list.
    Guard("SelectStock", [&] { SelectStock(index); });
}

// Index -1 means no contract. The new index is stored before the rest runs, because UpdateStocks
// reads it to build the list.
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
            // Only the fields that identify the first stock are emptied. Its other fields and the
            // overlays after it stay as they were.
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
        // Without overlays only entry 0 of the list changes. With overlays the whole list is
        // rebuilt, since each overlay indicator holds its own rotation of it.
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
    // This follows the change of stocks, because it watches the first indicator's data and sets
    // the range and the selection from the bar counts found then.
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
    // A new period can bring a new series and bar count, so the watch, the range and the selection
    // are all set up again. The zoom step is kept.
    AttachDataListener();
    RenderView(true);
}

// Builds the list with the main instrument first and the overlays after it in the order of
// m_stockIdArray. An id outside the frame's list gives an empty entry rather than none, so the
// later overlays keep their positions.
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
    // Going from the last indicator down to 1, each turn moves the last stock to the front. With
    // M, A, B and three indicators, indicator 2 gets B, M, A and indicator 1 then gets A, B, M.
    // Indicator 0 is not touched.
    for (size_t k = indexes.size(); k-- > 1;) {
        std::rotate(rotated.rbegin(), rotated.rbegin() + 1, rotated.rend());
        indexes[k]->SetStocks(rotated);
    }
}

// Spreads all points over the plot, from bar 0 and without gaps. A plot 801 wide with 400 points
// gives 800 / 400 = 2.0 per point. Both max calls keep the width above zero when there are no
// points or no room. The callers make sure that ClientArea exists.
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
        // The time can be read only for the selected bar, so the first visible bar is selected for
        // a moment and the real selection is put back right after.
        ClientArea->SetSelectedBar(range->firstBar);
        m_firstBarTime = ClientArea->GetSelectedBarTime();
        ClientArea->SetSelectedBar(m_selectedBar);
    } else {
        m_firstBarTime.reset();
    }
}

// Places the range so that it ends at the newest bar. With 500 bars and room for 120 it starts at
// 380; with 80 bars the start would be -40, so it becomes 0 and, for period types above 1, older
// bars are requested.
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
    // Without data the listener is given null, which also ends its watch on the former series.
    if (m_dataListener != nullptr)
        m_dataListener->Watch(data ? data->GetWatchedSeries() : nullptr);
    if (m_periodType == 0 || m_periodType == 1) {
        if (PIdxDrawArea* pane = FirstPane())
            pane->SetScreenMid(data && data->GetTickData() ? data->GetTickReferencePrice() : 1.0f);
    }
    if (m_periodType == 1) {
        ApplyTickRange();
        // With no data this gives -1, which UpdateSelection takes as no selected bar and clears
        // the selected time.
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
    // The call is tied to this view, so Qt drops it if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the refresh runs, so a change that arrives during it can queue
            // another one.
            m_refreshQueued = false;
            Guard("RefreshData", [&] { RefreshData(); });
        },
        Qt::QueuedConnection);
}

void TDrawView::RefreshData()
{
    if (!ClientArea)
        return;
    // Recalculation comes first, because the counts and ranges read below depend on its results.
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
        // The range is taken before Relayout, as the bar width to keep and the old end are needed
        // afterwards.
        const auto before = Range();
        ClientArea->Relayout();
        // A view that stood at the newest bar follows the new ones with the same bar width; a view
        // scrolled back is not moved to the end.
        if (m_atRightEdge && before) {
            SetRangeAtNewest(before->barWidth, before->barGap);
            ClientArea->SetSelectedBar(m_selectedBar);
        }
        RequestOverlayHistory();
        const auto now = Range();
        const int first = now ? now->firstBar : 0;
        const int oldEnd = before ? before->lastBar : 0;
        // The selection is measured against the old end, not the new one. If there was no range
        // before, oldEnd is 0, so a selection of 0 or more also goes to the first visible bar.
        if (m_selectedBar < first || m_selectedBar >= oldEnd || m_selectedBar >= ClientArea->GetDataCount()) {
            m_selectedBar = first;
            ClientArea->SetSelectedBar(m_selectedBar);
            UpdateSelection();
        } else if (m_selectedTime) {
            // A selected time is present only when the selection was set on a bar. MoveCrosshair
            // clears it, so a crosshair placed by the mouse is not pulled to the bar here.
            UpdateSelection();
        }
    }
    RenderView(true);
}

// Derives time, point and value from m_selectedBar, so it must run after that bar was handed to
// ClientArea. The value is cleared before the lookups, and a failed one leaves it empty.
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
    // The bar number on the chart is not used directly as a position in the series; it is
    // translated first and the result checked before the close is read.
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
            // lastBar is one past the last visible bar, so reaching the count means that the
            // newest bar is in view. Otherwise a selection cut off by the narrower view moves to
            // the last bar still shown.
            if (range->lastBar >= ClientArea->GetDataCount()) {
                m_atRightEdge = true;
            } else if (m_selectedBar >= range->lastBar) {
                m_selectedBar = range->lastBar - 1;
                ClientArea->SetSelectedBar(m_selectedBar);
                UpdateSelection();
            }
        }
        // The range is set anew from the zoom step, since the number of bars that fit depends on
        // the plot width.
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
        // With the view 300 wide and a window 120 wide whose left edge is at 350, the window moves
        // to 180. If the window is wider than the view, it starts at 0.
        if (width() < g.left())
            g.moveLeft(std::max(0, width() - g.width()));
        if (height() < g.top())
            g.moveTop(std::max(0, height() - g.height()));
        WatchPage->setGeometry(g);
    }
    RenderView(true);
}
