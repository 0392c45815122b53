/*
 * Draws a plain candle chart of one instrument and turns clicks, keys and menu choices into
 * requests to the main frame. The frame sets the instrument, bid and offer; instrument and period
 * together decide which bar series Reattach fetches, and paintEvent draws the newest bars that
 * fit. Painting also stores the price range on view, and PriceAt reads it back to turn a mouse
 * position into a price, so clicks and alerts depend on the last paint. Orders, alerts, history
 * requests and contract changes go out through the frame.
 */
#include "PPlainChartView.h"

#include "TMainFrame.h"

#include "../service/PChartStringResource.h"

#include <PIndexDataManager.h>

#include <platform/base/Numbers.h>

#include <QContextMenuEvent>
#include <QKeyEvent>

#include <dialogs/hotkeys/VirtualKeys.h>
#include <dialogs/hotkeys/tagCmdAttr.h>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QColor kBack(0, 0, 0);
const QColor kGrid(40, 40, 40);
const QColor kAxis(170, 170, 170);
const QColor kUp(255, 60, 60);
const QColor kDown(0, 230, 230);
const QColor kBid(255, 200, 0);
const QColor kOffer(80, 200, 80);

QString txt(const char* text) { return QString::fromStdString(PChartStringResource::Instance()->Tr(text)); }

} // namespace

