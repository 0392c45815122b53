#pragma once

#include "FinanceEditRule.h"

#include <QLineEdit>

// The edit box of prices, amounts and pip counts. Every change of its text goes through
// the editing rule (typed keys, Backspace and Delete, paste, cut, drops and input-method
// text), so it always holds a number with thousands separators. It steps its value
// within a range and formats every value it writes with at most five decimals.
class CFinanceEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CFinanceEdit(QWidget* parent = nullptr);

    // Stores the range and, when the edit holds text, clamps its value into it. A low
    // bound above the high one is refused (false) and changes nothing.
    bool SetRange(double minimum, double maximum);
    // Stores the range for stepping only; the text stays as it is. For boxes whose range
    // follows the market (the legs of an order): what the user typed is judged when the
    // order is submitted, never rewritten behind the user's back.
    bool SetStepRange(double minimum, double maximum);
    // The value stepped down (delta < 0) or up by `step` within the range; shown and
    // returned.
    QString StepValue(int delta, double step);
    static QString FormatValue(double value);

    double minimum() const { return m_range.low; }
    double maximum() const { return m_range.high; }
    double step() const { return m_step; }
    void setStep(double step) { m_step = step; }
    // The number in the box (separators removed).
    double value() const;
    // The text without separators, as prices are sent.
    QString plainText() const;

    // The edit's own spin notice: steps by the edit's own step and puts the caret at the end.
    void spinDelta(int delta);

    // Runs one key, text or edit through the rule (what the event handlers do).
    void typeText(const QString& text);
    void backspaceKey();
    void deleteKey();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    finance_edit::EditState state() const;
    void apply(const finance_edit::EditState& next);
    void paste();
    void cut();

    finance_edit::Range m_range;
    double m_step = 0.1;
};
