/*
 * Keeps the list's colours and fonts and paints its rows. A paint works out which rows meet the
 * damaged area, draws them cell by cell, then fills what is left over beside and below them.
 * Within a cell the background comes first, then the pictures, which narrow the rectangle left for
 * the text, then the text and last the edge line. A cell with an entry in m_states takes its fill
 * and text colour from there; other cells show the selection or the row's colour.
 */
#include "GlentaCtrl/GlentaListCtrl.h"

#include "GlentaCtrl/GlentaFonts.h"
#include "GlentaCtrl/GlentaPictures.h"

#include "OwnerDrawn.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <map>
#include <mutex>

using glenta::CellKey;
using glenta::kEdgeShadow;

namespace {

// Pictures with their transparent colour cut out, cached by picture and colour.
QImage transparentPicture(const QImage& picture, QColor transparent)
{
    // The lock is held during the conversion as well, since the map is shared by all callers and
    // must not change between the search and the insertion.
    static std::mutex mutex;
    static std::map<std::pair<qint64, QRgb>, QImage> cache;
    if (picture.isNull())
        return picture;
    std::lock_guard lock(mutex);
    // QImage gives a changed image a new cacheKey, so an edited picture never meets its old
    // cut-out here.
    const auto key = std::make_pair(picture.cacheKey(), transparent.rgb());
    auto it = cache.find(key);
    if (it == cache.end()) {
        // The cache is emptied as a whole instead of dropping single entries. The test runs before
        // the insertion, so the map holds at most 257 entries.
        if (cache.size() > 256)
            cache.clear();
        it = cache.emplace(key, glenta::WithTransparentColour(picture, transparent)).first;
    }
    return it->second;
}


} // namespace

// Colours and looks ---------------------------------------------------------------------

void CGlentaListCtrl::SetItemBKColor(QColor odd, QColor even)
{
    // Odd and even refer to the zero-based index: DrawItem paints row 0 with the even colour and
    // row 1 with the odd one.
    m_oddColour = odd;
    m_evenColour = even;
    viewport()->update();
}

void CGlentaListCtrl::SetItemSelectedColor(QColor top, QColor bottom)
{
    m_selectTop = top;
    m_selectBottom = bottom;
    viewport()->update();
}

void CGlentaListCtrl::SetButtonItemBKColor(QColor top, QColor bottom)
{
    m_buttonTop = top;
    m_buttonBottom = bottom;
    viewport()->update();
}

void CGlentaListCtrl::SetButtonItemHLColor(QColor top, QColor bottom)
{
    m_hoverTop = top;
    m_hoverBottom = bottom;
    viewport()->update();
}

void CGlentaListCtrl::SetButtonItemPRDColor(QColor top, QColor bottom)
{
    m_pressedTop = top;
    m_pressedBottom = bottom;
    viewport()->update();
}

void CGlentaListCtrl::SetHighLightColor(QColor colour, int row)
{
    m_highlightColour = colour;
    // The id is stored so that the highlight stays with its row when the index changes. A row
    // outside the list, such as -1, stores 0, which DrawItem reads as no highlight.
    m_highlightRowId = (row >= 0 && row < GetItemCount()) ? m_rows[static_cast<size_t>(row)].id : 0;
    viewport()->update();
}

void CGlentaListCtrl::SetStyle(int style)
{
    // Numbers other than 0 and 1 leave the colours as they are. Neither style touches the text or
    // highlight colour, so those survive a change of style.
    if (style == 0) {
        SetBkColor(QColor(210, 225, 240));
        SetItemBKColor(QColor(250, 240, 210), QColor(245, 210, 130));
        SetItemSelectedColor(QColor(245, 180, 70), QColor(240, 128, 10));
        SetButtonItemBKColor(QColor(244, 248, 251), QColor(214, 222, 234));
        SetButtonItemHLColor(QColor(248, 213, 151), QColor(242, 198, 108));
        SetButtonItemPRDColor(QColor(254, 207, 135), QColor(244, 158, 72));
    } else if (style == 1) {
        SetBkColor(QColor(221, 221, 221));
        SetItemBKColor(QColor(240, 240, 250), QColor(230, 230, 240));
        SetItemSelectedColor(QColor(253, 253, 253), QColor(200, 200, 200));
        SetButtonItemBKColor(QColor(221, 221, 221), QColor(230, 230, 230));
        SetButtonItemHLColor(QColor(253, 253, 253), QColor(169, 169, 169));
        SetButtonItemPRDColor(QColor(200, 200, 200), QColor(200, 200, 200));
    }
}

void CGlentaListCtrl::SetBkColor(QColor colour)
{
    m_background = colour;
    viewport()->update();
}

