/*
 * Shows quotes as a scrolling board of tiles that can be torn off, float as windows, dock again
 * and swap places. Incoming values go into m_data; a timer asks it which quotes need drawing, and
 * their tiles paint from a snapshot. m_order fixes the sequence of the tiles and m_tiles finds one
 * by key. Tiles handle their own mouse events and report clicks and drops to the board, which
 * changes m_order and then runs SortItem to place the docked tiles and UpdateScroller to fit the
 * scroll bars.
 */
#include "GlentaCtrl/SymbolViewCtrl.h"

#include "GlentaCtrl/ReadableText.h"

#include "GlentaCtrl/GlentaFonts.h"
#include "GlentaCtrl/GlentaMessages.h"
#include "GlentaCtrl/GlentaPictures.h"

#include "OwnerDrawn.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

using namespace glenta;

namespace {

// Right and bottom are exclusive edges: ltrb(10, 4, 80, 20) is 70 wide and 16 high.
QRect ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// The boxes are in tile coordinates, so they hold for docked and floating tiles alike. Each price
// has three boxes, head, big and last, which match the parts SplitPrice returns.
const QRect kKeyBox = ltrb(10, 4, 80, 20);
const QRect kTimeBox = ltrb(130, 4, 190, 20);
const QRect kLowLabelBox = ltrb(2, 28, 30, 50);
const QRect kLowBox = ltrb(32, 28, 88, 50);
const QRect kSpreadBox = ltrb(90, 28, 145, 50);
const QRect kHighLabelBox = ltrb(148, 28, 180, 50);
const QRect kHighBox = ltrb(180, 28, 236, 50);
const QRect kBidHeadBox = ltrb(10, 75, 48, 100);
const QRect kBidBigBox = ltrb(50, 55, 96, 95);
const QRect kBidLastBox = ltrb(102, 72, 110, 100);
const QRect kBidArrowBox = ltrb(100, 90, 110, 100);
const QRect kOfferHeadBox = ltrb(130, 75, 168, 105);
const QRect kOfferBigBox = ltrb(170, 55, 214, 95);
const QRect kOfferLastBox = ltrb(214, 72, 240, 100);
const QRect kOfferArrowBox = ltrb(220, 90, 230, 100);
const QRect kBuyLabelBox = ltrb(160, 104, 198, 122);
const QRect kSellLabelBox = ltrb(40, 104, 78, 122);

} // namespace

// ---------------------------------------------------------------------------------------
// CSymbolItem

QRect CSymbolItem::MenuButtonRect() { return ltrb(108, 0, 128, 25); }
QRect CSymbolItem::DockButtonRect() { return ltrb(190, 3, 238, 23); }
QRect CSymbolItem::SellBlockRect() { return ltrb(5, 50, 117, 124); }
QRect CSymbolItem::BuyBlockRect() { return ltrb(123, 50, 235, 124); }

CSymbolItem::CSymbolItem(CSymbolViewCtrl* board, const QString& key, int controlId)
    : QWidget(board->viewport()), m_board(board), m_key(key), m_controlId(controlId)
{
    // Qt does not erase the background of an opaque widget, so paintEvent has to cover the whole
    // tile itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events would come only while a button is held, and the hover pictures
    // and the hand cursor would not appear.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setFixedSize(TileRect().size());
    setGeometry(TileRect());
}

void CSymbolItem::setFocusedTile(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    update();
}

// The result is also the block number sent on in messages and signals: 0 for the sell block, which
// shows the bid, 1 for the buy block, which shows the offer, and -1 for neither.
int CSymbolItem::blockAt(const QPoint& point) const
{
    if (SellBlockRect().contains(point))
        return 0;
    if (BuyBlockRect().contains(point))
        return 1;
    return -1;
}

// Menu ids are control ids plus one. The chosen tile's key goes first, since SwapSymbolItem gives
// the focus to its first key. Choosing the tile's own entry changes nothing, as SwapKeys refuses
// equal keys.
void CSymbolItem::OnMenuCommand(int id)
{
    for (const auto& [key, tile] : m_board->m_tiles)
        if (tile && tile->controlId() + 1 == id) {
            m_board->SwapSymbolItem(key, m_key);
            return;
        }
}

