/*
 * Builds a ribbon out of plain Qt widgets: a tab row on top and a stack of pages below, one page
 * per category. Categories come first, then named panels inside them, then buttons, check boxes
 * and combo boxes inside a panel. Each element is registered under its command id, which later
 * serves to find, relabel or check it, and user actions leave as the command signal carrying that
 * id. Tab, page and category share one index, so they must be added together.
 */
#include "frame/RibbonBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

RibbonBar::RibbonBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ribbon"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);

    m_tabRow = new QHBoxLayout;
    m_tabRow->setSpacing(4);
    m_appButton = new QToolButton(this);
    m_appButton->setObjectName(QStringLiteral("ApplicationButton"));
    m_appButton->setIconSize(QSize(28, 28));
    m_appButton->setAutoRaise(true);
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appMenu = new QMenu(m_appButton);
    m_appButton->setMenu(m_appMenu);
    m_tabRow->addWidget(m_appButton);
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabRow->addWidget(m_tabs);
    m_tabRow->addStretch(1);
    outer->addLayout(m_tabRow);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("RibbonPanels"));
    outer->addWidget(m_pages);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    // While minimised, a click on a tab shows or hides the pages. currentChanged would not do, as
    // it stays silent when the current tab is clicked again.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int) {
        if (m_minimized) {
            m_open = !m_open;
            m_pages->setVisible(m_open);
        }
    });
}

int RibbonBar::addCategory(const QString& name)
{
    Category c;
    c.page = new QWidget(m_pages);
    c.layout = new QHBoxLayout(c.page);
    c.layout->setContentsMargins(4, 2, 4, 2);
    c.layout->setSpacing(6);
    // This stretch stays the last item of the page and pushes the panels to the left; addPanel
    // inserts in front of it.
    c.layout->addStretch(1);
    // The page goes in before the tab, because adding the first tab makes it current and at once
    // selects page 0.
    m_pages->addWidget(c.page);
    m_categories.push_back(c);
    m_tabs->addTab(name);
    return static_cast<int>(m_categories.size()) - 1;
}

// Returns the panel's position in its category, or -1 for an unknown category. The position shifts
// when an earlier panel is removed, so the other methods look panels up by name.
int RibbonBar::addPanel(int category, const QString& name)
{
    if (category < 0 || category >= static_cast<int>(m_categories.size()))
        return -1;
    Category& c = m_categories[category];
    Panel p;
    p.name = name;
    p.box = new QWidget(c.page);
    p.box->setObjectName(QStringLiteral("RibbonPanel_") + name);
    auto* v = new QVBoxLayout(p.box);
    v->setContentsMargins(4, 2, 4, 0);
    v->setSpacing(1);
    p.items = new QHBoxLayout;
    p.items->setSpacing(2);
    v->addLayout(p.items, 1);
    auto* caption = new QLabel(name, p.box);
    caption->setAlignment(Qt::AlignCenter);
    caption->setObjectName(QStringLiteral("RibbonPanelCaption"));
    QFont f = caption->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    caption->setFont(f);
    // Disabled only to get the greyed text colour.
    caption->setEnabled(false);
    v->addWidget(caption);
    // The line belongs to the panel that follows it and carries that panel's name, which is how
    // removePanel finds it. Adding A and then B gives A, line, B, stretch.
    if (!c.panels.empty()) {
        auto* line = new QFrame(c.page);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setObjectName(QStringLiteral("RibbonSeparator_") + name);
        c.layout->insertWidget(c.layout->count() - 1, line);
    }
    c.layout->insertWidget(c.layout->count() - 1, p.box);
    c.panels.push_back(p);
    return static_cast<int>(c.panels.size()) - 1;
}

// The first panel with the name wins. The pointer leads into the category's own container, so do
// not keep it across adding or removing panels.
RibbonBar::Panel* RibbonBar::findPanel(int category, const QString& name)
{
    if (category < 0 || category >= static_cast<int>(m_categories.size()))
        return nullptr;
    for (auto& p : m_categories[category].panels)
        if (p.name == name)
            return &p;
    return nullptr;
}

bool RibbonBar::hasPanel(int category, const QString& name) const
{
    // The cast only lets a const method share the lookup, which changes nothing.
    return const_cast<RibbonBar*>(this)->findPanel(category, name) != nullptr;
}

void RibbonBar::forgetElementsOf(QWidget* box)
{
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        // Drops entries that are already null as well as those inside the box. erase() returns the
        // next position, so the loop advances only when nothing was removed.
        if (!it.value() || box->isAncestorOf(it.value()))
            it = m_elements.erase(it);
        else
            ++it;
    }
}

void RibbonBar::removePanel(int category, const QString& name)
{
    if (category < 0 || category >= static_cast<int>(m_categories.size()))
        return;
    auto& panels = m_categories[category].panels;
    for (auto it = panels.begin(); it != panels.end(); ++it) {
        if (it->name != name)
            continue;
        // Must come before the box is deleted, since the ancestor test needs the widgets alive.
        forgetElementsOf(it->box);
        if (auto* line = m_categories[category].page->findChild<QFrame*>(QStringLiteral("RibbonSeparator_") + name))
            delete line;
        // Takes the caption, the inner layout and all elements with it; Qt also removes the widget
        // from the page's layout.
        delete it->box;
        panels.erase(it);
        return;
    }
}

