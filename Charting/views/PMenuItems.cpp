/*
 * Looks up menu actions by object name, building the menu and its items only when a lookup needs
 * them. Find makes the root, tries the cache and the tree, then runs waiting makers whose prefix
 * fits until the name turns up; FindMade stops after the cache and the tree. Cached pointers are
 * checked again at each hit, so deleted, renamed or moved items are searched for afresh.
 */
#include "PMenuItems.h"

#include <QAction>
#include <QMenu>

#include <cstddef>
#include <utility>

void PMenuItems::SetRoot(QMenu* root)
{
    m_root = root;
    m_found.clear();
}

void PMenuItems::SetLateRoot(std::function<QMenu*()> make)
{
    m_makeRoot = std::move(make);
}

QMenu* PMenuItems::Root()
{
    // The maker is emptied before it is called, so a nested Root() returns the present root
    // instead of making another.
    if (auto make = std::exchange(m_makeRoot, nullptr))
        SetRoot(make());
    return m_root;
}

void PMenuItems::AddLateItems(const QString& prefix, std::function<void()> make)
{
    m_late.push_back({prefix, std::move(make)});
}

void PMenuItems::Complete()
{
    while (!m_late.empty())
        runLate(0);
}

void PMenuItems::runLate(std::size_t i)
{
    // Moved out and erased first, because the maker may add or run entries and so shift the
    // vector. Complete's loop also ends only because entries leave here.
    auto make = std::move(m_late[i].make);
    m_late.erase(m_late.begin() + static_cast<std::ptrdiff_t>(i));
    make();
}

QAction* PMenuItems::Find(const QString& name)
{
    if (Root() == nullptr)
        return nullptr;
    QAction* item = search(name);
    for (size_t i = 0; item == nullptr && i < m_late.size();) {
        if (!name.startsWith(m_late[i].prefix)) {
            ++i;
            continue;
        }
        runLate(i);
        item = search(name);
        i = 0; // the maker may have run others
    }
    return item;
}

QAction* PMenuItems::FindMade(const QString& name)
{
    return search(name);
}

QAction* PMenuItems::search(const QString& name)
{
    if (!m_root)
        return nullptr;
    if (auto it = m_found.constFind(name); it != m_found.constEnd() && stillThere(it->data(), name))
        return it->data();
    QAction* item = m_root->findChild<QAction*>(name);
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
