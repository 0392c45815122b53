#pragma once

#include "service/PChartStringResource.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// A small modal input of a whole number: the count of a custom period. The field is
// emptied every time the dialog is shown. After an accepted exec() the caller takes
// Count(): the text as a whole number above 0, else 0 (0, negative numbers and text change
// nothing; there is no upper limit).
class TFormCountInput : public QDialog, public PLanguageAware {
    Q_OBJECT
public:
    int Count() const;
    QLineEdit* EditText() const { return m_edit; }

    // The count of a text: a whole number above 0, else 0.
    static int CountOf(const QString& text);

protected:
    TFormCountInput(const QString& caption, QWidget* parent);
    void showEvent(QShowEvent* e) override;

private:
    QLineEdit* m_edit;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Number of days of a custom daily period (the form's command 36).
class TFormDaysInput : public TFormCountInput {
    Q_OBJECT
public:
    explicit TFormDaysInput(QWidget* parent = nullptr);
    const char* FormClassName() const override { return "TFormDaysInput"; }
};

// Number of minutes of a custom minute period (the form's command 43).
class TFormMinInput : public TFormCountInput {
    Q_OBJECT
public:
    explicit TFormMinInput(QWidget* parent = nullptr);
    const char* FormClassName() const override { return "TFormMinInput"; }
};
