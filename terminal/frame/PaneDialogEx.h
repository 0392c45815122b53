#pragma once

#include <QDockWidget>
#include <QPointer>
#include <QRect>

#include <string>

class ITraderManager;
class QMainWindow;

// The base of every dockable pane of the main frame. Its caption is a string-table text
// followed by " (<account>)" while the hub has an account text. While the main frame is
// minimised, a pane that floats stays on screen as a top-level window of the desktop and
// returns into the frame's layout when the frame is restored or the pane is closed.
class CPaneDialogEx : public QDockWidget
{
    Q_OBJECT
public:
    // objectName: the pane's stable name (the docking layout is stored by it).
    CPaneDialogEx(ITraderManager& hub, const QString& objectName, int captionId, QWidget* parent);
    ~CPaneDialogEx() override;

    ITraderManager& hub() const { return m_hub; }
    int captionId() const { return m_captionId; }
    void setCaptionId(int id);
    // Caption := text of the caption id, plus " (" account ")" when the account is not empty.
    void relabelCaption(const std::wstring& account);
    // Relabels the caption with the hub's account text. Panes override it to switch their
    // headers too (and call the base). Values other than 0..2 do nothing.
    virtual void SwitchLanguage(int language);

    // Taken out onto the desktop while the frame is minimised.
    bool isTakenOut() const { return m_takenOut; }
    void DetachToDesktop(const QRect& screenRect);
    void ReattachToFrame();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applySetRule();

    ITraderManager& m_hub;
    int m_captionId;
    bool m_takenOut = false;
    QPointer<QMainWindow> m_frame; // the frame that held the pane when it was taken out
};

// What the pane infrastructure reads of the main frame.
class IPaneHost
{
public:
    virtual QMainWindow* hostWindow() = 0;
    virtual bool panesDetached() const = 0; // minimised with panes taken out
    virtual bool layoutReady() const = 0;   // a login has laid out the panes
    virtual ~IPaneHost() = default;
};

// Shared state of all panes, on the user-interface thread.
namespace PaneInfrastructure {
void setHost(IPaneHost* host); // null when the frame goes
IPaneHost* host();
// The default floating rectangle from the desktop's work area: (W/5, H/4)-(3W/5, 3H/4).
QRect CalcFloatRect(const QRect& workArea);
QRect CalcFloatRect(); // of the primary screen; remembered as the default
QRect defaultFloatRect();
// Panes that have floated since the last restore.
int floatingCount();
bool inFloatingSet(const CPaneDialogEx* pane);
void forget(const CPaneDialogEx* pane);
// At minimise: every visible floating pane of the set is taken out onto the desktop.
void DetachFloatingPanes();
// At restore: the panes come back and the "Settings\UserRun" layout is loaded by the caller.
void RestoreDetachedPanes(QMainWindow* frame);
} // namespace PaneInfrastructure
