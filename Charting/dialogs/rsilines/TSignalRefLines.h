#pragma once

#include "service/PChartStringResource.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// The RSI reference-line dialog: the upper (Edit1) and lower (Edit2) line, which are also
// the thresholds of the RSI signal. OK is taken only when every non-empty edit holds a
// number with 0 < value < 100 and, when both hold one, the lower is below the upper;
// otherwise a message says why and the dialog stays open. Empty edits are allowed.
//
// The chart form: SetValues(upper, lower); exec(); on Accepted read Texts() (the
// non-empty edits in order, Edit1 first) or Values().
class TSignalRefLines : public QDialog, public PLanguageAware {
    Q_OBJECT
public:
    explicit TSignalRefLines(QWidget* parent = nullptr);
    ~TSignalRefLines() override;

    const char* FormClassName() const override { return "TSignalRefLines"; }

    // Shows both values when both are above 0; otherwise the edits keep their text.
    void SetValues(double first, double second);
    // The non-empty edit texts in the dialog's order (Edit1, Edit2), trimmed.
    std::vector<QString> Texts() const;
    // The same converted to numbers (valid after an accepted OK).
    std::vector<double> Values() const;

    // Checks the edits; accepts the dialog when they pass. The refusal's text is kept in
    // LastError() and shown in a message box unless quiet (tests).
    void ButtonOkClick();
    const QString& LastError() const { return m_lastError; }
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    QLineEdit* Edit1() const { return m_edit1; }
    QLineEdit* Edit2() const { return m_edit2; }

private:
    QLabel* m_label1;
    QLineEdit* m_edit1;
    QLabel* m_label2;
    QLineEdit* m_edit2;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_lastError;
    bool m_quiet = false;
};
