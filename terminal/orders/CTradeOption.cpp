/*
 * Edits two public members, the trade mode and the pip range, through radio buttons, a selector
 * and a pips box with a spin control. prepare() fills the controls from the members; clicks then
 * run through chooseMode() and selectorChanged(), which enable or disable the selector and the
 * pips. Both write to the members while the dialog is still open, so after Cancel these may differ
 * from what was set. accept() settles the pip range, with -1.0 for no range.
 */
#include "CTradeOption.h"

#include "CFinanceEdit.h"
#include "CSpinButton.h"
#include "DialogUnits.h"

#include "platform/base/Numbers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

using order_entry::dluToPx;

namespace {

const QString kAtBest = QStringLiteral("At Best");
const QString kMarketRange = QStringLiteral("Market Range");

// Returns the widget in its own type, so that creating, naming and placing it fit in one
// expression; id 1008 gives the name "ctl_1008".
template <class W>
W* place(W* w, int id, QRect rect)
{
    w->setObjectName(QStringLiteral("ctl_%1").arg(id));
    w->setGeometry(rect);
    return w;
}

} // namespace

CTradeOption::CTradeOption(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CTradeOption"));
    setWindowTitle(QStringLiteral("Option"));
    setFont(order_entry::shellDialogFont());
    setFixedSize(order_entry::dluToPxX(175), order_entry::dluToPxY(159));

    auto* group = new QGroupBox(QStringLiteral("Mode"), this);
    group->setGeometry(dluToPx(5, 4, 165, 100));
    const char* captions[3] = {"Default (Click and Confirm)", "One Click", "Double Click"};
    const int ids[3] = {1002, 1004, 1005};
    const QRect rects[3] = {dluToPx(23, 15, 101, 10), dluToPx(23, 28, 45, 10), dluToPx(23, 41, 54, 10)};
    for (int i = 0; i < 3; ++i) {
        // The buttons are children of the dialog, not of the group box. Sharing one parent is what
        // makes them exclude each other, and being created after the group box puts them above it.
        m_modes[i] = place(new QRadioButton(QString::fromLatin1(captions[i]), this), ids[i], rects[i]);
        // The button grows to fit its caption in the current font; only the top left corner of the
        // template's rectangle is kept.
        m_modes[i]->adjustSize();
        m_modes[i]->move(rects[i].topLeft());
        connect(m_modes[i], &QRadioButton::clicked, this, [this, i] { chooseMode(i); });
    }
    m_description = place(new QLabel(QStringLiteral("Static"), this), 1064, dluToPx(13, 57, 153, 39));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_selector = place(new QComboBox(this), 1008, dluToPx(16, 111, 48, 14));
    m_selector->setEditable(true);
    m_selector->setInsertPolicy(QComboBox::NoInsert);
    connect(m_selector, &QComboBox::currentTextChanged, this, [this] { selectorChanged(); });
    auto* label = new QLabel(QStringLiteral("Max Pips:"), this);
    label->setGeometry(dluToPx(73, 112, 34, 10));
    m_pips = place(new CFinanceEdit(this), 1010, dluToPx(109, 110, 40, 14));
    m_spin = place(new CSpinButton(this), 1012, dluToPx(150, 110, 10, 14));
    // The spin control's own position is not read here. Each notice moves the value in the box by
    // one pip, so decimals survive: 2.5 becomes 3.5.
    connect(m_spin, &CSpinButton::deltaPos, this, [this](int delta) { m_pips->StepValue(delta, 1.0); });
    // Typed or pasted pips are held within the box's range as soon as the typing ends,
    // so the box shows what OK stores.
    connect(m_pips, &QLineEdit::editingFinished, this, [this] { m_pips->SetRange(m_pips->minimum(), m_pips->maximum()); });

    auto* ok = place(new QPushButton(QStringLiteral("OK"), this), 1, dluToPx(30, 138, 50, 14));
    auto* cancel = place(new QPushButton(QStringLiteral("Cancel"), this), 2, dluToPx(87, 138, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CTradeOption::accept);
    connect(cancel, &QPushButton::clicked, this, &CTradeOption::reject);
}

CTradeOption::~CTradeOption()
{
    // The selector signals while it is taken down; nothing may reach this dialog then.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

QString CTradeOption::DescriptionOf(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Click once to submit an order instantly. First you must setup your desired order "
                              "parameters below.");
    case 2:
        return QStringLiteral("Double-Click to submit an order instantly. First you must setup your desired order "
                              "parameters below.");
    default:
        return QStringLiteral("Open a Market window first, then confirm the order information before submisstion.");
    }
}

