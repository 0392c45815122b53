#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The up-down arrows beside a number edit: a position held between a minimum and a
// maximum (16-bit, as the edit's spin control keeps them). An arrow reads the edit's
// number, brings it within the limits, steps it by one within them and writes it back
// (an edit without a number counts as the minimum). The arrows share the control's
// height, one above the other; in a layout it asks for two arrows of kArrowSize.
class PUpDown : public QWidget {
public:
    static constexpr int kWidth = 17;
    static constexpr QSize kArrowSize{15, 11};

    explicit PUpDown(QWidget* parent = nullptr);

    // Attaches to the edit: the up-down takes the edit's height and sits at its right.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return m_edit; }

    // Limits and position are clamped to -32768..32767; the position to the limits.
    void SetRange(int minimum, int maximum);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    // Sets the position and writes it into the associated edit.
    void SetPosition(int position);
    int Position() const { return m_position; }

    // One step up (+1) or down (-1) from the edit's number, within the limits.
    void Step(int direction);

    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLineEdit* m_edit = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};
