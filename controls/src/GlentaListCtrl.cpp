/*
 * Implements a scrolling list with its own header, rows, columns, cell states and timers. Each row
 * gets an id on insertion that stays with it when rows are sorted or shifted, and cell states,
 * combo cells, open editors and the highlight refer to that id, not to an index. Callers pass an
 * index, keyOf turns it into a key, and rowIndexOf leads back. The header model reads m_columns,
 * and the header's width changes are written back there. Methods that insert, delete or sort rows
 * first close the editors.
 */
#include "GlentaCtrl/GlentaListCtrl.h"

#include "GlentaCtrl/NumberCompare.h"

#include <QAbstractTableModel>
#include <QScrollBar>

#include <algorithm>
#include <numeric>

using glenta::CellKey;

// ---------------------------------------------------------------------------------------
// CGlentaListCtrl helpers

class CGlentaListCtrl::TimerHost : public glenta::ICellTimerHost {
public:
    explicit TimerHost(CGlentaListCtrl& list) : m_list(list) {}
    // Runs at most one timer per cell: a running one is stopped before the new one starts.
    // m_timerIds leads from cell to timer and m_timerKeys from timer back to cell, so both must
    // change together.
    void startCellTimer(CellKey key, int milliseconds) override
    {
        stopCellTimer(key);
        // Qt fires a zero interval timer whenever the event loop is idle, hence at least 1 ms; an
        // id of 0 means that no timer was started.
        const int id = m_list.startTimer(std::max(1, milliseconds));
        if (id == 0)
            return;
        m_list.m_timerIds[key] = id;
        m_list.m_timerKeys[id] = {key, milliseconds};
    }
    void stopCellTimer(CellKey key) override
    {
        auto it = m_list.m_timerIds.find(key);
        if (it == m_list.m_timerIds.end())
            return;
        m_list.killTimer(it->second);
        m_list.m_timerKeys.erase(it->second);
        m_list.m_timerIds.erase(it);
    }

private:
    CGlentaListCtrl& m_list;
};

// Gives the header view its titles and alignment straight from m_columns. It has no rows, as the
// list keeps its cells outside any Qt model.
class CGlentaListCtrl::HeaderModel : public QAbstractTableModel {
public:
    explicit HeaderModel(CGlentaListCtrl& list) : QAbstractTableModel(&list), m_list(list) {}
    int rowCount(const QModelIndex& = {}) const override { return 0; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_list.m_columns.size());
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        const Column& column = m_list.m_columns[static_cast<size_t>(section)];
        if (role == Qt::DisplayRole)
            return column.title;
        if (role == Qt::TextAlignmentRole) {
            Qt::Alignment a = Qt::AlignVCenter;
            if (column.format & glenta::LVCFMT_RIGHT)
                a |= Qt::AlignRight;
            else if (column.format & glenta::LVCFMT_CENTER)
                a |= Qt::AlignHCenter;
            else
                a |= Qt::AlignLeft;
            return QVariant::fromValue(a);
        }
        return {};
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void titleChanged(int section) { emit headerDataChanged(Qt::Horizontal, section, section); }

private:
    CGlentaListCtrl& m_list;
};

// ---------------------------------------------------------------------------------------
// CGlentaListCtrl

CGlentaListCtrl::CGlentaListCtrl(QWidget* parent, Creation creation)
    : QAbstractScrollArea(parent), m_timerHost(std::make_unique<TimerHost>(*this)), m_states(*m_timerHost)
{
    // m_states was built from *m_timerHost, so the host must be declared before it in the class
    // and outlive it.
    m_headerModel = new HeaderModel(*this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(0);
    // Runs for a dragged divider and for resizeSection alike, so m_columns follows the header.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < 0 || section >= GetColumnCount())
            return;
        m_columns[static_cast<size_t>(section)].width = size;
        CloseCtrlWnd(); // dragging a divider closes the combo editor without writing
        updateScrollBars();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionClicked, this, &CGlentaListCtrl::onHeaderClicked);
    connect(m_header, &QHeaderView::sectionDoubleClicked, this, &CGlentaListCtrl::AutoSizeColumn);

    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unseen.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the background, so painting has to cover the whole exposed area.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(15);

    m_font = font();
    if (creation == Creation::Created) {
        SetFont(QStringLiteral("Arial"), 18, 1);
        SetRowHeight(20);
        SetStyle(0);
    }
    updateHeaderGeometry();
}

CGlentaListCtrl::~CGlentaListCtrl()
{
    CloseCtrlWnd();
    // Stops the cell timers while the host and the list can still do it.
    m_states.clear();
    m_combos.clear();
}

// Columns -------------------------------------------------------------------------------