PPlainChartView::PPlainChartView(TMainFrame& frame) : m_frame(frame)
{
    setObjectName(QStringLiteral("ChartView"));
    // Without a focus policy the widget would get no key presses, and zoom and order hot keys
    // would not work.
    setFocusPolicy(Qt::StrongFocus);
    // Qt skips erasing the background, so paintEvent has to fill the whole widget, which its first
    // fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PPlainChartView::~PPlainChartView() = default;

void PPlainChartView::SelectStock(int index, const PTStockInfo& stock)
{
    m_index = index;
    m_stock = stock;
    Reattach();
    update();
}

// Fetches the series for the current instrument and period; call it after changing either. The
// pointer is cleared first, so with index -1 or an empty code the old instrument's bars do not
// stay on view.
void PPlainChartView::Reattach()
{
    m_series = nullptr;
    if (m_index < 0 || m_stock.Code.empty()) return;
    m_series = PIndexDataManager::Instance()->GetTeckDataSingle(m_stock.Code, m_stock.Source, m_stock.Market,
                                                                PIdxTeckData::Minutes, unsigned(m_cycle));
}

const std::vector<PStoredBar>& PPlainChartView::Bars()
{
    // The result is a reference, so the empty case needs a member that outlives the call.
    if (m_series == nullptr) return m_noBars;
    return m_series->GetBars();
}

void PPlainChartView::SetBidPrice(double bid)
{
    m_bid = bid;
    update();
}

void PPlainChartView::SetOfferPrice(double offer)
{
    m_offer = offer;
    update();
}

void PPlainChartView::DoCommand(int command)
{
    static const int cycles[] = {1, 3, 5, 15, 30, 60};
    if (command >= 37 && command <= 42) {
        // The commands index the table in order: 40 gives cycles[3], 15-minute bars. Choosing the
        // period already shown does not fetch the series again.
        const int cycle = cycles[command - 37];
        if (cycle != m_cycle) {
            m_cycle = cycle;
            Reattach();
        }
    } else if (command == 12) {
        // The width moves in steps of 2 and is held between 1 and 31, so a slot is at least 3
        // pixels wide and the divisions by it are valid.
        m_barWidth = std::min(m_barWidth + 2, 31);
    } else if (command == 13) {
        m_barWidth = std::max(m_barWidth - 2, 1);
    }
    update();
}

void PPlainChartView::ApplyLanguage(int languageType)
{
    auto* res = PChartStringResource::Instance();
    // The language has to be selected before the frame is translated, or the captions would come
    // from the previous one.
    res->SelectLanguage(languageType);
    res->TranslateComponent(&m_frame);
    update();
}

// The previous-close switch is ignored; this view draws no such tag.
void PPlainChartView::SetShowPriceTags(bool bid, bool offer, bool)
{
    m_showBid = bid;
    m_showOffer = offer;
    update();
}

bool PPlainChartView::AllBarsVisible() const
{
    // Uses the same slot as paintEvent, the bar plus a gap of 2. A plot 700 wide with bars of 5
    // has 100 places: 100 bars give true, 101 false. The cast below is needed because Bars() is
    // not const.
    const int places = std::max(1, PlotRect().width() / (m_barWidth + 2));
    auto* self = const_cast<PPlainChartView*>(this);
    return int(self->Bars().size()) <= places;
}

void PPlainChartView::AddContractMenuItem(const std::string& symbol)
{
    if (!HasContractMenuItem(symbol)) m_menuItems.push_back(symbol);
}

bool PPlainChartView::HasContractMenuItem(const std::string& symbol) const
{
    return std::find(m_menuItems.begin(), m_menuItems.end(), symbol) != m_menuItems.end();
}

void PPlainChartView::RemoveContractMenuItem(const std::string& symbol)
{
    auto it = std::find(m_menuItems.begin(), m_menuItems.end(), symbol);
    if (it != m_menuItems.end()) m_menuItems.erase(it);
}

QRect PPlainChartView::PlotRect() const
{
    // Leaves 22 pixels above for the heading and 22 below for the times, with the price panel on
    // the right. The minimum of 10 keeps the sizes positive in a tiny window, since other methods
    // divide by them.
    return QRect(4, 22, std::max(10, width() - kPricePanelWidth - 8), std::max(10, height() - 44));
}

// Inverts the scale of the last paint. With top 110, bottom 100 and a plot 200 high, a point 50
// below its upper edge gives 110 - 0.25 * 10 = 107.5. It returns 0 while there is no valid range,
// and callers take 0 or less as no price.
double PPlainChartView::PriceAt(int y) const
{
    const QRect r = PlotRect();
    if (m_top <= m_bottom || r.height() <= 0) return 0;
    return m_top - (double(y - r.top()) / r.height()) * (m_top - m_bottom);
}

void PPlainChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBack);
    const QRect plot = PlotRect();
    const std::vector<PStoredBar>& bars = Bars();
    const int slot = m_barWidth + 2;
    const int visible = std::max(1, plot.width() / slot);
    // With 500 bars and room for 100 it starts at 400. The comparison comes first because the
    // unsigned subtraction would wrap when there are fewer bars than places.
    const std::size_t first = bars.size() > std::size_t(visible) ? bars.size() - std::size_t(visible) : 0;

    double hi = 0, lo = 0;
    for (std::size_t i = first; i < bars.size(); ++i) {
        // Both limits at 0 mean that no price has been seen yet, so the first bar sets them;
        // otherwise 0 would stay the low.
        if (hi == 0 && lo == 0) hi = bars[i].high, lo = bars[i].low;
        hi = std::max(hi, bars[i].high);
        lo = std::min(lo, bars[i].low);
    }
    // Bid and offer widen the range even when their tags are hidden. Values of 0 or less count as
    // no quote.
    for (double v : {m_bid, m_offer}) {
        if (v <= 0) continue;
        if (hi == 0 && lo == 0) hi = lo = v;
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    // A flat range would make yOf divide by zero. A lone price of 2000 becomes 1998 to 2002, and
    // with no price at all the range is -1 to 1.
    if (hi <= lo) {
        const double pad = hi > 0 ? hi * 0.001 : 1.0;
        hi += pad;
        lo -= pad;
    }
    const double margin = (hi - lo) * 0.08;
    // The range with 8 percent added at each end is kept in members, because PriceAt needs it
    // after painting.
    m_top = hi + margin;
    m_bottom = lo - margin;
    auto yOf = [&](double price) {
        return plot.top() + int(std::lround((m_top - price) / (m_top - m_bottom) * plot.height()));
    };
    const int decimals = m_frame.PriceDecimals();

    // Grid and price axis.
    p.setFont(font());
    const int rows = 6;
    for (int i = 0; i <= rows; ++i) {
        const int y = plot.top() + plot.height() * i / rows;
        p.setPen(QPen(kGrid, 1, Qt::DotLine));
        p.drawLine(plot.left(), y, plot.right(), y);
        // A label that a bid or offer tag would cover is left out.
        auto covered = [&](double v, bool show) { return show && v > 0 && std::abs(yOf(v) - y) < 16; };
        // Labels and tags are both 16 pixels high and centred on their line, so they overlap when
        // closer than that.
        if (covered(m_bid, m_showBid) || covered(m_offer, m_showOffer)) continue;
        p.setPen(kAxis);
        const double price = m_top - (m_top - m_bottom) * i / rows;
        p.drawText(QRect(plot.right() + 6, y - 8, kPricePanelWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(platform::formatFixed(price, decimals)));
    }
    p.setPen(kAxis);
    p.drawRect(plot.adjusted(0, 0, -1, -1));

    // Candles.
    int x = plot.left() + 2;
    for (std::size_t i = first; i < bars.size(); ++i, x += slot) {
        const PStoredBar& b = bars[i];
        const bool up = b.close >= b.open;
        const QColor c = up ? kUp : kDown;
        p.setPen(c);
        const int mid = x + m_barWidth / 2;
        p.drawLine(mid, yOf(b.high), mid, yOf(b.low));
        // A higher price has a smaller y, so the larger of open and close gives the upper edge.
        const int top = yOf(std::max(b.open, b.close));
        const int bottom = yOf(std::min(b.open, b.close));
        // At least one pixel high, so that a bar whose open equals its close still shows.
        const QRect body(x, top, m_barWidth, std::max(1, bottom - top));
        // Rising bars are outlined and falling ones filled. drawRect paints one pixel wider than
        // its rectangle, which the adjustment takes back.
        if (up) p.drawRect(body.adjusted(0, 0, -1, 0));
        else p.fillRect(body, c);
    }
    // Time of the first and last bar shown.
    if (!bars.empty()) {
        p.setPen(kAxis);
        auto stamp = [](const PStoredBar& b) {
            const PTDateTime t = b.Time();
            return QString::asprintf("%04u-%02u-%02u %02u:%02u", t.year, t.month, t.day, t.hour, t.minute);
        };
        p.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width(), 16), Qt::AlignLeft, stamp(bars[first]));
        p.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width(), 16), Qt::AlignRight, stamp(bars.back()));
    }
    // Bid and offer lines with their tags in the price panel.
    auto priceLine = [&](double v, const QColor& c, bool show) {
        if (!show || v <= 0) return;
        const int y = yOf(v);
        p.setPen(QPen(c, 1, Qt::DashLine));
        p.drawLine(plot.left(), y, plot.right(), y);
        const QRect tag(plot.right() + 2, y - 8, kPricePanelWidth, 16);
        p.fillRect(tag, c);
        p.setPen(Qt::black);
        p.drawText(tag.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(platform::formatFixed(v, decimals)));
    };
    // The bid is drawn second, so its tag lies on top when the two prices are close.
    priceLine(m_offer, kOffer, m_showOffer);
    priceLine(m_bid, kBid, m_showBid);

    // Heading: symbol, period, bid and offer.
    p.setPen(Qt::white);
    QString head = m_frame.HostSymbol().empty() ? txt("No contract") : QString::fromStdString(m_frame.HostSymbol());
    // The number is put in after translation, so a translation can place %d where its word order
    // needs it.
    head += QStringLiteral("   ") + (m_cycle == 1 ? txt("1 min") : txt("%d min").replace(QStringLiteral("%d"), QString::number(m_cycle)));
    if (m_bid > 0)
        head += QStringLiteral("   ") + txt("Bid") + QStringLiteral(" ") +
                QString::fromStdString(platform::formatFixed(m_bid, decimals));
    if (m_offer > 0)
        head += QStringLiteral("   ") + txt("Offer") + QStringLiteral(" ") +
                QString::fromStdString(platform::formatFixed(m_offer, decimals));
    p.drawText(QRect(6, 2, width() - 12, 18), Qt::AlignLeft | Qt::AlignVCenter, head);
}

