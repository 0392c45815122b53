#pragma once

#include <QLineEdit>

// A field that takes a key with its modifiers as a shortcut value (virtual key plus
// 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt) and shows it as text. No key is refused and no
// modifier is forced; Backspace alone clears it to none.
class THotKeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKeyEdit(QWidget* parent = nullptr);

    int HotKey() const { return m_shortcut; }
    // Shows a value without telling listeners.
    void SetHotKey(int shortcut);

signals:
    // The user set a new key.
    void hotKeyChanged(int shortcut);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;

private:
    void showValue();
    int m_shortcut = 0;
};
