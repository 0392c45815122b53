#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of small arrow buttons tied to an edit: each press reads the edit as a whole
// number, steps it by one within the range and writes it back (text that is not a
// number counts as the lower end).
class PUpDown : public QWidget {
public:
    PUpDown(QLineEdit* buddy, int minimum, int maximum, QWidget* parent = nullptr);

    void StepBy(int steps);
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

private:
    QLineEdit* m_buddy;
    int m_min;
    int m_max;
    QToolButton* m_up;
    QToolButton* m_down;
};