void CSymbolItem::tearOff()
{
    // The screen position must be read while the tile still sits in the viewport; after setParent
    // its coordinates relate to the screen, and the tile would jump.
    const QPoint global = mapToGlobal(QPoint(0, 0));
    setParent(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    move(global);
    // setParent hides a widget, so it has to be shown again.
    show();
    m_dockState = TornOff;
}

// Sets the parent and the state but no position: the caller runs SortItem afterwards, which counts
// the tile again now that it is Docked.
void CSymbolItem::dockInto(QWidget* viewport)
{
    setParent(viewport, Qt::Widget);
    show();
    m_dockState = Docked;
}

void CSymbolItem::paintEvent(QPaintEvent*)
{
    const auto snapshot = m_board->m_data.snapshot(m_key);
    // A key that has left the data paints as an empty quote; drawCentred skips its empty texts.
    SymbolQuote quote = snapshot ? *snapshot : SymbolQuote{};
    const int language = m_board->language();

    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.drawImage(0, 0, LibraryPicture(m_focused ? IDB_TILE_BACKGROUND_FOCUSED : IDB_TILE_BACKGROUND));
    const int menuPictures[] = {IDB_MENU_HOVER, IDB_MENU_PRESSED, IDB_MENU_NORMAL};
    const int dockPictures[] = {IDB_DOCK_HOVER, IDB_DOCK_PRESSED, IDB_DOCK_NORMAL};
    // The button state is the index into the picture arrays, and the clamp keeps it within their
    // three entries.
    p.drawImage(MenuButtonRect().topLeft(), LibraryPicture(menuPictures[std::clamp(m_menuState, 0, 2)]));
    p.drawImage(DockButtonRect().topLeft(), LibraryPicture(dockPictures[std::clamp(m_dockButtonState, 0, 2)]));

    // A change that is still showing colours the whole block. Once FlashTick has cleared it, the
    // block is neutral and an arrow shows which way the price last went.
    auto drawBlock = [&](const QRect& block, const QRect& arrowBox, double change, double last) {
        switch (BlockLookOf(change)) {
        case BlockLook::Rise:
            p.drawImage(block.topLeft(), LibraryPicture(IDB_BLOCK_RISE));
            break;
        case BlockLook::Fall:
            p.drawImage(block.topLeft(), LibraryPicture(IDB_BLOCK_FALL));
            break;
        case BlockLook::Neutral:
            p.drawImage(block.topLeft(), LibraryPicture(IDB_BLOCK_NEUTRAL));
            if (const int arrow = ArrowOf(change, last))
                p.drawImage(arrowBox.topLeft(), LibraryPicture(arrow > 0 ? IDB_ARROW_RISE : IDB_ARROW_FALL));
            break;
        }
    };
    drawBlock(SellBlockRect(), kBidArrowBox, quote.bidChange, quote.bidLast);
    drawBlock(BuyBlockRect(), kOfferArrowBox, quote.offerChange, quote.offerLast);

    // The tile picture is the same in every visual style: the style's text colour is used
    // where it reads on the picture under the text, black or white where it does not.
    const QImage tile = LibraryPicture(m_focused ? IDB_TILE_BACKGROUND_FOCUSED : IDB_TILE_BACKGROUND);
    const QColor styleText = palette().color(QPalette::WindowText);
    auto drawOnTile = [&](const QRect& box, const QString& text) {
        const QPoint centre = box.center();
        // The pixel at the centre of the box stands for the background of the whole text. Beyond
        // the picture's edge the Base colour is used, which fillRect has put there.
        const QColor under = tile.valid(centre) ? tile.pixelColor(centre) : palette().color(QPalette::Base);
        p.setPen(glenta::ReadableText(under, styleText));
        m_board->drawCentred(p, box, 18, text);
    };
    drawOnTile(kKeyBox, quote.key);
    drawOnTile(kTimeBox, quote.time);
    drawOnTile(kLowLabelBox, CSymbolViewCtrl::LowLabel(language));
    drawOnTile(kLowBox, quote.low);
    drawOnTile(kSpreadBox, quote.spread);
    drawOnTile(kHighLabelBox, CSymbolViewCtrl::HighLabel(language));
    drawOnTile(kHighBox, quote.high);

    // Prices and side labels lie on the block pictures, not on the tile picture, so they are white
    // without a contrast test.
    p.setPen(Qt::white);
    auto drawPrice = [&](const QString& price, const QRect& head, const QRect& big, const QRect& last) {
        const PriceParts parts = SplitPrice(price);
        m_board->drawCentred(p, head, 22, parts.head);
        m_board->drawCentred(p, big, 48, parts.big);
        m_board->drawCentred(p, last, 20, parts.last);
    };
    drawPrice(quote.bid, kBidHeadBox, kBidBigBox, kBidLastBox);
    drawPrice(quote.offer, kOfferHeadBox, kOfferBigBox, kOfferLastBox);
    m_board->drawCentred(p, kSellLabelBox, 20, CSymbolViewCtrl::SellLabel(language));
    m_board->drawCentred(p, kBuyLabelBox, 20, CSymbolViewCtrl::BuyLabel(language));
}

void CSymbolItem::mousePressEvent(QMouseEvent* event)
{
    // A right press only moves the focus and starts no drag; the menu request arrives separately
    // in contextMenuEvent.
    if (event->button() == Qt::RightButton) {
        setFocus();
        m_board->UpdateFocusItem(this);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    m_board->UpdateFocusItem(this);
    const QPoint point = eventPoint(event);
    // Kept in tile coordinates, as the grip by which a drag holds the tile.
    m_pressPoint = point;
    if (MenuButtonRect().contains(point)) {
        m_menuState = ButtonPressed;
        update();
    } else if (DockButtonRect().contains(point)) {
        m_dockButtonState = ButtonPressed;
        update();
    } else if (blockAt(point) < 0) {
        // Only a press outside both buttons and both price blocks can start a drag.
        m_dragging = true;
    }
}

void CSymbolItem::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = eventPoint(event);
    if (blockAt(point) >= 0) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(Qt::ArrowCursor);
        const int menu = MenuButtonRect().contains(point) ? ButtonHover : ButtonNormal;
        const int dock = DockButtonRect().contains(point) ? ButtonHover : ButtonNormal;
        // Repaints only when a button's picture changes, not on every mouse move.
        if (menu != m_menuState || dock != m_dockButtonState) {
            m_menuState = menu;
            m_dockButtonState = dock;
            update();
        }
    }
    // Any other button held along with the left one stops the movement. The first move takes a
    // docked tile out of the board, or marks a floating one as FloatingDragged; AddSymbolItem
    // later treats these two states differently.
    if (m_dragging && event->buttons() == Qt::LeftButton) {
        if (m_dockState == Docked)
            tearOff();
        else if (m_dockState == Floating)
            m_dockState = FloatingDragged;
        if (m_dockState == TornOff || m_dockState == FloatingDragged)
            move(event->globalPosition().toPoint() - m_pressPoint);
    }
}

void CSymbolItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const QPoint point = eventPoint(event);
    const int block = blockAt(point);
    bool onButton = false;
    if (block >= 0) {
        m_board->OnItemBlockClick(m_key, block);
    } else if (MenuButtonRect().contains(point)) {
        onButton = true;
        m_menuState = ButtonHover;
        update();
        m_board->showContractMenu(this, mapToGlobal(QPoint(0, 26)));
        return; // the tile may have moved or gone with the chosen command
    } else if (DockButtonRect().contains(point)) {
        onButton = true;
        m_dockButtonState = ButtonHover;
        update();
        // Tearing off leaves the key in m_order, so the tile goes back to its place in that
        // sequence.
        if (m_dockState != Docked) {
            dockInto(m_board->viewport());
            m_board->SortItem();
        }
    } else if (m_menuState != ButtonNormal || m_dockButtonState != ButtonNormal) {
        m_menuState = ButtonNormal;
        m_dockButtonState = ButtonNormal;
        update();
    }
    // The tile's centre decides, not the cursor: inside the board's screen rectangle the tile
    // docks, outside it stays a window and SortItem closes the gap it left. This also runs for a
    // floating tile that was clicked but not moved.
    if (!onButton && m_dockState != Docked) {
        const QPoint centre = mapToGlobal(rect().center());
        const QRect board(m_board->mapToGlobal(QPoint(0, 0)), m_board->size());
        if (board.contains(centre)) {
            m_board->AddSymbolItem(this);
        } else {
            m_dockState = Floating;
            m_board->SortItem();
        }
    }
}