int CGlentaListCtrl::InsertColumn(int column, const QString& title, int format, int width)
{
    // Out-of-range positions are pulled in: -1 inserts first, and a large number appends.
    column = std::clamp(column, 0, GetColumnCount());
    m_columns.insert(m_columns.begin() + column, Column{title, format, width});
    m_headerModel->reset();
    // Inserting shifts the later sections, so the stored widths are set again on all of them.
    for (int i = 0; i < GetColumnCount(); ++i)
        m_header->resizeSection(i, m_columns[static_cast<size_t>(i)].width);
    updateHeaderGeometry();
    updateScrollBars();
    viewport()->update();
    return column;
}

bool CGlentaListCtrl::DeleteColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return false;
    CloseCtrlWnd();
    m_columns.erase(m_columns.begin() + column);
    for (Row& row : m_rows)
        if (column < row.texts.size())
            row.texts.removeAt(column);
    m_headerModel->reset();
    for (int i = 0; i < GetColumnCount(); ++i)
        m_header->resizeSection(i, m_columns[static_cast<size_t>(i)].width);
    updateScrollBars();
    viewport()->update();
    return true;
}

int CGlentaListCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_columns[static_cast<size_t>(column)].width;
}

void CGlentaListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // resizeSection reports back through sectionResized only when the size changes, so the width
    // is stored here as well.
    m_header->resizeSection(column, std::max(0, width));
    m_columns[static_cast<size_t>(column)].width = std::max(0, width);
    updateScrollBars();
    viewport()->update();
}

QString CGlentaListCtrl::GetColumnTitle(int column) const
{
    if (column < 0 || column >= GetColumnCount())
        return {};
    return m_columns[static_cast<size_t>(column)].title;
}

void CGlentaListCtrl::SetColumnTitle(int column, const QString& title)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    m_columns[static_cast<size_t>(column)].title = title;
    m_headerModel->titleChanged(column);
}

// Fits the widest cell text or the title, measured in their own fonts, plus 20 pixels: texts of 40
// and 75 under a title of 60 give 95.
void CGlentaListCtrl::AutoSizeColumn(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    const QFontMetrics fm(m_font);
    int width = 0;
    for (const Row& row : m_rows)
        if (column < row.texts.size())
            width = std::max(width, fm.horizontalAdvance(row.texts.at(column)) + 20);
    const QFontMetrics hm(m_header->font());
    width = std::max(width, hm.horizontalAdvance(m_columns[static_cast<size_t>(column)].title) + 20);
    SetColumnWidth(column, width);
}

// Rows ----------------------------------------------------------------------------------

int CGlentaListCtrl::InsertItem(int row, const QString& text)
{
    row = std::clamp(row, 0, GetItemCount());
    // Open editors stand over cells by position: finish them before rows move.
    CloseCtrlWnd();
    endLabelEdit(true);
    Row r;
    // Ids count up and are not reset when rows are deleted, so a stale key can't match a newer
    // row.
    r.id = m_nextRowId++;
    r.texts.append(text);
    r.data = row; // the row's index at insertion
    m_rows.insert(m_rows.begin() + row, std::move(r));
    updateScrollBars();
    viewport()->update();
    return row;
}

bool CGlentaListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    const quint64 id = m_rows[static_cast<size_t>(row)].id;
    CloseCtrlWnd();
    // An edit on the row being deleted is dropped without writing; one on another row is still
    // committed by endLabelEdit below.
    if (m_cellEdit && m_cellEditRowId == id) {
        CCellEdit* edit = m_cellEdit;
        m_cellEdit = nullptr;
        // Cut off first, so that hiding the editor can't call back into the list; deleteLater
        // keeps it alive if one of its own signals led here.
        edit->disconnect(this);
        edit->hide();
        edit->deleteLater();
    }
    endLabelEdit(true);
    // The row's states, timers and combo cells leave with it: nothing it carried can
    // show on the row that takes its index.
    m_states.removeRow(id);
    for (auto it = m_combos.begin(); it != m_combos.end();)
        it = it->first.row == id ? m_combos.erase(it) : std::next(it);
    if (m_highlightRowId == id)
        m_highlightRowId = 0;
    m_rows.erase(m_rows.begin() + row);
    updateScrollBars();
    viewport()->update();
    return true;
}

bool CGlentaListCtrl::DeleteAllItems()
{
    CloseCtrlWnd();
    // All rows go, so an open label edit is discarded, not written.
    if (m_cellEdit) {
        CCellEdit* edit = m_cellEdit;
        m_cellEdit = nullptr;
        edit->disconnect(this);
        edit->hide();
        edit->deleteLater();
    }
    m_combos.clear();
    m_states.clear();
    m_rows.clear();
    m_highlightRowId = 0;
    updateScrollBars();
    viewport()->update();
    return true;
}

