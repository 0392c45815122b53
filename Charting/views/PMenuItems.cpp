#include "PMenuItems.h"

#include <QAction>
#include <QMenu>

#include <utility>

void PMenuItems::SetRoot(QMenu* root)
{
    m_root = root;
    m_found.clear();
}

void PMenuItems::SetLateItems(const QString& prefix, std::function<void()> make)
{
    m_latePrefix = prefix;
    m_makeLate = std::move(make);
}

void PMenuItems::Complete()
{
    if (auto make = std::exchange(m_makeLate, nullptr))
        make();
}

QAction* PMenuItems::Find(const QString& name)
{
    if (!m_root)
        return nullptr;
    if (auto it = m_found.constFind(name); it != m_found.constEnd() && stillThere(it->data(), name))
        return it->data();
    QAction* item = m_root->findChild<QAction*>(name);
    if (item == nullptr && m_makeLate && name.startsWith(m_latePrefix)) {
        Complete();
        if (!m_root)
            return nullptr;
        item = m_root->findChild<QAction*>(name);
    }
    if (item != nullptr)
        m_found.insert(name, item);
    else
        m_found.remove(name);
    return item;
}

bool PMenuItems::stillThere(const QAction* item, const QString& name) const
{
    if (item == nullptr || item->objectName() != name)
        return false;
    for (const QObject* o = item->parent(); o != nullptr; o = o->parent())
        if (o == m_root)
            return true;
    return false;
}