// Qt sends this event in place of the second press, and a release still follows. A double click on
// a block is therefore reported as click, double click, click.
void CSymbolItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int block = blockAt(eventPoint(event));
    if (block >= 0)
        m_board->OnItemBlockDbClick(m_key, block);
}

void CSymbolItem::contextMenuEvent(QContextMenuEvent* event)
{
    m_board->OnItemContextMenu(m_key, event->globalPos());
}

// ---------------------------------------------------------------------------------------
// CSymbolViewCtrl

CSymbolViewCtrl::CSymbolViewCtrl(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::ClickFocus);
    m_background = palette().color(QPalette::Dark); // the button-shadow colour
    SetBkColor(m_background);
    m_menu = new QMenu(this);
    m_menuGroup = new QActionGroup(m_menu);
    m_menuGroup->setExclusive(true);
    verticalScrollBar()->setSingleStep(20);
    // These are the text heights the tiles draw with. Another height needs an entry here, or
    // tileFont falls back to the map's first font.
    for (int height : {18, 20, 22, 48})
        m_fonts.emplace(height, glenta::CellHeightFont(QStringLiteral("Arial"), height, QFont::Bold));
    m_flashTimer.setInterval(FlashMilliseconds);
    connect(&m_flashTimer, &QTimer::timeout, this, &CSymbolViewCtrl::OnFlashTimer);
    m_flashTimer.start();
}

CSymbolViewCtrl::~CSymbolViewCtrl()
{
    m_flashTimer.stop();
    // A torn-off tile has no parent that would delete it, so the board deletes its tiles itself.
    for (auto& [key, tile] : m_tiles)
        delete tile.data();
    m_tiles.clear();
    m_data.clear();
}

const QFont& CSymbolViewCtrl::tileFont(int height) const
{
    auto it = m_fonts.find(height);
    return it != m_fonts.end() ? it->second : m_fonts.begin()->second;
}

// Half of the spare room goes on each side of the text. A text larger than its box makes that room
// negative and sticks out equally on both sides.
void CSymbolViewCtrl::drawCentred(QPainter& painter, const QRect& box, int fontHeight, const QString& text)
{
    if (text.isEmpty())
        return;
    // Laid-out texts are cached per font: most of a tile's texts repeat from tick to tick.
    auto key = std::make_pair(fontHeight, text);
    auto it = m_textCache.find(key);
    if (it == m_textCache.end()) {
        // Prices keep bringing new texts, so the cache is emptied at 4096 entries to bound its
        // memory; the texts in use are laid out again as they are drawn.
        if (m_textCache.size() >= 4096)
            m_textCache.clear();
        QStaticText prepared(text);
        // Plain text keeps characters such as "<" from being read as markup.
        prepared.setTextFormat(Qt::PlainText);
        prepared.prepare(QTransform(), tileFont(fontHeight));
        it = m_textCache.emplace(std::move(key), std::move(prepared)).first;
    }
    const QSizeF size = it->second.size();
    painter.setFont(tileFont(fontHeight));
    painter.drawStaticText(QPointF(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2),
                           it->second);
}