// Column 0 is accepted even in a list without columns. Shorter rows are padded with empty texts up
// to the column, and an equal text returns true without a redraw.
bool CGlentaListCtrl::SetItemText(int row, int column, const QString& text)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= std::max(1, GetColumnCount()))
        return false;
    QStringList& texts = m_rows[static_cast<size_t>(row)].texts;
    while (texts.size() <= column)
        texts.append(QString());
    if (texts[column] == text)
        return true;
    texts[column] = text;
    RedrawItem(row);
    return true;
}

QString CGlentaListCtrl::GetItemText(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return {};
    const QStringList& texts = m_rows[static_cast<size_t>(row)].texts;
    return column < texts.size() ? texts.at(column) : QString();
}

bool CGlentaListCtrl::SetItemData(int row, qint64 data)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    m_rows[static_cast<size_t>(row)].data = data;
    return true;
}

qint64 CGlentaListCtrl::GetItemData(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    return m_rows[static_cast<size_t>(row)].data;
}

int CGlentaListCtrl::FindItemByData(qint64 data) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_rows[static_cast<size_t>(i)].data == data)
            return i;
    return -1;
}

// Matches column 0 without regard to case and takes the first hit; an empty text matches the first
// row.
int CGlentaListCtrl::FindItemPrefix(const QString& text) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemText(i, 0).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

bool CGlentaListCtrl::GetCheck(int row) const
{
    return row >= 0 && row < GetItemCount() && m_rows[static_cast<size_t>(row)].checked;
}

bool CGlentaListCtrl::SetCheck(int row, bool checked)
{
    if (row < 0 || row >= GetItemCount())
        return false;
    m_rows[static_cast<size_t>(row)].checked = checked;
    RedrawItem(row);
    return true;
}

bool CGlentaListCtrl::IsSelected(int row) const
{
    return row >= 0 && row < GetItemCount() && m_rows[static_cast<size_t>(row)].selected;
}

void CGlentaListCtrl::SetSelected(int row, bool selected)
{
    if (row < 0 || row >= GetItemCount())
        return;
    m_rows[static_cast<size_t>(row)].selected = selected;
    RedrawItem(row);
}

int CGlentaListCtrl::GetSelectedItem() const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_rows[static_cast<size_t>(i)].selected)
            return i;
    return -1;
}

// Linear search, with -1 for a row that no longer exists; ids stay valid after sorting, indexes do
// not.
int CGlentaListCtrl::rowIndexOf(quint64 id) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_rows[static_cast<size_t>(i)].id == id)
            return i;
    return -1;
}

// The column has no upper check, so a key can name a column the list doesn't have.
std::optional<CellKey> CGlentaListCtrl::keyOf(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0)
        return std::nullopt;
    return CellKey{m_rows[static_cast<size_t>(row)].id, column};
}

// Cell states ---------------------------------------------------------------------------

int CGlentaListCtrl::SetGlentaItem(int row, int column, int state, int bitmap, int milliseconds, bool startTimer, bool keepPrevious)
{
    const auto key = keyOf(row, column);
    if (!key)
        return 0;
    const int result = m_states.set(*key, state, bitmap, milliseconds, startTimer, keepPrevious);
    if (result == 0)
        RedrawItem(row);
    return result;
}

// Returns a copy, so the result stays usable after the table changes.
std::optional<CellState> CGlentaListCtrl::GetGlentaItem(int row, int column) const
{
    const auto key = keyOf(row, column);
    if (!key)
        return std::nullopt;
    const CellState* cell = m_states.find(*key);
    return cell ? std::optional<CellState>(*cell) : std::nullopt;
}

void CGlentaListCtrl::CreateButtonItem(int row, int column, int state)
{
    if (const auto key = keyOf(row, column)) {
        if (m_states.create(*key, state))
            RedrawItem(row);
    }
}

void CGlentaListCtrl::DeleteButtonItem(int row, int column)
{
    if (const auto key = keyOf(row, column)) {
        m_states.remove(*key);
        RedrawItem(row);
    }
}

void CGlentaListCtrl::DeleteAllButtonItem()
{
    m_states.clear();
    viewport()->update();
}

bool CGlentaListCtrl::IsCellTimerRunning(int row, int column) const
{
    const auto key = keyOf(row, column);
    return key && m_timerIds.count(*key) != 0;
}

// Gives the interval as requested, before the raise to 1 ms, and 0 when no timer runs. at() can
// rely on TimerHost filling both maps together.
int CGlentaListCtrl::CellTimerInterval(int row, int column) const
{
    const auto key = keyOf(row, column);
    if (!key)
        return 0;
    auto it = m_timerIds.find(*key);
    if (it == m_timerIds.end())
        return 0;
    return m_timerKeys.at(it->second).second;
}

