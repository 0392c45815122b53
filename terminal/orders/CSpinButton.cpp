/*
 * Stacks two arrow buttons and turns their clicks into deltaPos() signals. SetRange(), SetPos()
 * and click() each clamp the position to the range, but only click() signals.
 */
#include "CSpinButton.h"

#include <QEvent>
#include <QToolButton>

#include <algorithm>

CSpinButton::CSpinButton(QWidget* parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("spin_up"));
    m_down->setObjectName(QStringLiteral("spin_down"));
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setArrowType(b == m_up ? Qt::UpArrow : Qt::DownArrow);
        b->setIconSize(QSize(6, 6));
    }
    connect(m_up, &QToolButton::clicked, this, [this] { click(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { click(-1); });
}

void CSpinButton::SetRange(int low, int high)
{
    // The bounds may come in either order; std::clamp needs the lower one first.
    m_low = std::min(low, high);
    m_high = std::max(low, high);
    m_pos = std::clamp(m_pos, m_low, m_high);
}

void CSpinButton::SetPos(int pos)
{
    m_pos = std::clamp(pos, m_low, m_high);
}

// The signal goes out even at a limit: at 100 in a range of 0 to 100, an up click leaves 100 and
// still reports +1. The owner has to apply its own limits.
void CSpinButton::click(int delta)
{
    if (!isEnabled())
        return;
    m_pos = std::clamp(m_pos + delta, m_low, m_high);
    emit deltaPos(delta);
}

void CSpinButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = height() / 2;
    m_up->setGeometry(0, 0, width(), h);
    // The lower button takes the odd pixel: a height of 25 gives 12 and 13.
    m_down->setGeometry(0, h, width(), height() - h);
}

void CSpinButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_up->setEnabled(isEnabled());
        m_down->setEnabled(isEnabled());
    }
}
