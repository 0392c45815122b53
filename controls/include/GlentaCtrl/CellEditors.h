#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QRect>

class QFocusEvent;
class QKeyEvent;
class QMoveEvent;

// The in-place editors the report list opens over a cell.

// The drop-down editor of a combo-box cell. Its field takes digits only; Enter posts
// WM_CELL_RETURN (0, 0) to its owner and is swallowed.
class CCellComboBox : public QComboBox {
    Q_OBJECT
public:
    CCellComboBox(QWidget* parent, QObject* owner, int row, int column);
    int row() const { return m_row; }
    int column() const { return m_column; }

    // Keeps the field to digits (also for pasted text), putting the caret back.
    void OnEditUpdate();

    void hidePopup() override;

signals:
    void selectionEndOk(const QString& text);
    void selectionEndCancel();
    void fieldEdited(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QObject* m_owner;
    int m_row;
    int m_column;
    bool m_chosen = false;
};

// The in-place label editor: holds its rectangle, row, column and text and keeps itself
// on its rectangle.
class CCellEdit : public QLineEdit {
    Q_OBJECT
public:
    CCellEdit(QWidget* parent, const QRect& rect, int row, int column, const QString& text);
    int row() const { return m_row; }
    int column() const { return m_column; }
    QRect cellRect() const { return m_rect; }
    void setCellRect(const QRect& rect);

signals:
    void editFinished(bool accepted);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QRect m_rect;
    int m_row;
    int m_column;
    bool m_done = false;
};
