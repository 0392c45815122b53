/*
 * Steps the number in a line edit up or down by one from two arrow buttons, which share StepBy and
 * differ in its sign. No value is kept here: the edit's text is read afresh at every press, so
 * typed text counts.
 */
#include "PUpDown.h"

#include <platform/base/Numbers.h>

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

PUpDown::PUpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_min(minimum), m_max(maximum)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        b->setFixedSize(15, 11);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    QObject::connect(m_up, &QToolButton::clicked, this, [this] { StepBy(1); });
    QObject::connect(m_down, &QToolButton::clicked, this, [this] { StepBy(-1); });
}

void PUpDown::StepBy(int steps)
{
    if (!m_buddy) return;
    const auto current = platform::parseInt(m_buddy->text().toStdString());
    // Clamping comes before the step too: with 1 to 26, "40" steps down to 25, not 39, and
    // unreadable text steps up to 2.
    long long v = current ? std::clamp<long long>(*current, m_min, m_max) : m_min;
    v = std::clamp<long long>(v + steps, m_min, m_max);
    m_buddy->setText(QString::number(v));
}
