#pragma once

#include <QWidget>

// A bare chart form that asks for every key: arrows, Tab and all others reach its key
// handlers instead of moving the focus or triggering a parent's shortcuts.
class TChildView : public QWidget {
public:
    explicit TChildView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
};
