/*
 * Turns an indicator's parameter list into rows of edits and writes accepted texts straight back
 * into that list, keeping no copy of the values. SetIndex builds the rows and connects their
 * textChanged signals to rowChanged, which finds the parameter through paramOf, takes or limits
 * the number, then runs store and notify in that order. The up-down buttons and the reset come in
 * through the same signal, because they too change the edit's text.
 */
#include "TFormChangeParam.h"

#include "PUpDown.h"

#include "PIndex.h"
#include "PIndexParameterManager.h"
#include "platform/base/Numbers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <climits>
#include <cstdio>
#include <exception>

namespace {
constexpr int kClientWidth = 347;
constexpr int kLabelLeft = 32;
constexpr int kLabelWidth = 110;
constexpr int kEditLeft = 160;
constexpr int kEditWidth = 121;
constexpr int kEditHeight = 21;
constexpr int kResetLeft = 117;
constexpr int kResetWidth = 113;
constexpr int kResetHeight = 25;
constexpr int kBottomGap = 24;
} // namespace

TFormChangeParam::TFormChangeParam(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Change Param"));
    // A dialog border that stays above every window.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Sized in pixels, like the fixed row geometry, so the text keeps fitting its rows. The child
    // widgets inherit this font.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    m_reset = new QPushButton(QStringLiteral("Reset to default"), this);
    m_reset->setObjectName(QStringLiteral("ButtonReset"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a value field would
    // press the reset.
    m_reset->setAutoDefault(false);
    // The top of 72 and the height of 117 below hold until the first SetIndex lays the form out.
    m_reset->setGeometry(kResetLeft, 72, kResetWidth, kResetHeight);
    QObject::connect(m_reset, &QPushButton::clicked, this, [this] { ButtonResetClick(); });
    setFixedSize(kClientWidth, 117);
}

// Labels, edits, up-downs and the button are children of the dialog and are deleted by Qt; m_rows
// holds plain pointers.
TFormChangeParam::~TFormChangeParam() = default;

bool TFormChangeParam::HasParams(const PIndex* index)
{
    return index && !index->GetParameters().GetParams().empty();
}

// Null outside 0..RowCount()-1, as in the two accessors below. The widget stays the dialog's and
// is gone after the next SetIndex.
QLabel* TFormChangeParam::RowLabel(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)].label : nullptr;
}

QLineEdit* TFormChangeParam::RowEdit(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)].edit : nullptr;
}

PUpDown* TFormChangeParam::RowUpDown(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)].upDown : nullptr;
}

// Deletes the widgets at once, so it must not run from inside the signal of one of these edits.
void TFormChangeParam::clearRows()
{
    // Last to first, as they were made.
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        delete it->upDown;
        delete it->edit;
        delete it->label;
    }
    m_rows.clear();
}

void TFormChangeParam::SetIndex(PIndex* index)
{
    clearRows();
    m_index = index;
    int top = kFirstRowTop;
    if (index) {
        const auto& params = index->GetParameters().GetParams();
        for (size_t i = 0; i < params.size(); ++i) {
            const auto& [name, p] = params[i];
            Row row;
            row.param = static_cast<int>(i);
            row.label = new QLabel(QString::fromStdString(name), this);
            row.label->setAlignment(Qt::AlignRight | Qt::AlignTop);
            row.label->setGeometry(kLabelLeft, top, kLabelWidth, kEditHeight);
            row.edit = new QLineEdit(QStringLiteral("0"), this);
            row.edit->setGeometry(kEditLeft, top, kEditWidth, kEditHeight);
            row.upDown = new PUpDown(this);
            // The edit already has its geometry here; nothing below places the up-down itself.
            row.upDown->SetAssociate(row.edit);
            row.upDown->SetRange(p.m_min, p.m_max);
            row.upDown->SetPosition(p.m_value);
            // Children added to a window that is already visible stay hidden until they are shown
            // explicitly.
            row.label->show();
            row.edit->show();
            row.upDown->show();
            // Attached after the up-down has written the current value.
            const int position = static_cast<int>(m_rows.size());
            // The row is captured by its number, not by address, since push_back may move the Row
            // records.
            QObject::connect(row.edit, &QLineEdit::textChanged, this,
                             [this, position](const QString& text) { rowChanged(position, text); });
            m_rows.push_back(row);
            top += kRowStep;
        }
    }
    // Leaves one empty step above the button: three rows give 24 + 3 * 25 + 25 = 124, no rows give
    // 49.
    top += kRowStep;
    m_reset->move(kResetLeft, top);
    setFixedSize(kClientWidth, m_reset->height() + top + kBottomGap);
}

// Looks the parameter up anew at each call; null without an indicator, for a bad row, or when the
// list has become shorter than the row's position.
PIndexParam* TFormChangeParam::paramOf(int row) const
{
    if (!m_index || row < 0 || row >= RowCount()) return nullptr;
    auto& params = m_index->GetParameters().GetParams();
    const auto at = static_cast<size_t>(m_rows[static_cast<size_t>(row)].param);
    return at < params.size() ? &params[at].second : nullptr;
}

// Stores the indicator's whole parameter list under its type id, not just the edited value.
void TFormChangeParam::store()
{
    if (m_index) PIndexParameterManager::Instance().Store(m_index->GetType(), m_index->GetParameters().GetParams());
}

// Runs after the value is set, so a handler that throws leaves the change in place and is reported
// on stderr.
void TFormChangeParam::notify()
{
    if (!m_notify) return;
    // The chart's recalculation must not unwind through the edit's signal.
    try {
        m_notify();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "parameter change: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "parameter change: unknown error\n");
    }
}

// With limits 5..40 and value 12, "2" sets 5, stores and notifies, then setText("5") re-enters
// here and does so once more: two notifications. The nested call ends there, as the limit is
// itself in range. The handler must leave the rows alone, because edit is used after notify
// returns.
void TFormChangeParam::rowChanged(int row, const QString& text)
{
    PIndexParam* p = paramOf(row);
    if (!p) return;
    const auto number = platform::parseInt(text.toStdString());
    // The range test has to precede the cast to int. The refused text stays in the field while the
    // parameter keeps its last value.
    if (!number || *number < INT_MIN || *number > INT_MAX) return; // not a whole number: nothing changes
    const int v = static_cast<int>(*number);
    QLineEdit* edit = m_rows[static_cast<size_t>(row)].edit;
    if (v < p->m_min || v > p->m_max) {
        const int limit = v < p->m_min ? p->m_min : p->m_max;
        // Already at the limit, so the value needs no change; the setText below still brings one
        // notification through the nested call.
        if (p->m_value != limit) {
            p->m_value = limit;
            store();
            notify();
        }
        // Shows the limit; the change event then accepts it as a value within the limits.
        edit->setText(QString::number(limit));
        return;
    }
    p->m_value = v;
    store();
    notify();
}

void TFormChangeParam::ButtonResetClick()
{
    if (!m_index) return;
    for (int row = 0; row < RowCount(); ++row) {
        PIndexParam* p = paramOf(row);
        if (!p) continue;
        // A text that differs from the default runs rowChanged, which stores and notifies; an
        // equal text emits no signal.
        m_rows[static_cast<size_t>(row)].edit->setText(QString::number(p->m_default));
        p->m_value = p->m_default;
    }
    // Must follow the loop: the setText calls store values again, and erasing earlier would leave
    // an entry for the type.
    PIndexParameterManager::Instance().Erase(m_index->GetType());
    notify();
}