// Languages 1 and 2 share the low and high labels, while the buy and sell labels differ for each
// of the three languages.
QString CSymbolViewCtrl::LowLabel(int language)
{
    return language == 0 ? QStringLiteral("L:") : QStringLiteral(u"\u4f4e:");
}

QString CSymbolViewCtrl::HighLabel(int language)
{
    return language == 0 ? QStringLiteral("H:") : QStringLiteral(u"\u9ad8:");
}

QString CSymbolViewCtrl::BuyLabel(int language)
{
    if (language == 1)
        return QStringLiteral(u"\u4e70");
    if (language == 2)
        return QStringLiteral(u"\u8cb7");
    return QStringLiteral("BUY");
}

QString CSymbolViewCtrl::SellLabel(int language)
{
    if (language == 1)
        return QStringLiteral(u"\u5356");
    if (language == 2)
        return QStringLiteral(u"\u8ce3");
    return QStringLiteral("SELL");
}

// A known key is left as it is. The quote is added with the tile because receive() refuses values
// for keys it does not hold, so a symbol has to be inserted before its data arrives.
void CSymbolViewCtrl::InsertItem(const QString& key)
{
    if (m_tiles.count(key))
        return;
    m_data.add(key);
    auto* item = new CSymbolItem(this, key, m_nextId++);
    item->show();
    m_order.push_back(key);
    m_tiles.emplace(key, item);
    QAction* action = m_menu->addAction(key);
    // The action carries the control id plus one; OnMenuCommand, DeleteItem and showContractMenu
    // find the matching tile or entry by this number.
    action->setData(item->controlId() + 1);
    action->setCheckable(true);
    m_menuGroup->addAction(action);
    // SortItem comes first because it works out m_contentHeight, from which UpdateScroller sets
    // the range.
    SortItem();
    UpdateScroller();
}

void CSymbolViewCtrl::DeleteItem(const QString& key)
{
    auto it = m_tiles.find(key);
    if (it == m_tiles.end())
        return;
    CSymbolItem* item = it->second;
    if (item) {
        // actions() returns a copy of the list, so entries can be removed and deleted inside the
        // loop.
        for (QAction* action : m_menu->actions())
            if (action->data().toInt() == item->controlId() + 1) {
                m_menuGroup->removeAction(action);
                m_menu->removeAction(action);
                delete action;
            }
    }
    // The key leaves m_order, m_data and m_tiles together, so that none of them names a symbol the
    // others have dropped.
    m_order.erase(std::remove(m_order.begin(), m_order.end(), key), m_order.end());
    m_data.remove(key);
    m_tiles.erase(it);
    if (m_focusedKey == key)
        m_focusedKey.clear();
    if (item) {
        // The tile may be running one of its own event handlers: let it finish first.
        item->hide();
        item->deleteLater();
    }
}

void CSymbolViewCtrl::DeleteAllItems()
{
    for (auto& [key, tile] : m_tiles)
        if (tile) {
            tile->hide();
            tile->deleteLater();
        }
    m_tiles.clear();
    m_order.clear();
    m_data.clear();
    m_focusedKey.clear();
    for (QAction* action : m_menu->actions()) {
        m_menuGroup->removeAction(action);
        delete action;
    }
    m_menu->clear();
    SortItem();
    UpdateScroller();
}

// Returns 0 even when the key or field is unknown or the price repeats. Nothing is painted here: a
// stored value shows at the next OnFlashTimer, so several values between two ticks share one
// repaint.
int CSymbolViewCtrl::ReceiveWHData(const QString& key, int fid, const QString& value)
{
    m_data.receive(key, fid, value);
    return 0;
}

// Values outside 0 to 2 are ignored. Labels are looked up while painting, so a repaint is enough
// to change them.
void CSymbolViewCtrl::SwitchLanguage(int language)
{
    if (language < 0 || language > 2)
        return;
    m_language = language;
    for (auto& [key, tile] : m_tiles)
        if (tile)
            tile->update();
}

