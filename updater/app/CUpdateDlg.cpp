/*
 * Puts the update sequence on the screen and feeds user actions back to it. Button clicks, timer
 * ticks and close requests go to the sequence through guarded, and the sequence answers by calling
 * the view and prompt methods, which change widgets or open dialogs. The window makes no update
 * decisions itself and does not close itself: a close request is only passed on. The widgets and
 * timers are set up before the sequence is created, and OnInitDialog must be called afterwards to
 * start it.
 */
#include "CUpdateDlg.h"

#include "CPromptDlg.h"

#include "platform/base/Debug.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace vukaupdate {

CUpdateDlg::CUpdateDlg(UpdateSequenceConfig config, QWidget* parent)
    : QDialog(parent), m_system(this)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle("TEVO Update");

    auto* picture = new QFrame(this);
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setFixedWidth(126);

    m_list = new QTreeWidget(this);
    m_list->setObjectName("list1000");
    // Column 0 holds the file name and column 1 the status text; the third column is hidden and
    // addRow leaves it empty.
    m_list->setColumnCount(3);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnWidth(0, 180);
    m_list->setColumnWidth(1, 130);
    m_list->setColumnHidden(2, true);

    m_stage = new QLabel("Downloading:", this);
    m_stage->setObjectName("label1003");
    m_file = new QLabel(this);
    m_file->setObjectName("label1002");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("progress1004");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_stop = new QPushButton("Stop Update", this);
    m_stop->setObjectName("button1001");
    // Push buttons in a QDialog are auto-default, so without this Enter could press Stop.
    m_stop->setAutoDefault(false);

    auto* labels = new QHBoxLayout;
    labels->addWidget(m_stage);
    labels->addWidget(m_file, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_list, 1);
    right->addLayout(labels);
    right->addWidget(m_progress);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(right, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addWidget(line);
    outer->addLayout(buttons);
    resize(552, 330);

    // The array index is the timer id of the sequence. Each start gives one tick: startTimer(1,
    // 500) leads to a single OnTimer(1) after about half a second, and the sequence must start the
    // timer again for another.
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        m_timers[i].setSingleShot(true);
        connect(&m_timers[i], &QTimer::timeout, this,
                [this, i] { guarded([&] { m_sequence->OnTimer(static_cast<int>(i)); }); });
    }
    connect(m_stop, &QPushButton::clicked, this, [this] { guarded([&] { m_sequence->OnClose(); }); });

    // Created last, so that the widgets used by the view methods exist before the sequence can
    // call them.
    m_sequence = std::make_unique<CUpdateSequence>(std::move(config), *this, *this, m_system);
}

// Silences the timers first, then destroys the sequence while the window and m_system, which it
// was given by reference, are still whole.
CUpdateDlg::~CUpdateDlg()
{
    for (auto& t : m_timers)
        t.stop();
    m_sequence.reset();
}

// Exceptions must not escape from a handler into Qt's event loop. They are written to the debug
// output and dropped, so the window stays open after an error.
template <typename F> void CUpdateDlg::guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        platform::debugOutput(std::string("update: ") + e.what());
    } catch (...) {
        platform::debugOutput("update: unknown error");
    }
}

void CUpdateDlg::OnInitDialog()
{
    guarded([&] { m_sequence->OnInitDialog(); });
}

void CUpdateDlg::setTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void CUpdateDlg::addRow(const std::string& fileName)
{
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(0, QString::fromStdString(fileName));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
}

// Rows count from 0 in the order of the addRow calls, so row 2 is the third file added. An index
// without a row is ignored.
void CUpdateDlg::setRowStatus(int row, const std::string& text)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row))
        item->setText(1, QString::fromStdString(text));
}

