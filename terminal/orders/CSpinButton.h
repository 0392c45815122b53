#pragma once

#include <QWidget>

class QToolButton;

// An up-down control beside an edit box. Each click (and each auto-repeat while a
// button is held) reports a change notice with delta +1 (up) or -1 (down); the owner
// steps its box. Range and position are kept as the dialogs set them.
class CSpinButton : public QWidget
{
    Q_OBJECT
public:
    explicit CSpinButton(QWidget* parent = nullptr);

    void SetRange(int low, int high);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    int lower() const { return m_low; }
    int upper() const { return m_high; }

    // Sends one change notice, as a click would.
    void click(int delta);

signals:
    void deltaPos(int delta);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_low = 0;
    int m_high = 100;
    int m_pos = 0;
};
