#pragma once

#include <QDialog>

class QCommandLinkButton;

// Asks whether a working order is really to be cancelled: two command-link buttons that
// fill the window, each half of it. OK (Accepted) asks for the cancellation; Cancel, the
// close box and Escape keep the order.
class CWarnMessage : public QDialog
{
    Q_OBJECT
public:
    explicit CWarnMessage(QWidget* parent = nullptr);

    QCommandLinkButton* okButton() const { return m_ok; }
    QCommandLinkButton* cancelButton() const { return m_cancel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCommandLinkButton* m_ok = nullptr;
    QCommandLinkButton* m_cancel = nullptr;
};