QColor CSymbolViewCtrl::SetBkColor(QColor colour)
{
    m_background = colour;
    // The viewport fills its background in its own role (a scroll area's viewport paints
    // the Base colour), so the colour goes into that role.
    QPalette pal = viewport()->palette();
    pal.setColor(viewport()->backgroundRole(), colour);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    viewport()->update();
    return colour;
}

// Compares in screen coordinates, so it finds floating tiles as well as docked ones. Hidden tiles
// do not count.
CSymbolItem* CSymbolViewCtrl::HitTest(const QPoint& screenPoint) const
{
    for (const auto& [key, tile] : m_tiles)
        if (tile && tile->isVisible() && QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()).contains(screenPoint))
            return tile;
    return nullptr;
}

CSymbolItem* CSymbolViewCtrl::tile(const QString& key) const
{
    auto it = m_tiles.find(key);
    return it == m_tiles.end() ? nullptr : it->second.data();
}

CSymbolItem* CSymbolViewCtrl::focusedItem() const
{
    return m_focusedKey.isEmpty() ? nullptr : tile(m_focusedKey);
}

// Floating tiles keep their place in m_order but take no room, so the docked ones close up. Call
// this after a change to the sequence, a dock state, the viewport width or the scroll position.
void CSymbolViewCtrl::SortItem()
{
    std::vector<CSymbolItem*> docked;
    for (const QString& key : m_order) {
        CSymbolItem* item = tile(key);
        if (item && item->dockState() == CSymbolItem::Docked)
            docked.push_back(item);
    }
    if (m_tiles.empty())
        return;
    std::vector<QSize> sizes;
    for (CSymbolItem* item : docked)
        sizes.push_back(item->size());
    // The scroll value is subtracted from each tile's y, so scrolling is simply a new layout.
    const TileLayout layout = LayoutTiles(sizes, viewport()->width(), verticalScrollBar()->value());
    for (size_t i = 0; i < docked.size(); ++i)
        docked[i]->move(layout.positions[i]);
    m_contentHeight = layout.contentHeight;
}

