#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

class QAction;
class QMenu;

// The items of a menu and its submenus by object name. A name is searched for in the
// menu tree once; later lookups take the item found then for as long as it is alive,
// keeps that name and stays in the tree (a chart form looks its items up by name about
// a hundred times as it loads, and each search walks every item).
class PMenuItems {
public:
    void SetRoot(QMenu* root);
    // The root menu made only when first needed: by Root, or by a lookup with Find.
    void SetLateRoot(std::function<QMenu*()> make);
    // The root menu, made when it is not made yet.
    QMenu* Root();
    // Items made only when first needed: `make` runs once, at the first lookup of a name
    // beginning with `prefix` (any name for an empty prefix) that the tree does not have
    // yet, or when Complete is called. Makers run in the order they were added, so that a
    // later one finds what an earlier one made: a lookup that misses runs the waiting
    // makers its name matches, one after the other, until the name is found.
    void AddLateItems(const QString& prefix, std::function<void()> make);
    // Runs every waiting maker, in order.
    void Complete();
    QAction* Find(const QString& name);
    // The item when it is already made; never runs a maker nor makes the root.
    QAction* FindMade(const QString& name);

private:
    struct LateItems {
        QString prefix;
        std::function<void()> make;
    };
    bool stillThere(const QAction* item, const QString& name) const;
    QAction* search(const QString& name);
    // Takes the maker at `i` out before running it (a maker may look items up, which may
    // run the makers after it) and runs it.
    void runLate(std::size_t i);

    QPointer<QMenu> m_root;
    std::function<QMenu*()> m_makeRoot;
    QHash<QString, QPointer<QAction>> m_found;
    std::vector<LateItems> m_late;
};