void CUpdateDlg::setStageLabel(const std::string& text) { m_stage->setText(QString::fromStdString(text)); }
void CUpdateDlg::setFileLabel(const std::string& text) { m_file->setText(QString::fromStdString(text)); }
void CUpdateDlg::hideFileLabel() { m_file->hide(); }
void CUpdateDlg::showProgressBar() { m_progress->show(); }
void CUpdateDlg::setProgress(int percent) { m_progress->setValue(percent); }
void CUpdateDlg::setStopEnabled(bool enabled) { m_stop->setEnabled(enabled); }
// Affects only closeEvent and reject; the Stop button has its own switch in setStopEnabled.
void CUpdateDlg::setCloseEnabled(bool enabled) { m_closeEnabled = enabled; }

void CUpdateDlg::bringToFront()
{
    // Changing a window flag hides a visible window, so show has to follow. The flag is not
    // cleared again, and the window stays on top from here on.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
    raise();
    activateWindow();
}

void CUpdateDlg::centre()
{
    // Falls back to the primary screen. On a free area of 1920 by 1040 at the origin, a 552 by 330
    // window moves to 959 - 275 = 684 and 519 - 164 = 355.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Valid ids are 0 to 2, others are ignored. Starting a running timer restarts its interval.
void CUpdateDlg::startTimer(int id, int milliseconds)
{
    if (id >= 0 && id < static_cast<int>(m_timers.size()))
        m_timers[static_cast<std::size_t>(id)].start(milliseconds);
}

void CUpdateDlg::stopTimer(int id)
{
    if (id >= 0 && id < static_cast<int>(m_timers.size()))
        m_timers[static_cast<std::size_t>(id)].stop();
}

// Blocks the caller until the box is dismissed, but events are still handled meanwhile, so timers
// and posted tasks can enter the sequence during this call.
void CUpdateDlg::showMessage(const std::string& title, const std::string& text)
{
    QMessageBox::information(this, QString::fromStdString(title), QString::fromStdString(text));
}

// No is the default button, so a stray Enter does not agree to anything.
bool CUpdateDlg::askYesNo(const std::string& title, const std::string& text)
{
    return QMessageBox::question(this, QString::fromStdString(title), QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void CUpdateDlg::openClosePrompt(const std::string& title, const std::string& text)
{
    // One prompt at a time: a further request keeps the open window and its text.
    if (m_prompt)
        return;
    m_prompt = new CPromptDlg(this, QString::fromStdString(title), QString::fromStdString(text), [this] {
        // Cleared before the sequence is told, so that it can open a new prompt from within
        // OnPromptClosed.
        m_prompt = nullptr;
        guarded([&] { m_sequence->OnPromptClosed(); });
    });
    m_prompt->show();
    m_prompt->raise();
    m_prompt->activateWindow();
}

void CUpdateDlg::closeClosePrompt()
{
    // Closing from code takes the same path as the user's click: the callback runs, and
    // OnPromptClosed is called before close returns.
    if (m_prompt)
        m_prompt->close();
}

std::optional<Credentials> CUpdateDlg::askCredentials(const std::string& url)
{
    QDialog dialog(this);
    dialog.setWindowTitle(windowTitle());
    auto* form = new QFormLayout(&dialog);
    auto* where = new QLabel(QString::fromStdString(url), &dialog);
    where->setWordWrap(true);
    auto* user = new QLineEdit(&dialog);
    auto* password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(where);
    form->addRow(tr("User name:"), user);
    form->addRow(tr("Password:"), password);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancel gives no value at all, whereas OK with blank fields gives credentials with empty
    // texts.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Credentials{user->text().toStdString(), password->text().toStdString()};
}

void CUpdateDlg::keyPressEvent(QKeyEvent* event)
{
    // Neither Enter nor Escape closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CUpdateDlg::closeEvent(QCloseEvent* event)
{
    event->ignore(); // the sequence ends the program itself when it finishes
    if (m_closeEnabled)
        guarded([&] { m_sequence->OnClose(); });
}

// The base method is not called, because it would hide the dialog while the sequence is still at
// work.
void CUpdateDlg::reject()
{
    if (m_closeEnabled)
        guarded([&] { m_sequence->OnClose(); });
}

} // namespace vukaupdate
