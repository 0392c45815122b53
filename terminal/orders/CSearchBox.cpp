/*
 * Runs a modal search in which a line edit and a one-column list show one state held in the model.
 * Typing, arrow keys and row clicks go to the model; the update it hands back is written to the
 * edit box by showUpdate(), and syncSelection() then makes the list match. The model's index
 * doubles as the list's row number, so both must hold the same codes in the same order, which
 * open() sets up. m_showing marks the box's own writes to the edit box, so that they are not taken
 * for typing.
 */
#include "CSearchBox.h"

#include "DialogUnits.h"

#include "GlentaCtrl/GlentaListCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

CSearchBox::CSearchBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSearchBox"));
    setWindowTitle(QStringLiteral("Search Box"));
    setFont(order_entry::shellDialogFont());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("ctl_325"));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ctl_1"));
    // Otherwise Return pressed while the list has the focus could click OK without the model's
    // enter() check in eventFilter().
    m_ok->setAutoDefault(false);
    m_list = new CGlentaListCtrl(this);
    m_list->setObjectName(QStringLiteral("ctl_324"));
    m_list->GetHeaderCtrl()->hide();
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->InsertColumn(0, QString(), glenta::LVCFMT_CENTER, 420);
    // Rows must stay in the model's order, because row numbers are passed to and from the model
    // unchanged.
    m_list->SetCanSort(false);

    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, [this] { textChanged(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &CGlentaListCtrl::itemClicked, this, [this](int row, int) {
        if (auto u = m_model.click(row))
            showUpdate(*u);
    });
    connect(m_list, &CGlentaListCtrl::itemDoubleClicked, this, [this](int row, int) {
        if (auto u = m_model.click(row)) {
            showUpdate(*u);
            accept();
        }
    });
    resize(order_entry::dluToPxX(309), order_entry::dluToPxY(250));
}

CSearchBox::~CSearchBox()
{
    // The base class deletes the child widgets after m_model is gone; a signal sent then would run
    // a lambda on destroyed members.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void CSearchBox::setItems(const QStringList& codes)
{
    std::vector<std::wstring> items;
    items.reserve(codes.size());
    for (const QString& c : codes)
        items.push_back(c.toStdWString());
    m_model.setItems(std::move(items));
}

QStringList CSearchBox::items() const
{
    QStringList out;
    for (const auto& c : m_model.items())
        out << QString::fromStdWString(c);
    return out;
}

QString CSearchBox::chosen() const
{
    return QString::fromStdWString(m_model.chosen());
}

// Qt hides a visible window when its flags change, so this has to be called before the box is
// shown.
void CSearchBox::setFrame(QWidget* frame, bool topMost)
{
    m_pFrame = frame;
    setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
}

// Takes the place of QDialog::open() but shows nothing itself; search() calls it and then exec().
// The model is opened before the rows are read from it, so that the list gets its final order.
void CSearchBox::open()
{
    m_model.open();
    m_list->DeleteAllItems();
    int row = 0;
    for (const auto& code : m_model.items())
        m_list->InsertItem(row++, QString::fromStdWString(code));
    layoutChildren(); // the column follows the number of rows
    m_showing = true;
    // Clearing the text of the last run emits textChanged; the flag keeps that from reaching the
    // model as typing.
    m_edit->clear();
    m_showing = false;
    m_edit->setFocus();
}

QString CSearchBox::search()
{
    open();
    return exec() == QDialog::Accepted ? chosen() : QString();
}

// The update gives a start and an end, while QLineEdit wants a start and a length: 2 and 6 select
// four characters from position 2. Equal bounds place a bare caret.
void CSearchBox::showUpdate(const AccountSearchModel::EditUpdate& update)
{
    m_showing = true;
    m_edit->setText(QString::fromStdWString(update.text));
    if (update.selEnd > update.selStart)
        m_edit->setSelection(update.selStart, update.selEnd - update.selStart);
    else
        m_edit->setCursorPosition(update.selEnd);
    m_showing = false;
    syncSelection();
}

void CSearchBox::syncSelection()
{
    // With no entry selected the model's index is negative, so no row matches and the loop clears
    // the old selection.
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetSelected(row, row == m_model.selected());
    const int selected = m_model.selected();
    if (selected >= 0) {
        // The entry comes to the top of the view where the list can scroll that far.
        m_list->verticalScrollBar()->setValue(selected * m_list->GetRowHeight());
    }
}

void CSearchBox::textChanged()
{
    if (m_showing)
        return;
    // With a selection, the model gets its left end, whichever end the cursor is on.
    const int caret = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
    const auto update = m_model.textChanged(m_edit->text().toStdWString(), caret);
    if (update)
        showUpdate(*update);
    else
        syncSelection();
}

bool CSearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (auto u = m_model.step(key->key() == Qt::Key_Down))
                showUpdate(*u);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The box closes only if the model agrees. The key is consumed either way, so the
            // dialog's own Return handling never sees it.
            if (m_model.enter())
                accept();
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            // The model is told before the edit box acts on the key, so it already knows of the
            // deletion when textChanged() follows.
            m_model.deletingKey();
            break;
        default:
            m_model.otherKey();
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CSearchBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutChildren();
}

void CSearchBox::layoutChildren()
{
    const int w = width();
    const int h = height();
    m_edit->setGeometry(4, 6, w - 60, 20);
    m_ok->setGeometry(w - 54, 6, 50, 20);
    m_list->setGeometry(0, 32, w, h - 32);
    // The one column spans the list (without the scroll bar, so no sideways scrolling).
    int columnWidth = m_list->contentsRect().width();
    // With 435 pixels of contents height and rows of 18, 24 rows (432) keep the full width, while
    // 25 rows (450) give up the width of the scroll bar.
    if (m_list->GetItemCount() * m_list->GetRowHeight() > m_list->contentsRect().height())
        columnWidth -= m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_list->SetColumnWidth(0, columnWidth);
}
