#pragma once

#include "core/Order.h"

#include <QByteArray>

#include <string>

class QMainWindow;

// What the hub needs of the main frame (CMainFrame implements it; hub tests use a fake).
// Everything on the user-interface thread except PostOrderMessage.
class IMainFrame
{
public:
    // The window the panes dock into; null in tests without windows.
    virtual QMainWindow* mainWindow() = 0;
    virtual void OnNetStatus(int channel, int state) = 0;
    // Any thread: posts a copy of the order (kind 1..17) to the order message popup.
    virtual void PostOrderMessage(const COrder& order, int kind) = 0;
    virtual void RelabelRibbon(int language) = 0;
    // The remembered user id (the password is never kept by the frame).
    virtual void SetCredentials(const std::wstring& userId) = 0;
    virtual std::wstring UserId() const = 0;
    // Status bar: the account's name and code.
    virtual void SetStatusAccount(const std::wstring& name, const std::wstring& code) = 0;
    virtual bool AllAccounts() const = 0;
    virtual void SetAllAccounts(bool all) = 0;
    virtual bool PanesTakenOut() const = 0;
    // The message log in the main view; false when there is no view.
    virtual bool AddLogLine(const std::wstring& text, const std::wstring& time) = 0;
    virtual void SwitchLogLanguage(int language) = 0;
    // Shows the main window minimised (true) or restored.
    virtual void ShowMinimizedState(bool minimized) = 0;
    virtual QByteArray SaveDockLayout() = 0;
    virtual bool RestoreDockLayout(const QByteArray& state) = 0;
    virtual ~IMainFrame() = default;
};
