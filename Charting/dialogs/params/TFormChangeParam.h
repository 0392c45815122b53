#pragma once

#include "service/PChartStringResource.h"

#include <QDialog>

#include <functional>
#include <vector>

class PIndex;
class QLabel;
class QLineEdit;
class QPushButton;
class PUpDown;
struct PIndexParam;

// The parameter dialog of the indicator selected on the chart: one row (label, edit,
// up-down) per parameter of the indicator's definition record. Every accepted value is
// put into the record at once, stored for the indicator's type id in the parameter
// store, and the chart is told through the change notification; a value outside the
// parameter's limits is replaced by the nearest limit. "Reset to default" puts every
// parameter back to its default and forgets the stored values of the type id. There is
// no OK or Cancel: the window's close box ends it.
//
// The chart form, for its parameter command: when the indicator has no parameters
// (HasParams false) it shows the translated "This index has no param." instead;
// otherwise SetChangeNotify(its handler), SetIndex(indicator), ShowModal().
class TFormChangeParam : public QDialog, public PLanguageAware {
public:
    using ChangeNotify = std::function<void()>;

    // Row geometry: the first row's top, the distance between rows.
    static constexpr int kFirstRowTop = 24;
    static constexpr int kRowStep = 25;

    explicit TFormChangeParam(QWidget* owner = nullptr);
    ~TFormChangeParam() override;

    const char* FormClassName() const override { return "TFormChangeParam"; }

    // Whether the indicator's definition record has parameters (false for none).
    static bool HasParams(const PIndex* index);

    // Rebuilds the rows for the indicator's parameters (the previous rows are removed)
    // and sizes the form to them. The indicator must outlive the dialog's use of it;
    // SetIndex(nullptr) removes every row.
    void SetIndex(PIndex* index);
    PIndex* Index() const { return m_index; }
    // Called after every change of a parameter value (recalculate, relayout, repaint).
    void SetChangeNotify(ChangeNotify notify) { m_notify = std::move(notify); }

    // Modal; returns when the user closes the window.
    int ShowModal() { return exec(); }

    // "Reset to default".
    void ButtonResetClick();

    // The rows, for the chart form and for tests.
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    QLabel* RowLabel(int row) const;
    QLineEdit* RowEdit(int row) const;
    PUpDown* RowUpDown(int row) const;
    QPushButton* ButtonReset() const { return m_reset; }

private:
    struct Row {
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        PUpDown* upDown = nullptr;
        int param = 0; // position in the indicator's parameter list
    };

    void clearRows();
    void rowChanged(int row, const QString& text);
    PIndexParam* paramOf(int row) const;
    void store();
    void notify();

    PIndex* m_index = nullptr;
    ChangeNotify m_notify;
    std::vector<Row> m_rows;
    QPushButton* m_reset = nullptr;
};