QToolButton* RibbonBar::addButton(int category, const QString& panel, int id, const QString& text,
                                  const QIcon& icon, bool large)
{
    // An unknown panel or category creates nothing and returns null; the other two element methods
    // do the same.
    Panel* p = findPanel(category, panel);
    if (!p)
        return nullptr;
    auto* b = new QToolButton(p->box);
    b->setObjectName(QStringLiteral("cmd_%1").arg(id));
    b->setText(text);
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    b->setMinimumWidth(large ? 64 : 0);
    connect(b, &QToolButton::clicked, this, [this, id] { emit command(id); });
    p->items->addWidget(b, 0, Qt::AlignTop);
    m_elements.insert(id, b);
    return b;
}

QAbstractButton* RibbonBar::addCheckBox(int category, const QString& panel, int id, const QString& text)
{
    Panel* p = findPanel(category, panel);
    if (!p)
        return nullptr;
    // Check boxes stack in columns of three, as a ribbon panel shows them.
    QVBoxLayout* column = nullptr;
    // Only the last item counts, and only if it is a marked column with room left. The fourth
    // check box in a row therefore opens a second column, and so does one that follows a button.
    if (p->items->count() > 0)
        if (auto* last = qobject_cast<QVBoxLayout*>(p->items->itemAt(p->items->count() - 1)->layout());
            last && last->property("checkColumn").toBool() && last->count() < 3)
            column = last;
    if (!column) {
        column = new QVBoxLayout;
        column->setProperty("checkColumn", true);
        column->setSpacing(2);
        column->setAlignment(Qt::AlignTop);
        p->items->addLayout(column);
    }
    auto* c = new QCheckBox(text, p->box);
    c->setObjectName(QStringLiteral("cmd_%1").arg(id));
    // The command decides the state (the update handler checks it), not the click.
    connect(c, &QCheckBox::clicked, this, [this, c, id](bool) {
        // Qt has already flipped the box when clicked arrives, so this flips it back before the
        // command goes out. setChecked does not emit clicked, so there is no loop.
        c->setChecked(!c->isChecked());
        emit command(id);
    });
    column->addWidget(c);
    m_elements.insert(id, c);
    return c;
}

QComboBox* RibbonBar::addComboBox(int category, const QString& panel, int id, const QString& label,
                                  const QStringList& items)
{
    Panel* p = findPanel(category, panel);
    if (!p)
        return nullptr;
    auto* box = new QWidget(p->box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 4, 0, 0);
    auto* l = new QLabel(label, box);
    auto* combo = new QComboBox(box);
    combo->setObjectName(QStringLiteral("cmd_%1").arg(id));
    combo->addItems(items);
    combo->setEditable(false);
    combo->setCurrentIndex(0);
    row->addWidget(l);
    row->addWidget(combo);
    // activated fires for choices by the user, not for index changes from code, so setting the
    // combo by program sends no command. Only the id is sent; the receiver has to read the
    // selection from the combo.
    connect(combo, qOverload<int>(&QComboBox::activated), this, [this, id](int) { emit command(id); });
    p->items->addWidget(box, 0, Qt::AlignTop);
    m_elements.insert(id, combo);
    // The registered element is the combo itself, so its label is kept separately for
    // setElementText and elementText.
    m_comboLabels.insert(id, l);
    return combo;
}

QToolButton* RibbonBar::addTabRowMenu(const QString& text, QMenu* menu)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("StyleMenuButton"));
    b->setText(text);
    b->setToolTip(text);
    b->setStatusTip(text);
    // setMenu does not take ownership; the caller keeps the menu alive.
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setAutoRaise(true);
    // Added after the row's stretch, so it sits at the right edge.
    m_tabRow->addWidget(b);
    return b;
}

// Null for an unknown id, and also when the widget has since been destroyed.
QWidget* RibbonBar::element(int id) const
{
    const auto it = m_elements.find(id);
    return it == m_elements.end() ? nullptr : it.value().data();
}

QStringList RibbonBar::elementIds() const
{
    QStringList ids;
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it)
        if (it.value())
            ids << QString::number(it.key());
    return ids;
}

void RibbonBar::setElementText(int id, const QString& text)
{
    QWidget* w = element(id);
    if (!w)
        return;
    // Buttons and check boxes carry their own text; for a combo box the text is that of the label
    // beside it.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto l = m_comboLabels.value(id))
        l->setText(text);
}

QString RibbonBar::elementText(int id) const
{
    QWidget* w = element(id);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto l = m_comboLabels.value(id))
        return l->text();
    return {};
}

void RibbonBar::setChecked(int id, bool checked)
{
    // Ids that are unknown or belong to a combo box are ignored, and a button that is not
    // checkable stays unchecked. No command is sent.
    if (auto* b = qobject_cast<QAbstractButton*>(element(id)))
        b->setChecked(checked);
}

bool RibbonBar::isChecked(int id) const
{
    auto* b = qobject_cast<QAbstractButton*>(element(id));
    return b && b->isChecked();
}

void RibbonBar::setMinimized(bool minimized)
{
    m_minimized = minimized;
    // Minimising starts with the pages folded away, and leaving that mode always shows them,
    // whatever the last tab click did.
    m_open = !minimized;
    m_pages->setVisible(m_open);
}

void RibbonBar::recalcLayout()
{
    // Discards the cached size hints, so that pages whose panels or texts changed are measured
    // again.
    for (auto& c : m_categories)
        c.layout->invalidate();
    updateGeometry();
    update();
}
