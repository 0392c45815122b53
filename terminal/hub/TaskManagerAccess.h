#pragma once

// What the task manager's parts share: the typed lookup of a pane and the frame's main
// window as the parent of dialogs and message boxes.
#include "hub/CTaskManager.h"

#include "frame/PaneDialogEx.h"
#include "hub/IMainFrame.h"

#include <QMainWindow>

template <typename T> T* CTaskManager::paneAs(PaneKind kind) const
{
    const auto it = m_panes.find(kind);
    if (it == m_panes.end() || !it->second)
        return nullptr;
    return dynamic_cast<T*>(it->second.data());
}

inline QWidget* frameWidget(IMainFrame* frame) { return frame ? frame->mainWindow() : nullptr; }