void PPlainChartView::mousePressEvent(QMouseEvent* e)
{
    QWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    const QRect plot = PlotRect();
    const QPoint pos = e->position().toPoint();
    // Only the price panel takes orders: clicks on the plot, in the heading or below the plot end
    // here.
    if (pos.x() <= plot.right() || pos.y() < plot.top() || pos.y() > plot.bottom()) return;
    // A click on the price panel asks for an order at the price under the cursor.
    const double price = PriceAt(pos.y());
    if (price <= 0) return;
    // The panel is on the right, so rightToBuy decides the side and leftToBuy plays no part.
    const std::string side = m_frame.Orders().rightToBuy ? "B" : "A";
    m_frame.RaiseInputOrder(platform::formatFixed(price, m_frame.PriceDecimals()), side, 0);
}

void PPlainChartView::keyPressEvent(QKeyEvent* e)
{
    // The chart's one key table: a default view binding runs its command (the plain view
    // zooms; it has no other), any other key may be one of the frame's order hot keys.
    const int shortcut = ChartKeys::shortcutFromKeyEvent(*e);
    if (const int command = ChartCommands::builtInCommandFor(shortcut)) {
        // Commands come before order hot keys: a hot key set to the same key as a built-in command
        // is not reached here.
        DoCommand(command);
        return;
    }
    // 0 means that the event gives no shortcut. The base class still gets the event after a hot
    // key.
    if (shortcut != 0) m_frame.HandleOrderHotKey(shortcut);
    QWidget::keyPressEvent(e);
}

