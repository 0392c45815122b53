#pragma once

#include "OrderDetails.h"

#include "hub/PaneInterfaces.h"

#include <QDialog>

class CCommandButton;
class CGlentaListCtrl;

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

private:
    void showCurrent();
    void placeAtBottomRight();

    panes::OrderMessagePager m_pager;
    CGlentaListCtrl* m_list;
    CCommandButton* m_prev;
    CCommandButton* m_next;
};
