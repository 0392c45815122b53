#pragma once

#include <QDialog>

class CCommandButton;

// Asks whether a working order is really to be cancelled: two command-link buttons that
// fill the window, each half of it. OK (Accepted) asks for the cancellation; Cancel, the
// close box and Escape keep the order.
class CWarnMessage : public QDialog
{
    Q_OBJECT
public:
    explicit CWarnMessage(QWidget* parent = nullptr);

    CCommandButton* okButton() const { return m_ok; }
    CCommandButton* cancelButton() const { return m_cancel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CCommandButton* m_ok = nullptr;
    CCommandButton* m_cancel = nullptr;
};
