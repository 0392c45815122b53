/*
 * Clicks on the two arrows call Step, which takes its starting number from the associated edit's
 * text and hands the result to SetPosition, which limits it, stores it and writes it back.
 * m_position is the starting number only while no edit is attached. The limits may be given in
 * either order, since the lower and the upper are sorted out at each use.
 */
#include "PUpDown.h"

#include <platform/base/Numbers.h>

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int kMin16 = -32768;
constexpr int kMax16 = 32767;
int clamp16(int v) { return std::clamp(v, kMin16, kMax16); }
} // namespace

PUpDown::PUpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    QObject::connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    QObject::connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    resize(kWidth, 21);
}

void PUpDown::SetAssociate(QLineEdit* edit)
{
    m_edit = edit;
    if (!edit) return;
    // right() is the last column inside the edit, so + 1 is the first free one: an edit at x 40,
    // 60 wide, puts the arrows at x 100.
    setGeometry(edit->geometry().right() + 1, edit->geometry().top(), kWidth, edit->height());
}

void PUpDown::SetRange(int minimum, int maximum)
{
    m_min = clamp16(minimum);
    m_max = clamp16(maximum);
    // Only the stored position moves; the edit keeps its text until the next SetPosition.
    m_position = std::clamp(m_position, std::min(m_min, m_max), std::max(m_min, m_max));
}

void PUpDown::SetPosition(int position)
{
    m_position = std::clamp(clamp16(position), std::min(m_min, m_max), std::max(m_min, m_max));
    if (m_edit) m_edit->setText(QString::number(m_position));
}

void PUpDown::Step(int direction)
{
    const int low = std::min(m_min, m_max);
    const int high = std::max(m_min, m_max);
    int from = m_position;
    if (m_edit) {
        const auto v = platform::parseInt(m_edit->text().toStdString());
        // Narrowed to int only after the clamp, so a very large number ends at the upper limit.
        from = v ? static_cast<int>(std::clamp<long long>(*v, low, high)) : low;
    }
    SetPosition(from + (direction > 0 ? 1 : -1));
}

QSize PUpDown::sizeHint() const
{
    return {kArrowSize.width(), 2 * kArrowSize.height()};
}

QSize PUpDown::minimumSizeHint() const
{
    return sizeHint();
}

void PUpDown::resizeEvent(QResizeEvent*)
{
    const int h = height() / 2;
    m_up->setGeometry(0, 0, width(), h);
    m_down->setGeometry(0, h, width(), height() - h);
}
