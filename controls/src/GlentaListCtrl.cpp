#include "GlentaCtrl/GlentaListCtrl.h"

#include "GlentaCtrl/GlentaFonts.h"
#include "GlentaCtrl/GlentaMessages.h"
#include "GlentaCtrl/GlentaPictures.h"
#include "GlentaCtrl/NumberCompare.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QtMath>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <numeric>

using glenta::CellKey;
using glenta::CellStateTable;

namespace {

const QColor kEdgeShadow(160, 160, 160);

// Pictures with their transparent colour cut out, cached by picture and colour.
QImage transparentPicture(const QImage& picture, QColor transparent)
{
    static std::mutex mutex;
    static std::map<std::pair<qint64, QRgb>, QImage> cache;
    if (picture.isNull())
        return picture;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(picture.cacheKey(), transparent.rgb());
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 256)
            cache.clear();
        it = cache.emplace(key, glenta::WithTransparentColour(picture, transparent)).first;
    }
    return it->second;
}

} // namespace

// ---------------------------------------------------------------------------------------
// CCellComboBox

CCellComboBox::CCellComboBox(QWidget* parent, QObject* owner, int row, int column)
    : QComboBox(parent), m_owner(owner), m_row(row), m_column(column)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        OnEditUpdate();
        emit fieldEdited(currentText());
    });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_chosen = true;
        if (index >= 0)
            emit selectionEndOk(itemText(index));
    });
}

void CCellComboBox::OnEditUpdate()
{
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int caret = edit->cursorPosition();
    QString digits;
    int removedBeforeCaret = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (i < caret)
            ++removedBeforeCaret;
    }
    if (digits.size() == text.size())
        return;
    edit->setText(digits);
    edit->setCursorPosition(caret - removedBeforeCaret);
}

void CCellComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // The list closes before the choice is reported; decide once the choice had its turn.
    m_chosen = false;
    QMetaObject::invokeMethod(this, [this] {
        if (!m_chosen)
            emit selectionEndCancel();
        m_chosen = false;
    }, Qt::QueuedConnection);
}

void CCellComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QObject* target = m_owner ? m_owner : parent();
        if (target)
            QCoreApplication::postEvent(target, new glenta::CGlentaMessageEvent(glenta::WM_CELL_RETURN, 0, 0));
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------
// CCellEdit

CCellEdit::CCellEdit(QWidget* parent, const QRect& rect, int row, int column, const QString& text)
    : QLineEdit(parent), m_rect(rect), m_row(row), m_column(column)
{
    setFrame(false);
    setText(text);
    selectAll();
    setGeometry(rect);
}

void CCellEdit::setCellRect(const QRect& rect)
{
    m_rect = rect;
    setGeometry(rect);
}

void CCellEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        if (!m_done) {
            m_done = true;
            emit editFinished(event->key() != Qt::Key_Escape);
        }
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CCellEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_done) {
        m_done = true;
        emit editFinished(true);
    }
}

void CCellEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    if (pos() != m_rect.topLeft() || size() != m_rect.size())
        setGeometry(m_rect);
}

// ---------------------------------------------------------------------------------------
// CGlentaListCtrl helpers