void CGlentaListCtrl::SetTextColor(QColor colour)
{
    m_textColour = colour;
    viewport()->update();
}

quint32 CGlentaListCtrl::SetExtendedStyle(quint32 styles)
{
    if (styles & glenta::LVS_EX_CHECKBOXES) {
        m_checked = glenta::LibraryPicture(glenta::IDB_CHECKED);
        m_unchecked = glenta::LibraryPicture(glenta::IDB_UNCHECKED);
    }
    // The new styles replace the old set and are not merged into it. A caller that wants to add
    // one style has to combine it with the current ones first.
    const quint32 previous = m_extendedStyle;
    m_extendedStyle = styles;
    viewport()->update();
    return previous;
}

void CGlentaListCtrl::SetRowHeight(int height)
{
    // A height of zero or less keeps the current one. The scroll range is renewed because it
    // depends on the row height.
    m_rowHeight = height > 0 ? height : m_rowHeight;
    updateScrollBars();
    viewport()->update();
}

void CGlentaListCtrl::SetFont(const QString& face, int height, int /*flag*/)
{
    SetFont(glenta::CellHeightFont(face, height, QFont::Bold), true);
}

void CGlentaListCtrl::SetFont(const QFont& font, bool redraw)
{
    m_font = font;
    // The cache is keyed by text alone, while its entries are laid out for one font. Entries made
    // with the old font would give wrong widths after the change.
    m_textCache.clear();
    m_header->setFont(font);
    updateHeaderGeometry();
    if (redraw)
        viewport()->update();
}

// Drawing -------------------------------------------------------------------------------

void CGlentaListCtrl::FillColorCell(QPainter& painter, const QRect& rect, QColor top, QColor bottom)
{
    if (rect.isEmpty())
        return;
    if (top == bottom) {
        painter.fillRect(rect, top);
        return;
    }
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to end the gradient on
    // the real edge: with top 20 and height 18, bottom() is 37 and the gradient runs from 20 to
    // 38.
    QLinearGradient gradient(rect.left(), rect.top(), rect.left(), rect.bottom() + 1);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(rect, gradient);
}

void CGlentaListCtrl::FillNormal(QPainter& painter, const QRect& rect, QColor background) const
{
    painter.fillRect(rect, background);
}

void CGlentaListCtrl::FillHighLight(QPainter& painter, const QRect& rect) const
{
    FillColorCell(painter, rect, m_selectTop, m_selectBottom);
}

void CGlentaListCtrl::FillRedColor(QPainter& painter, const QRect& rect) const
{
    FillColorCell(painter, rect, QColor(253, 221, 238), QColor(245, 160, 206));
}

void CGlentaListCtrl::FillBlueColor(QPainter& painter, const QRect& rect) const
{
    FillColorCell(painter, rect, QColor(214, 238, 251), QColor(169, 219, 246));
}

void CGlentaListCtrl::FillButton(QPainter& painter, const QRect& rect) const
{
    FillColorCell(painter, rect, m_buttonTop, m_buttonBottom);
}

void CGlentaListCtrl::FillButtonHLight(QPainter& painter, const QRect& rect) const
{
    FillColorCell(painter, rect, m_hoverTop, m_hoverBottom);
}

void CGlentaListCtrl::FillButtonPRD(QPainter& painter, const QRect& rect) const
{
    FillColorCell(painter, rect, m_pressedTop, m_pressedBottom);
}

QColor CGlentaListCtrl::DrawCellState(QPainter& painter, const QRect& rect, bool selected, QColor background, const CellState& cell) const
{
    auto plain = [&] {
        if (selected)
            FillHighLight(painter, rect);
        else
            FillNormal(painter, rect, background);
    };
    // A hovered or pressed cell keeps the fall or rise text colour of the state it came from, so
    // the pointer does not hide the direction of the last change.
    auto hoverText = [&] {
        if (cell.previous == glenta::CellFallFlash || cell.previous == glenta::CellFallText)
            return FallTextColour();
        if (cell.previous == glenta::CellRiseFlash || cell.previous == glenta::CellRiseText)
            return RiseTextColour();
        return m_textColour;
    };
    // Paints the background and returns the colour for the text; the caller has to set its pen
    // from the result, as the painter's pen is not set here.
    switch (cell.state) {
    case glenta::CellPlain:
        plain();
        return m_textColour;
    case glenta::CellFallFlash:
        FillRedColor(painter, rect);
        return m_textColour;
    case glenta::CellRiseFlash:
        FillBlueColor(painter, rect);
        return m_textColour;
    case glenta::CellButton:
        FillButton(painter, rect);
        return m_textColour;
    case glenta::CellButtonHover:
        FillButtonHLight(painter, rect);
        return hoverText();
    case glenta::CellButtonPressed:
        FillButtonPRD(painter, rect);
        return hoverText();
    case glenta::CellFallText:
        plain();
        return FallTextColour();
    case glenta::CellRiseText:
        plain();
        return RiseTextColour();
    default:
        return m_textColour; // other states draw no background
    }
}