// Sorting -------------------------------------------------------------------------------

void CGlentaListCtrl::SetSortHeader(bool sortable)
{
    m_sortHeader = sortable;
    m_header->setSectionsClickable(sortable);
}

// With m_canSort off everything compares equal, and the stable sort leaves the rows in place.
int CGlentaListCtrl::OnCompareItems(int rowA, int rowB, int column) const
{
    if (!m_canSort)
        return 0;
    const QString a = GetItemText(rowA, column);
    const QString b = GetItemText(rowB, column);
    if (glenta::IsNumber(a))
        return glenta::CompareNumber(a, b);
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void CGlentaListCtrl::SortItems(int column, bool ascending)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // Pending label text is written first, so it takes part in the sort.
    CloseCtrlWnd();
    endLabelEdit(true);
    // Sorts indexes, not rows, because OnCompareItems reads m_rows by index and the rows must stay
    // put until the order is known. Texts b, a, c give the order 1, 0, 2.
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = OnCompareItems(a, b, column);
        // Descending flips the test rather than the result, so equal rows keep their order both
        // ways.
        return ascending ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int i : order)
        sorted.push_back(std::move(m_rows[static_cast<size_t>(i)]));
    m_rows = std::move(sorted);
    viewport()->update();
}

void CGlentaListCtrl::onHeaderClicked(int section)
{
    if (!m_sortHeader)
        return;
    // A second click on the same column turns the direction around; a different column starts
    // ascending.
    m_sortAscending = section == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = section;
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(section, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    SortItems(section, m_sortAscending);
}

// Geometry ------------------------------------------------------------------------------

int CGlentaListCtrl::contentWidth() const
{
    int width = 0;
    for (const Column& column : m_columns)
        width += column.width;
    return width;
}

// Viewport coordinates: row 3 at height 20 and scrolled by 50 has its top at 3 * 20 - 50 = 10. The
// width is at least 1, so a list without columns still gets a non-empty rectangle.
QRect CGlentaListCtrl::GetItemRect(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return {};
    return QRect(-horizontalScrollBar()->value(), row * m_rowHeight - verticalScrollBar()->value(),
                 std::max(contentWidth(), 1), m_rowHeight);
}

QRect CGlentaListCtrl::GetSubItemRect(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return {};
    const QRect rowRect = GetItemRect(row);
    int x = rowRect.left();
    for (int c = 0; c < column; ++c)
        x += m_columns[static_cast<size_t>(c)].width;
    return QRect(x, rowRect.top(), m_columns[static_cast<size_t>(column)].width, m_rowHeight);
}

// The reverse of GetItemRect: at height 20 and scroll 50, y = 15 becomes 65, and 65 / 20 is row 3.
// Beside the columns the result is the row with column -1; off the rows both are -1.
std::pair<int, int> CGlentaListCtrl::HitTest(const QPoint& point) const
{
    const int y = point.y() + verticalScrollBar()->value();
    // A point above the viewport could land on a scrolled-out row once the offset is added, so it
    // is tested by itself.
    if (point.y() < 0 || y < 0 || m_rowHeight <= 0)
        return {-1, -1};
    const int row = y / m_rowHeight;
    if (row >= GetItemCount())
        return {-1, -1};
    const int x = point.x() + horizontalScrollBar()->value();
    int left = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int width = m_columns[static_cast<size_t>(c)].width;
        if (x >= left && x < left + width)
            return {row, c};
        left += width;
    }
    return {row, -1};
}

// A row of -1 does nothing, so callers can pass rowIndexOf's result as it is. The strip spans the
// viewport, including the space right of the last column.
void CGlentaListCtrl::RedrawItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    viewport()->update(QRect(0, GetItemRect(row).top(), viewport()->width(), m_rowHeight));
}

// Scrolling counts pixels, and the range is what doesn't fit: 30 rows of 20 in a height of 400
// give 0 to 200.
void CGlentaListCtrl::updateScrollBars()
{
    const QSize vp = viewport()->size();
    const int contentHeight = GetItemCount() * m_rowHeight;
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(m_rowHeight);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
}

void CGlentaListCtrl::updateHeaderGeometry()
{
    // A list without a column header (its header hidden) gives the rows the whole height.
    const int height = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // The margins move the viewport, so its geometry is read only afterwards; the header then
    // fills the freed strip and takes the scroll offset to stay in line with the columns.
    setViewportMargins(0, height, 0, 0);
    const QRect vg = viewport()->geometry();
    m_header->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
    m_header->setOffset(horizontalScrollBar()->value());
}