// Builds a new menu each time, so the check marks match the contract and period of that moment.
// The parent owns it.
QMenu* PPlainChartView::BuildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QMenu* contracts = menu->addMenu(txt("Contracts"));
    const std::string current = m_frame.FindSymbolByCode(m_frame.CurrentCode());
    for (const std::string& s : m_menuItems) {
        QAction* a = contracts->addAction(QString::fromStdString(s));
        a->setCheckable(true);
        a->setChecked(s == current);
        // The symbol is captured by value because the action runs after this loop has ended.
        // Choosing the current contract raises no request.
        connect(a, &QAction::triggered, this, [this, s, current] {
            if (s != current) m_frame.RaiseOpenContract(s);
        });
    }
    QMenu* periods = menu->addMenu(txt("Period"));
    static const int cycles[] = {1, 3, 5, 15, 30, 60};
    for (int i = 0; i < 6; ++i) {
        QAction* a = periods->addAction(txt("%d min").replace(QStringLiteral("%d"), QString::number(cycles[i])));
        a->setCheckable(true);
        a->setChecked(cycles[i] == m_cycle);
        // The table has the order of the one in DoCommand, so entry 3, 15 minutes, sends command
        // 40.
        connect(a, &QAction::triggered, this, [this, i] { DoCommand(37 + i); });
    }
    QMenu* history = menu->addMenu(txt("Download"));
    struct Item { const char* name; int type; int count; const char* text; };
    // Type 0 counts days of minute bars and type 1 years of daily bars; both numbers go to
    // RequestHistory as they stand.
    static const Item items[] = {
        {"MIMin_1", 0, 1, "1 day of minutes"},   {"MIMin_2", 0, 2, "2 days of minutes"},
        {"MIMin_3", 0, 3, "3 days of minutes"},  {"MIMin_4", 0, 4, "4 days of minutes"},
        {"MIMin_5", 0, 5, "5 days of minutes"},  {"MIDay_1", 1, 1, "1 year of days"},
        {"MIDay_3", 1, 3, "3 years of days"},    {"MIDay_5", 1, 5, "5 years of days"},
        {"MIDay_10", 1, 10, "10 years of days"},
    };
    for (const Item& it : items) {
        QAction* a = history->addAction(txt(it.text));
        a->setObjectName(QString::fromLatin1(it.name));
        connect(a, &QAction::triggered, this, [this, it] { m_frame.RequestHistory(it.type, it.count); });
    }
    QAction* alert = menu->addAction(txt("Price alert"));
    // The position is taken while the menu is built, because by the time the entry is chosen the
    // pointer has moved onto it. The price is worked out at the choice, with the scale then on
    // view.
    const QPoint at = mapFromGlobal(QCursor::pos());
    connect(alert, &QAction::triggered, this, [this, at] {
        const double price = PriceAt(at.y());
        if (price > 0) m_frame.RaiseAlertOrder(platform::formatFixed(price, m_frame.PriceDecimals()));
    });
    return menu;
}

void PPlainChartView::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = BuildMenu(this);
    // popup() returns while the menu is still open, so the menu has to delete itself on closing;
    // otherwise one would pile up under the view with each right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}
