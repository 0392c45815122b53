/*
 * Shows an input box above a list of matching commands and keeps the line the user picks. Each
 * text change is turned to upper case and refills the list through matchCommands; keys reach
 * EditCodeKeyDown through the event filter before the input box sees them, and choose stores the
 * picked line and ends the dialog. Focus stays in the input box, so the movement keys are passed
 * on to the list. The command table lives here and is shared by reference with the hot-key dialog,
 * whose entries point into it by index.
 */
#include "TFormSmartKB.h"

#include "VirtualKeys.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Hidden data of a list line.
constexpr int kIdRole = Qt::UserRole;
constexpr int kFlagsRole = Qt::UserRole + 1;

std::string translated(const std::string& text) { return PChartStringResource::Instance()->Tr(text); }
} // namespace

TFormSmartKB::TFormSmartKB(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFormSmartKB"));
    setWindowTitle(QStringLiteral("Keyboard Wizard"));
    setModal(true);
    m_editCode = new QLineEdit(this);
    m_editCode->setObjectName(QStringLiteral("EditCode"));
    m_editCode->setFixedHeight(21);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListViewCmds"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformRowHeights(true);
    m_list->setColumnWidth(0, 64);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_editCode);
    layout->addWidget(m_list);
    resize(212, 137);

    connect(m_editCode, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The input is upper case.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end, so its place is put back for typing in the
            // middle of the text.
            const int pos = m_editCode->cursorPosition();
            m_editCode->setText(upper);
            m_editCode->setCursorPosition(pos);
            return; // the change of the upper-case text lists the commands
        }
        EditCodeChange();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { ListViewCmdsDblClick(); });
    m_editCode->installEventFilter(this);
}

TFormSmartKB::~TFormSmartKB() = default;

// The returned index is what key entries store, so rows may be appended but not removed or
// reordered.
int TFormSmartKB::AddCommand(int id, const std::string& code, const std::string& name, int flags)
{
    m_commands.push_back({id, code, name, flags});
    return int(m_commands.size()) - 1;
}

void TFormSmartKB::EnableForView(bool technical)
{
    for (tagCmdAttr& c : m_commands) {
        const bool off = !technical && (c.id == 17 || (c.id >= 4098 && c.id <= 16384));
        // Switching a flag instead of removing the row keeps the indexes valid. The built-in
        // indicators lie between 4101 and 4174, so off the technical chart none of them is listed.
        if (off) c.flags &= ~ChartCommands::kFlagEnabled;
        else c.flags |= ChartCommands::kFlagEnabled;
    }
}

void TFormSmartKB::TranslateNames()
{
    for (tagCmdAttr& c : m_commands) {
        // The lookup starts from the English text, not from c.name, which may already hold a
        // translation.
        if (c.id == ChartCommands::kNextCycle) c.name = translated("change to next cycle type");
        else if (c.id == ChartCommands::kPriorCycle) c.name = translated("change to prior cycle type");
        else if (c.id == ChartCommands::kChangeView) c.name = translated("change view");
    }
}

void TFormSmartKB::LanguageMessage(int message)
{
    if (message == WM_LANGUAGE_CHANGED) TranslateNames();
}

void TFormSmartKB::Prime(QWidget* frame, QChar typed)
{
    if (frame) {
        const QPoint topLeft = frame->mapToGlobal(QPoint(0, 0));
        // A frame of 800 by 600 at (100, 50) and a wizard of 212 by 137 give (688, 513).
        move(topLeft.x() + frame->width() - width(), topLeft.y() + frame->height() - height());
    }
    m_editCode->clear();
    m_editCode->setFocus();
    if (!typed.isNull()) m_editCode->insert(QString(typed));
}

int TFormSmartKB::Open(QWidget* frame, QChar typed)
{
    if (isVisible()) return QDialog::Rejected;
    Prime(frame, typed);
    return exec();
}

void TFormSmartKB::EditCodeChange()
{
    m_list->clear();
    const std::string typed = m_editCode->text().toStdString();
    for (int index : ChartCommands::matchCommands(m_commands, typed)) {
        const tagCmdAttr& c = m_commands[std::size_t(index)];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(c.code));
        item->setText(1, QString::fromStdString(c.name));
        item->setData(0, kIdRole, c.id);
        item->setData(0, kFlagsRole, c.flags);
    }
    // Return picks the current line, and matchCommands puts an exact code first, so typing a full
    // code and Return is enough.
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
}

// Needs a current line; both calls in EditCodeKeyDown check for one first. The choice is stored
// before accept() because the caller reads it once the dialog has ended.
void TFormSmartKB::choose(int mode)
{
    const QTreeWidgetItem* item = m_list->currentItem();
    m_chosenId = item->data(0, kIdRole).toInt();
    m_chosenCode = item->text(0).toStdString();
    m_chosenName = item->text(1).toStdString();
    m_choiceMode = mode;
    accept();
}

bool TFormSmartKB::EditCodeKeyDown(int qtKey)
{
    QTreeWidgetItem* item = m_list->currentItem();
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a line the dialog is rejected and the former choice stays, so the choice is to
        // be read only after Accepted.
        if (item) choose(0);
        else reject();
        return true;
    case Qt::Key_Equal:
        if (item && (item->data(0, kFlagsRole).toInt() & ChartCommands::kFlagEqualsChoice)) {
            choose(2);
            return true;
        }
        return false;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
        QKeyEvent forward(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(m_list, &forward);
        return true;
    }
    case Qt::Key_Escape:
        m_chosenId = 0;
        m_chosenCode.clear();
        m_chosenName.clear();
        m_choiceMode = 0;
        reject();
        return true;
    default:
        return false;
    }
}

void TFormSmartKB::ListViewCmdsDblClick()
{
    m_editCode->setFocus();
    EditCodeKeyDown(Qt::Key_Return);
}

bool TFormSmartKB::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editCode && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        try {
            if (EditCodeKeyDown(key->key())) return true;
        } catch (...) {
            // An exception must not pass through Qt's event handling; the key counts as handled.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
