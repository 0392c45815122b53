#pragma once

#include "OrderDetails.h"

#include "hub/PaneInterfaces.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMargins>
#include <QRect>

class CCommandButton;
class CGlentaListCtrl;

// Where the order message popup stands: its whole window, frame and title bar included,
// at the bottom right of the available area (the screen less the task bar). A window that
// is larger than the area is made to fit it. Returns the rectangle of the frame.
QRect PopupFrameRect(const QRect& available, const QSize& client, const QMargins& frame);

// The order message popup: slides in at the bottom right of the screen with the first
// message and pages through the messages that arrived while it is open. Closing it
// hides it and forgets the messages.
class COrderMessage : public QDialog, public IOrderPopup
{
    Q_OBJECT
public:
    explicit COrderMessage(QWidget* parent = nullptr);

    void AddOrder(const COrder& order, int kind) override;
    void SwitchLanguage(int language) override;

    void OnPrev();
    void OnNext();
    const panes::OrderMessagePager& pager() const { return m_pager; }
    CGlentaListCtrl& list() const { return *m_list; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void showCurrent();
    void placeAtBottomRight();
    void keepOnScreen();
    QMargins frameMargins() const;

    panes::OrderMessagePager m_pager;
    CGlentaListCtrl* m_list;
    CCommandButton* m_prev;
    CCommandButton* m_next;
    QElapsedTimer m_opened; // since the window last opened
};