void CGlentaListCtrl::DrawBitmapInCell(QPainter& painter, int x, int y, QRect& rect, const QImage& picture, int mode, QColor transparent)
{
    if (picture.isNull())
        return;
    // The rectangle is both input and output. Mode 0 takes the picture's width off the left side,
    // mode 1 off the right, and other modes leave it alone, so several pictures drawn one after
    // another each reserve their own room for the text.
    painter.drawImage(x, y, transparentPicture(picture, transparent));
    if (mode == 0)
        rect.setLeft(rect.left() + picture.width());
    else if (mode == 1)
        rect.setRight(rect.right() - picture.width());
}

void CGlentaListCtrl::DrawBitmap(QPainter& painter, int x, int y, int id, QColor transparent)
{
    // Looks only among the registered program pictures. An id that is not registered gives a null
    // image and nothing is drawn.
    const QImage picture = glenta::ProgramPicture(id);
    if (!picture.isNull())
        painter.drawImage(x, y, transparentPicture(picture, transparent));
}

void CGlentaListCtrl::DrawItem(QPainter& painter, int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    const Row& r = m_rows[static_cast<size_t>(row)];
    const QRect rowRect = GetItemRect(row);
    const bool selected = r.selected;
    QColor background;
    // Selection goes before highlight, and highlight before the alternating row colours.
    if (selected)
        background = m_selectTop;
    else if (m_highlightRowId != 0 && m_highlightRowId == r.id)
        background = m_highlightColour;
    else
        background = (row % 2) ? m_oddColour : m_evenColour;

    int x = rowRect.left();
    for (int c = 0; c < GetColumnCount(); ++c) {
        const Column& column = m_columns[static_cast<size_t>(c)];
        const QRect cell(x, rowRect.top(), column.width, m_rowHeight);
        // Advanced before the tests below, so that a skipped cell still takes up its width and the
        // cells after it stay in place.
        x += column.width;
        if (cell.right() < 0 || column.width <= 0)
            continue;
        const CellKey key{r.id, c};
        const auto combo = m_combos.find(key);
        // While the label editor is open its cell is not painted, and while a combo is open the
        // combo cells of its row are not. The continue also leaves out their edge line.
        if ((m_cellEdit && m_cellEditRowId == r.id && m_cellEdit->column() == c)
            || (m_combo && m_comboRowId == r.id && combo != m_combos.end()))
            continue;

        QColor textColour = m_textColour;
        const CellState* state = m_states.find(key);
        if (state)
            textColour = DrawCellState(painter, cell, selected, background, *state);
        else if (selected)
            FillHighLight(painter, cell);
        else
            FillNormal(painter, cell, background);

        QRect text = cell;
        // The picture starts 12 pixels before the cell's right edge and at half its height. For a
        // cell at 0 with width 80, right() is 79 and x becomes 68. Mode 1 then keeps the text
        // clear of it on the right.
        if (combo != m_combos.end() && combo->second.bitmap != 0)
            DrawBitmapInCell(painter, cell.right() + 1 - 12, cell.top() + cell.height() / 2, text,
                             glenta::ProgramPicture(static_cast<int>(combo->second.bitmap)), 1, Qt::white);
        // The check box belongs to column 0 only. With a 13 pixel picture and a cell starting at
        // 0, the text area starts at 13, and the left indent below moves left-aligned text to 23.
        if (c == 0 && (m_extendedStyle & glenta::LVS_EX_CHECKBOXES))
            DrawBitmapInCell(painter, cell.left() + 4, cell.top() + m_rowHeight / 5, text,
                             r.checked ? m_checked : m_unchecked, 0, Qt::black);
        // Only the flash, hover and pressed states show the state's own picture; the plain button
        // and the coloured text states do not.
        if (state && state->bitmap > 0
            && (state->state == glenta::CellFallFlash || state->state == glenta::CellRiseFlash
                || state->state == glenta::CellButtonHover || state->state == glenta::CellButtonPressed))
            DrawBitmapInCell(painter, cell.left() + 2, cell.top() + 4, text, glenta::ProgramPicture(state->bitmap), 0, Qt::black);

        // A row may hold fewer texts than there are columns; the remaining cells are drawn empty.
        const QString value = c < r.texts.size() ? r.texts.at(c) : QString();
        if (!value.isEmpty()) {
            int indentLeft = 0;
            int indentRight = 0;
            // The 10 pixel margin goes on the side the text is aligned to. Centred text gets none,
            // as a margin on one side would push it off the middle.
            if (column.format & glenta::LVCFMT_RIGHT)
                indentRight = 10;
            else if (!(column.format & glenta::LVCFMT_CENTER))
                indentLeft = 10;
            text.adjust(indentLeft, 0, -indentRight, 0);
            painter.setPen(textColour);
            drawCellText(painter, text, column.format, value);
        }
        // Drawn after the fill and the text, because the line lies on the cell's own last pixel
        // column and would be painted over otherwise.
        painter.setPen(kEdgeShadow);
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    painter.setPen(kEdgeShadow);
    painter.drawLine(rowRect.left(), rowRect.bottom(), rowRect.right(), rowRect.bottom());
}

const QStaticText& CGlentaListCtrl::staticText(const QString& text) const
{
    // The returned reference is good only until a later call empties the cache, so callers must
    // not keep it across calls.
    auto it = m_textCache.find(text);
    if (it == m_textCache.end()) {
        if (m_textCache.size() >= 4096)
            m_textCache.clear();
        QStaticText prepared(text);
        // Without this QStaticText would guess the format, and a value that looks like markup
        // would be rendered instead of shown as typed.
        prepared.setTextFormat(Qt::PlainText);
        // Laid out for m_font, which paintEvent also sets on the painter. If the two differed,
        // QStaticText would have to lay the text out again when drawn.
        prepared.prepare(QTransform(), m_font);
        it = m_textCache.emplace(text, std::move(prepared)).first;
    }
    return it->second;
}

// Single-line text, vertically centred, cut with an ellipsis when it does not fit. The
// laid-out texts are cached: prices repeat, and laying text out dominates a row's paint.
void CGlentaListCtrl::drawCellText(QPainter& painter, const QRect& rect, int format, const QString& value) const
{
    if (rect.width() <= 0)
        return;
    const QStaticText* text = &staticText(value);
    // Rounded up, so a text that is wider than the cell by a fraction of a pixel is also
    // shortened.
    int width = qCeil(text->size().width());
    if (width > rect.width()) {
        // The pointer is replaced, not kept beside the first one, since this call may empty the
        // cache the first text lives in. The shortened text is cached under its own string.
        text = &staticText(painter.fontMetrics().elidedText(value, Qt::ElideRight, rect.width()));
        width = qCeil(text->size().width());
    }
    // With a rectangle at 0 of width 100 and a text 40 wide, x is 0 for left, 60 for right and 30
    // for centred text.
    int x = rect.left();
    if (format & glenta::LVCFMT_RIGHT)
        x = rect.right() + 1 - width;
    else if (format & glenta::LVCFMT_CENTER)
        x = rect.left() + (rect.width() - width) / 2;
    const int y = rect.top() + (rect.height() - qCeil(text->size().height())) / 2;
    painter.drawStaticText(QPoint(x, y), *text);
}

void CGlentaListCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(m_font);
    const QRect area = event->rect();
    const int top = verticalScrollBar()->value();
    // Changes the damaged area into row indexes. With rows 20 high, a scroll value of 50 and an
    // area from 0 to 99, first is 50 / 20 = 2 and last is 149 / 20 = 7, so rows cut at either edge
    // are included. A row height of zero gives last = -1 and the loop does not run.
    int first = m_rowHeight > 0 ? std::max(0, (area.top() + top) / m_rowHeight) : 0;
    int last = m_rowHeight > 0 ? std::min(GetItemCount() - 1, (area.bottom() + top) / m_rowHeight) : -1;
    for (int row = first; row <= last; ++row)
        DrawItem(painter, row);
    // Erase only what lies right of and below the rows, so rows never flicker.
    const int right = contentWidth() - horizontalScrollBar()->value();
    // Like the right edge above, this is a viewport coordinate just past the content. It turns
    // negative when the content ends above the viewport, hence the max with 0 in the fills.
    const int bottom = GetItemCount() * m_rowHeight - top;
    const QRect vp = viewport()->rect();
    if (right < vp.right() + 1)
        painter.fillRect(QRect(QPoint(std::max(0, right), 0), vp.bottomRight()).intersected(area), m_background);
    if (bottom < vp.bottom() + 1)
        painter.fillRect(QRect(QPoint(0, std::max(0, bottom)), vp.bottomRight()).intersected(area), m_background);
}
