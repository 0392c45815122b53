#pragma once

#include "service/PChartStringResource.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for the line width of new drawing tools: a whole number from 1 to 5. A text that
// is not a whole number or a width outside the range is refused with a message and the
// dialog stays open.
class TFormLineWidth : public QDialog, public PLanguageAware {
public:
    static constexpr int kMinWidth = 1;
    static constexpr int kMaxWidth = 5;

    explicit TFormLineWidth(QWidget* owner = nullptr);

    const char* FormClassName() const override { return "TFormLineWidth"; }

    // OK: accepts a width in range, else shows why and stays open.
    void ButtonOkClick();

    QLineEdit* EditLineWidth;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

protected:
    void showEvent(QShowEvent* e) override;
};