void CSymbolViewCtrl::UpdateScroller()
{
    const QSize client = viewport()->size();
    // Content 560 high in a viewport of 400 gives a range of 0 to 160; content that fits gives 0,
    // and there is nothing to scroll.
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - client.height()));
    verticalScrollBar()->setPageStep(client.height());
    horizontalScrollBar()->setRange(0, std::max(0, m_contentWidth - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
}

void CSymbolViewCtrl::UpdateFocusItem(CSymbolItem* item)
{
    // The previous tile is found through m_focusedKey, so it must be looked up before the key
    // changes. A null item leaves no tile focused.
    CSymbolItem* previous = focusedItem();
    if (previous && previous != item)
        previous->setFocusedTile(false);
    m_focusedKey = item ? item->key() : QString();
    if (item)
        item->setFocusedTile(true);
}

// Docks a dropped tile and picks its place from the docked tile under its centre. The dock state
// tells how the drag began, so it has to be read before dockInto sets it to Docked.
void CSymbolViewCtrl::AddSymbolItem(CSymbolItem* item)
{
    if (!item || !m_tiles.count(item->key()))
        return;
    const QPoint centre = item->mapToGlobal(item->rect().center());
    QString target;
    for (const QString& key : m_order) {
        CSymbolItem* other = tile(key);
        if (other && other != item && other->dockState() == CSymbolItem::Docked
            && QRect(other->mapToGlobal(QPoint(0, 0)), other->size()).contains(centre))
            target = key; // the last one wins
    }
    if (target.isEmpty()) {
        // On free ground a tile that was being dragged keeps its place in the sequence; one in
        // another state goes to the end.
        if (item->dockState() != CSymbolItem::TornOff && item->dockState() != CSymbolItem::FloatingDragged) {
            m_order.erase(std::remove(m_order.begin(), m_order.end(), item->key()), m_order.end());
            m_order.push_back(item->key());
        }
    } else {
        // A tile that was already floating goes before the target. One torn off in this drag goes
        // after a target it stood before, and before a target it stood after.
        PlaceKeyAt(m_order, item->key(), target, item->dockState() == CSymbolItem::FloatingDragged);
    }
    item->dockInto(viewport());
    SortItem();
    UpdateScroller();
}

void CSymbolViewCtrl::MoveSymbolItem(const QString& from, const QString& before)
{
    if (MoveKeyBefore(m_order, from, before))
        SortItem();
}

// The first key's tile receives the focus. If one of the two is floating, only their places in
// m_order change until it docks again.
void CSymbolViewCtrl::SwapSymbolItem(const QString& key1, const QString& key2)
{
    if (!m_tiles.count(key1) || !m_tiles.count(key2) || !SwapKeys(m_order, key1, key2))
        return;
    UpdateFocusItem(tile(key1));
    SortItem();
}

// The posted event is delivered later from the event loop, after slots connected directly to the
// signal have run, and Qt deletes it then. A board without a parent emits only the signals.
void CSymbolViewCtrl::post(int message, const QString& key, int block)
{
    if (QWidget* owner = parentWidget())
        QCoreApplication::postEvent(owner, new CSymbolMessageEvent(message, key, block));
}

void CSymbolViewCtrl::OnItemBlockClick(const QString& key, int block)
{
    post(WM_SYMBOL_CLICK, key, block);
    emit symbolClicked(key, block);
}

void CSymbolViewCtrl::OnItemBlockDbClick(const QString& key, int block)
{
    post(WM_SYMBOL_DBLCLICK, key, block);
    emit symbolDoubleClicked(key, block);
}

void CSymbolViewCtrl::OnItemContextMenu(const QString& key, const QPoint& screenPoint)
{
    // The message has no field for the position, which goes out only with the signal; its block is
    // fixed at 0.
    post(glenta::WM_CONTEXTMENU, key, 0);
    emit symbolContextMenu(key, screenPoint);
}

void CSymbolViewCtrl::OnFlashTimer()
{
    // tick() names a changed quote twice, once to show the change and once to return to neutral.
    // Keys whose tile has gone are skipped.
    for (const QString& key : m_data.tick())
        if (CSymbolItem* item = tile(key))
            item->update();
}

std::vector<CSymbolViewCtrl::MenuItem> CSymbolViewCtrl::contractMenuItems() const
{
    std::vector<MenuItem> items;
    for (QAction* action : m_menu->actions())
        items.push_back(MenuItem{action->data().toInt(), action->text(), action->isChecked()});
    return items;
}

void CSymbolViewCtrl::showContractMenu(CSymbolItem* item, const QPoint& screenPoint)
{
    const int own = item->controlId() + 1;
    for (QAction* action : m_menu->actions())
        action->setChecked(action->data().toInt() == own);
    // exec runs its own event loop, in which the tile may be deleted. The key is copied beforehand
    // and the tile looked up again afterwards, instead of using item.
    const QString ownKey = item->key();
    QAction* chosen = m_menu->exec(screenPoint);
    if (!chosen)
        return;
    CSymbolItem* still = tile(ownKey);
    if (still)
        still->OnMenuCommand(chosen->data().toInt());
}

void CSymbolViewCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the number of rows and so the content height, which UpdateScroller
    // needs for its range.
    SortItem();
    UpdateScroller();
}

// The distances are not needed because SortItem works from the scroll bar's current value.
// Floating tiles stay where they are.
void CSymbolViewCtrl::scrollContentsBy(int, int)
{
    SortItem();
}

void CSymbolViewCtrl::wheelEvent(QWheelEvent* event)
{
    // A notch is 120 units and scrolls 20 pixels: a delta of 240 moves the content by 40. Smaller
    // deltas divide to 0 and leave the position alone.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - notches * 20);
    // Accepting keeps the event from going on to the parent, even at the end of the range.
    event->accept();
}

void CSymbolViewCtrl::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    QAbstractScrollArea::mousePressEvent(event);
}
