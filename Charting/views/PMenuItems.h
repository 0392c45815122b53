#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

class QAction;
class QMenu;

// The items of a menu and its submenus by object name. A name is searched for in the
// menu tree once; later lookups take the item found then for as long as it is alive,
// keeps that name and stays in the tree (a chart form looks its items up by name about
// a hundred times as it loads, and each search walks every item).
class PMenuItems {
public:
    void SetRoot(QMenu* root);
    QAction* Find(const QString& name);

private:
    bool stillThere(const QAction* item, const QString& name) const;

    QPointer<QMenu> m_root;
    QHash<QString, QPointer<QAction>> m_found;
};
