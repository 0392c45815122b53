/*
 * Builds a status bar with the user and account labels on the left and three channel buttons and
 * the server time on the right, and keeps them up to date. Each text setter sizes its label, runs
 * the layout and repaints at once, so the change shows without waiting for the event loop. A click
 * on a channel button leaves as netButtonClicked with a command id.
 */
#include "frame/XTStatusBar.h"

#include "frame/Pictures.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QToolButton>

CXTStatusBar::CXTStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    m_user = new QLabel(this);
    m_user->setObjectName(QStringLiteral("UserLabel"));
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    m_accountName = new QLabel(this);
    m_accountName->setObjectName(QStringLiteral("AccountNameLabel"));
    m_accountCode = new QLabel(this);
    m_accountCode->setObjectName(QStringLiteral("AccountCodeLabel"));
    addWidget(m_user);
    addWidget(separator);
    addWidget(m_accountName);
    addWidget(m_accountCode);

    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("NetStatus"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    static const char* names[3] = {"WEB_SRV", "PRICE_SRV", "OUT_SRV"};
    for (int i = 0; i < 3; ++i) {
        m_net[i] = new QToolButton(group);
        m_net[i]->setObjectName(QString::fromLatin1(names[i]));
        m_net[i]->setText(QString::fromLatin1(names[i]));
        m_net[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Each button starts with the picture for false and keeps it until setNetState reports
        // state 0 for its channel.
        m_net[i]->setIcon(Pictures::netState(false));
        m_net[i]->setIconSize(QSize(16, 16));
        m_net[i]->setAutoRaise(true);
        // Channel 2 gives 2321. The lambda copies id, as the loop variable is gone by the time of
        // a click.
        const int id = 2319 + i;
        connect(m_net[i], &QToolButton::clicked, this, [this, id] { emit netButtonClicked(id); });
        row->addWidget(m_net[i]);
    }
    // Permanent widgets stay visible while a temporary message covers the ordinary ones on the
    // left.
    addPermanentWidget(group);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("TimeLabel"));
    addPermanentWidget(m_time);
}

namespace {
// The bar lays its labels out at their new width before it repaints.
void setLabel(QLabel* label, const QString& text)
{
    label->setText(text);
    // A text 80 pixels wide reserves 92; an empty one drops the minimum to 0, so that the label
    // gives its space back.
    label->setMinimumWidth(text.isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(text) + 12);
    label->updateGeometry();
}
} // namespace

void CXTStatusBar::SetUser(const QString& text)
{
    setLabel(m_user, text);
    if (layout())
        layout()->activate();
    repaint();
}

void CXTStatusBar::SetAccount(const QString& name, const QString& code)
{
    setLabel(m_accountName, name);
    setLabel(m_accountCode, code);
    if (layout())
        layout()->activate();
    repaint();
}

void CXTStatusBar::SetTime(const QString& text)
{
    // The label holds the whole sentence, so timeText returns "Server Time:10:00." after a call
    // with "10:00".
    setLabel(m_time, QStringLiteral("Server Time:%1.").arg(text));
    if (layout())
        layout()->activate();
    repaint();
}

QToolButton* CXTStatusBar::netButton(int channel) const
{
    // Null for a channel outside 0..2; setNetState relies on this to ignore such a channel.
    return channel >= 0 && channel < 3 ? m_net[channel] : nullptr;
}

void CXTStatusBar::setNetState(int channel, int state, const QString& tip)
{
    if (auto* b = netButton(channel)) {
        // Only state 0 selects the picture for true; every other value, negative ones included,
        // selects the one for false.
        b->setIcon(Pictures::netState(state == 0));
        b->setToolTip(tip);
        b->update();
    }
}

QString CXTStatusBar::userText() const { return m_user->text(); }
QString CXTStatusBar::accountNameText() const { return m_accountName->text(); }
QString CXTStatusBar::accountCodeText() const { return m_accountCode->text(); }
QString CXTStatusBar::timeText() const { return m_time->text(); }