void CTradeOption::prepare()
{
    m_prepared = true;
    // Refilling the selector changes its text to "At Best". If the signal got through with the
    // selector enabled, selectorChanged() would set m_maxPips to -1.0 before it is read below.
    m_selector->blockSignals(true);
    m_selector->clear();
    m_selector->addItems({kAtBest, kMarketRange}); // sorted
    m_selector->setCurrentIndex(0);
    m_selector->blockSignals(false);
    m_pips->setText(QStringLiteral("0.0"));
    m_pips->SetRange(0.0, 100.0);
    m_pips->setEnabled(false);
    m_spin->SetRange(0, 10000);
    m_spin->setEnabled(false);

    // A mode outside 0 to 2 is shown as 0, while m_tradeMode itself keeps its value until a button
    // is clicked.
    const int mode = m_tradeMode >= 0 && m_tradeMode <= 2 ? m_tradeMode : 0;
    for (int i = 0; i < 3; ++i)
        m_modes[i]->setChecked(i == mode);
    m_description->setText(DescriptionOf(mode));
    m_selector->setEnabled(mode != 0);
    // A negative range means "At Best", so the defaults set above stay. Zero is a real range and
    // selects "Market Range".
    if (mode != 0 && m_maxPips >= 0.0) {
        // The box holds the pip range within its own range of 0 to 100.
        const std::string text = platform::formatFixed(std::min(m_maxPips, m_pips->maximum()), 5);
        m_pips->setText(QString::fromStdString(text));
        // The spin control holds whole numbers: a range of 2.7 puts it at 2, while the box shows
        // the decimals.
        m_spin->SetPos(static_cast<int>(std::floor(m_maxPips)));
        m_selector->blockSignals(true);
        m_selector->setCurrentIndex(1);
        m_selector->lineEdit()->setCursorPosition(0); // show the start of the text
        m_selector->blockSignals(false);
        m_pips->setEnabled(true);
        m_spin->setEnabled(true);
    }
}

// The controls are filled here only if prepare() has not run yet. To show new member values in a
// later run of the same object, prepare() has to be called again.
int CTradeOption::exec()
{
    if (!m_prepared)
        prepare();
    return QDialog::exec();
}

bool CTradeOption::marketRangeChosen() const
{
    // The first entry is "At Best"; "Market Range" or a typed text counts as a range.
    return m_selector->currentText() != kAtBest;
}

void CTradeOption::chooseMode(int mode)
{
    m_tradeMode = mode;
    m_description->setText(DescriptionOf(mode));
    if (mode == 0) {
        // The range itself is left alone here; accept() sets it to -1.0 for this mode.
        m_selector->setEnabled(false);
        m_pips->setEnabled(false);
        m_spin->setEnabled(false);
        return;
    }
    // The selector is enabled first, because selectorChanged() returns at once while it is
    // disabled.
    m_selector->setEnabled(true);
    selectorChanged();
}

void CTradeOption::selectorChanged()
{
    if (!m_selector->isEnabled())
        return;
    const bool range = marketRangeChosen();
    // Going back to "At Best" drops the stored range at once, but the number in the pips box stays
    // and is used again if "Market Range" is chosen before OK.
    if (!range)
        m_maxPips = -1.0;
    m_pips->setEnabled(range);
    m_spin->setEnabled(range);
}

void CTradeOption::accept()
{
    // The value is clamped again here, as OK can be reached with text that has not yet been
    // brought into range.
    if (m_tradeMode != 0 && m_selector->currentText() == kMarketRange)
        m_maxPips = std::clamp(m_pips->value(), m_pips->minimum(), m_pips->maximum());
    else
        m_maxPips = -1.0;
    QDialog::accept();
}
