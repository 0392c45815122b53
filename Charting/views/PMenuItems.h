#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;

// The items of a menu and its submenus by object name. A name is searched for in the
// menu tree once; later lookups take the item found then for as long as it is alive,
// keeps that name and stays in the tree (a chart form looks its items up by name about
// a hundred times as it loads, and each search walks every item).
class PMenuItems {
public:
    void SetRoot(QMenu* root);
    // Items made only when first needed: `make` runs once, at the first lookup of a name
    // beginning with `prefix` that the tree does not have yet (or when Complete is called).
    void SetLateItems(const QString& prefix, std::function<void()> make);
    void Complete();
    QAction* Find(const QString& name);

private:
    bool stillThere(const QAction* item, const QString& name) const;

    QPointer<QMenu> m_root;
    QHash<QString, QPointer<QAction>> m_found;
    QString m_latePrefix;
    std::function<void()> m_makeLate;
};