class CGlentaListCtrl::TimerHost : public glenta::ICellTimerHost {
public:
    explicit TimerHost(CGlentaListCtrl& list) : m_list(list) {}
    void startCellTimer(CellKey key, int milliseconds) override
    {
        stopCellTimer(key);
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
    m_headerModel = new HeaderModel(*this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(0);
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

    viewport()->setMouseTracking(true);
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
    m_states.clear();
    m_combos.clear();
}

// Columns -------------------------------------------------------------------------------

int CGlentaListCtrl::InsertColumn(int column, const QString& title, int format, int width)
{
    column = std::clamp(column, 0, GetColumnCount());
    m_columns.insert(m_columns.begin() + column, Column{title, format, width});
    m_headerModel->reset();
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
    if (m_cellEdit && m_cellEditRowId == id) {
        CCellEdit* edit = m_cellEdit;
        m_cellEdit = nullptr;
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

int CGlentaListCtrl::rowIndexOf(quint64 id) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_rows[static_cast<size_t>(i)].id == id)
            return i;
    return -1;
}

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

// Combo-box cells -----------------------------------------------------------------------

void CGlentaListCtrl::InsertComboBoxItem(int row, int column, const QStringList& choices, quint32 bitmap)
{
    if (const auto key = keyOf(row, column)) {
        m_combos.try_emplace(*key, CComboBoxInfo{choices, bitmap});
        RedrawItem(row);
    }
}

void CGlentaListCtrl::DeleteComboBoxItem(int row, int column)
{
    if (const auto key = keyOf(row, column))
        m_combos.erase(*key);
}

void CGlentaListCtrl::DeleteAllComboBoxItem()
{
    m_combos.clear();
}

int CGlentaListCtrl::IsCtrlItem(int row, int column, CComboBoxInfo* info) const
{
    const auto key = keyOf(row, column);
    if (!key)
        return 0;
    auto it = m_combos.find(*key);
    if (it == m_combos.end())
        return 0;
    if (info) {
        info->choices.append(it->second.choices);
        info->bitmap = it->second.bitmap;
    }
    return 1;
}

int CGlentaListCtrl::IsCtrlShowOnItem(int row, int column) const
{
    const auto key = keyOf(row, column);
    if (m_cellEdit && key && m_cellEditRowId == key->row && m_cellEdit->column() == column)
        return 1;
    if (m_combo && key && m_comboRowId == key->row && m_combos.count(*key))
        return 1;
    return 0;
}

void CGlentaListCtrl::CloseCtrlWnd()
{
    if (!m_combo)
        return;
    CCellComboBox* combo = m_combo;
    const int row = rowIndexOf(m_comboRowId);
    m_combo = nullptr;
    m_comboRowId = 0;
    combo->disconnect(this);
    combo->hide();
    combo->deleteLater();
    RedrawItem(row);
}

void CGlentaListCtrl::ShowCtrlWnd(int row, int column)
{
    CComboBoxInfo info;
    if (!IsCtrlItem(row, column, &info))
        return;
    const QRect rect = GetSubItemRect(row, column);
    // A second combo cell clicked while the editor is open moves the editor there, so a
    // choice is always written into the cell whose choices are shown.
    if (m_combo && (m_combo->row() != row || m_combo->column() != column || m_comboRowId != m_rows[static_cast<size_t>(row)].id))
        CloseCtrlWnd();
    if (!m_combo) {
        m_combo = new CCellComboBox(viewport(), this, row, column);
        m_comboRowId = m_rows[static_cast<size_t>(row)].id;
        m_combo->setGeometry(rect);
        connect(m_combo, &CCellComboBox::selectionEndOk, this, [this](const QString& text) {
            if (!m_combo)
                return;
            writeCell(rowIndexOf(m_comboRowId), m_combo->column(), text);
            CloseCtrlWnd();
        });
        connect(m_combo, &CCellComboBox::selectionEndCancel, this, [this] {
            if (!m_combo)
                return;
            if (m_combo->currentText().isEmpty())
                writeCell(rowIndexOf(m_comboRowId), m_combo->column(), QStringLiteral("0"));
            CloseCtrlWnd();
        });
        connect(m_combo, &CCellComboBox::fieldEdited, this, [this](const QString& text) {
            if (m_combo)
                writeCell(rowIndexOf(m_comboRowId), m_combo->column(), text);
        });
    } else {
        m_combo->clear();
    }
    const QSignalBlocker blocker(m_combo);
    m_combo->addItems(info.choices);
    const QString current = GetItemText(row, column);
    int found = -1;
    for (int i = 0; i < info.choices.size(); ++i)
        if (info.choices.at(i).startsWith(current)) {
            found = i;
            break;
        }
    if (found >= 0) {
        m_combo->setCurrentIndex(found);
    } else {
        m_combo->setCurrentIndex(-1);
        m_combo->setEditText(current);
    }
    m_combo->show();
    m_combo->setFocus();
    RedrawItem(row);
}

void CGlentaListCtrl::comboReturn()
{
    if (!m_combo)
        return;
    writeCell(rowIndexOf(m_comboRowId), m_combo->column(), m_combo->currentText());
    CloseCtrlWnd();
}

void CGlentaListCtrl::writeCell(int row, int column, const QString& text)
{
    if (row < 0)
        return;
    SetItemText(row, column, text);
    emit cellTextEdited(row, column, text);
}

// Label editing -------------------------------------------------------------------------

bool CGlentaListCtrl::EditLabel(int row, int column)
{
    if (!m_editLabels || row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return false;
    if (m_cellEdit)
        endLabelEdit(true);
    m_cellEdit = new CCellEdit(viewport(), GetSubItemRect(row, column), row, column, GetItemText(row, column));
    m_cellEdit->setFont(m_font);
    m_cellEditRowId = m_rows[static_cast<size_t>(row)].id;
    connect(m_cellEdit, &CCellEdit::editFinished, this, [this](bool accepted) { endLabelEdit(accepted); });
    m_cellEdit->show();
    m_cellEdit->setFocus();
    RedrawItem(row);
    return true;
}

void CGlentaListCtrl::endLabelEdit(bool accepted)
{
    if (!m_cellEdit)
        return;
    CCellEdit* edit = m_cellEdit;
    m_cellEdit = nullptr;
    const int row = rowIndexOf(m_cellEditRowId);
    // Cancelling (Escape) leaves the cell as it was.
    if (accepted)
        writeCell(row, edit->column(), edit->text());
    edit->disconnect(this);
    edit->hide();
    edit->deleteLater();
    RedrawItem(row);
    setFocus();
}

// Colours and looks ---------------------------------------------------------------------

void CGlentaListCtrl::SetItemBKColor(QColor odd, QColor even)
{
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
    m_highlightRowId = (row >= 0 && row < GetItemCount()) ? m_rows[static_cast<size_t>(row)].id : 0;
    viewport()->update();
}

void CGlentaListCtrl::SetStyle(int style)
{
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
    const quint32 previous = m_extendedStyle;
    m_extendedStyle = styles;
    viewport()->update();
    return previous;
}

void CGlentaListCtrl::SetRowHeight(int height)
{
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
    m_textCache.clear();
    m_header->setFont(font);
    updateHeaderGeometry();
    if (redraw)
        viewport()->update();
}

void CGlentaListCtrl::SetSortHeader(bool sortable)
{
    m_sortHeader = sortable;
    m_header->setSectionsClickable(sortable);
}

// Sorting -------------------------------------------------------------------------------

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
    CloseCtrlWnd();
    endLabelEdit(true);
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = OnCompareItems(a, b, column);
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

std::pair<int, int> CGlentaListCtrl::HitTest(const QPoint& point) const
{
    const int y = point.y() + verticalScrollBar()->value();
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

void CGlentaListCtrl::RedrawItem(int row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    viewport()->update(QRect(0, GetItemRect(row).top(), viewport()->width(), m_rowHeight));
}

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
    setViewportMargins(0, height, 0, 0);
    const QRect vg = viewport()->geometry();
    m_header->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
    m_header->setOffset(horizontalScrollBar()->value());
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
    auto hoverText = [&] {
        if (cell.previous == glenta::CellFallFlash || cell.previous == glenta::CellFallText)
            return FallTextColour();
        if (cell.previous == glenta::CellRiseFlash || cell.previous == glenta::CellRiseText)
            return RiseTextColour();
        return m_textColour;
    };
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
    painter.drawImage(x, y, transparentPicture(picture, transparent));
    if (mode == 0)
        rect.setLeft(rect.left() + picture.width());
    else if (mode == 1)
        rect.setRight(rect.right() - picture.width());
}

void CGlentaListCtrl::DrawBitmap(QPainter& painter, int x, int y, int id, QColor transparent)
{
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
        x += column.width;
        if (cell.right() < 0 || column.width <= 0)
            continue;
        const CellKey key{r.id, c};
        const auto combo = m_combos.find(key);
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
        if (combo != m_combos.end() && combo->second.bitmap != 0)
            DrawBitmapInCell(painter, cell.right() + 1 - 12, cell.top() + cell.height() / 2, text,
                             glenta::ProgramPicture(static_cast<int>(combo->second.bitmap)), 1, Qt::white);
        if (c == 0 && (m_extendedStyle & glenta::LVS_EX_CHECKBOXES))
            DrawBitmapInCell(painter, cell.left() + 4, cell.top() + m_rowHeight / 5, text,
                             r.checked ? m_checked : m_unchecked, 0, Qt::black);
        if (state && state->bitmap > 0
            && (state->state == glenta::CellFallFlash || state->state == glenta::CellRiseFlash
                || state->state == glenta::CellButtonHover || state->state == glenta::CellButtonPressed))
            DrawBitmapInCell(painter, cell.left() + 2, cell.top() + 4, text, glenta::ProgramPicture(state->bitmap), 0, Qt::black);

        const QString value = c < r.texts.size() ? r.texts.at(c) : QString();
        if (!value.isEmpty()) {
            int indentLeft = 0;
            int indentRight = 0;
            if (column.format & glenta::LVCFMT_RIGHT)
                indentRight = 10;
            else if (!(column.format & glenta::LVCFMT_CENTER))
                indentLeft = 10;
            text.adjust(indentLeft, 0, -indentRight, 0);
            painter.setPen(textColour);
            drawCellText(painter, text, column.format, value);
        }
        painter.setPen(kEdgeShadow);
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    painter.setPen(kEdgeShadow);
    painter.drawLine(rowRect.left(), rowRect.bottom(), rowRect.right(), rowRect.bottom());
}

const QStaticText& CGlentaListCtrl::staticText(const QString& text) const
{
    auto it = m_textCache.find(text);
    if (it == m_textCache.end()) {
        if (m_textCache.size() >= 4096)
            m_textCache.clear();
        QStaticText prepared(text);
        prepared.setTextFormat(Qt::PlainText);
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
    int width = qCeil(text->size().width());
    if (width > rect.width()) {
        text = &staticText(painter.fontMetrics().elidedText(value, Qt::ElideRight, rect.width()));
        width = qCeil(text->size().width());
    }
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
    int first = m_rowHeight > 0 ? std::max(0, (area.top() + top) / m_rowHeight) : 0;
    int last = m_rowHeight > 0 ? std::min(GetItemCount() - 1, (area.bottom() + top) / m_rowHeight) : -1;
    for (int row = first; row <= last; ++row)
        DrawItem(painter, row);
    // Erase only what lies right of and below the rows, so rows never flicker.
    const int right = contentWidth() - horizontalScrollBar()->value();
    const int bottom = GetItemCount() * m_rowHeight - top;
    const QRect vp = viewport()->rect();
    if (right < vp.right() + 1)
        painter.fillRect(QRect(QPoint(std::max(0, right), 0), vp.bottomRight()).intersected(area), m_background);
    if (bottom < vp.bottom() + 1)
        painter.fillRect(QRect(QPoint(0, std::max(0, bottom)), vp.bottomRight()).intersected(area), m_background);
}

// Events --------------------------------------------------------------------------------

bool CGlentaListCtrl::event(QEvent* event)
{
    if (event->type() == glenta::glentaEventType(glenta::WM_CELL_RETURN)) {
        comboReturn();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void CGlentaListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    CloseCtrlWnd();
    updateScrollBars();
    updateHeaderGeometry();
    viewport()->update();
}

void CGlentaListCtrl::scrollContentsBy(int, int)
{
    CloseCtrlWnd();
    endLabelEdit(true);
    m_header->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

namespace {
QPoint eventPoint(const QMouseEvent* event) { return event->position().toPoint(); }
} // namespace

void CGlentaListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const auto [row, column] = HitTest(eventPoint(event));
    m_lastMouse = eventPoint(event);
    if (row < 0 || column < 0)
        return;
    if (m_states.hover(CellKey{m_rows[static_cast<size_t>(row)].id, column}))
        RedrawItem(row);
}

void CGlentaListCtrl::leaveEvent(QEvent* event)
{
    m_lastMouse = QPoint(-1, -1);
    QAbstractScrollArea::leaveEvent(event);
}

void CGlentaListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus();
    m_dblClick = false;
    const QPoint point = eventPoint(event);
    m_lastMouse = point;
    const auto [row, column] = HitTest(point);
    if (row < 0) {
        for (int i = 0; i < GetItemCount(); ++i)
            if (m_rows[static_cast<size_t>(i)].selected)
                SetSelected(i, false);
        m_pressRowId = 0;
        return;
    }
    Row& r = m_rows[static_cast<size_t>(row)];
    m_pressRowId = r.id;
    m_pressWasSelected = r.selected;
    if ((m_extendedStyle & glenta::LVS_EX_CHECKBOXES) && point.x() - GetItemRect(row).left() < 16) {
        r.checked = !r.checked;
    }
    if (column >= 0)
        m_states.press(CellKey{r.id, column});
    for (int i = 0; i < GetItemCount(); ++i)
        if (i != row && m_rows[static_cast<size_t>(i)].selected)
            SetSelected(i, false);
    r.selected = true;
    RedrawItem(row);
}

void CGlentaListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const QPoint point = eventPoint(event);
    const auto [row, column] = HitTest(point);
    const bool dblClick = m_dblClick;
    m_dblClick = false;
    if (row < 0 || m_pressRowId != m_rows[static_cast<size_t>(row)].id) {
        m_pressRowId = 0;
        return;
    }
    m_pressRowId = 0;
    const quint64 id = m_rows[static_cast<size_t>(row)].id;
    if (!dblClick) {
        // The list's click notice: the combo editor, the button look, then the owner.
        ShowCtrlWnd(row, column);
        if (column >= 0)
            m_states.click(CellKey{id, column});
        if (m_editLabels && m_pressWasSelected && column >= 0 && !IsCtrlItem(row, column))
            EditLabel(row, column);
        emit itemClicked(row, column);
    }
    const int now = rowIndexOf(id); // the owner may have changed the rows
    if (now >= 0 && column >= 0)
        m_states.release(CellKey{id, column});
    RedrawItem(now);
}

void CGlentaListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const auto [row, column] = HitTest(eventPoint(event));
    m_dblClick = true;
    if (row < 0)
        return;
    m_pressRowId = m_rows[static_cast<size_t>(row)].id;
    emit itemDoubleClicked(row, column);
}

void CGlentaListCtrl::timerEvent(QTimerEvent* event)
{
    auto it = m_timerKeys.find(event->timerId());
    if (it == m_timerKeys.end()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    const CellKey key = it->second.first;
    const auto [row, column] = HitTest(m_lastMouse);
    const bool over = row >= 0 && column == key.column && m_rows[static_cast<size_t>(row)].id == key.row;
    if (m_states.expire(key, over))
        RedrawItem(rowIndexOf(key.row));
}
