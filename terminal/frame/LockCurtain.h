#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

// While the terminal is locked only the lock dialog may be seen: the curtain hides every
// other visible window of the program (floating panes, chart windows, order dialogs) when
// it is drawn and shows again, in their places, those that still exist when it is lifted.
// The main window is left alone; the lock minimises and restores it itself.
class LockCurtain
{
public:
    explicit LockCurtain(QWidget* mainWindow);
    ~LockCurtain();   // lift()
    LockCurtain(const LockCurtain&) = delete;
    LockCurtain& operator=(const LockCurtain&) = delete;

    void lift();
    int hiddenCount() const { return static_cast<int>(m_hidden.size()); }

private:
    struct Hidden {
        QPointer<QWidget> window;
        QRect geometry;
    };
    std::vector<Hidden> m_hidden;
};
