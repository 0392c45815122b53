#pragma once

#include <QDialog>

class CFinanceEdit;
class CSpinButton;
class QComboBox;
class QLabel;
class QRadioButton;

// How a click on the price board or a quote tile becomes an order (the trade mode) and
// the pip range of such quick orders. The opener sets `m_tradeMode` and `m_maxPips`,
// runs the dialog and, on OK only, stores what it reads back.
class CTradeOption : public QDialog
{
    Q_OBJECT
public:
    explicit CTradeOption(QWidget* parent = nullptr);
    ~CTradeOption() override;

    // Fills the controls from `m_tradeMode` and `m_maxPips` (the opening step); exec()
    // runs it as well.
    void prepare();
    int exec() override;
    void accept() override;

    static QString DescriptionOf(int mode);

    int m_tradeMode = 0;     // 0 click and confirm, 1 one click, 2 double click
    double m_maxPips = -1.0; // -1.0: "At Best"

private:
    void chooseMode(int mode);
    void selectorChanged();
    bool marketRangeChosen() const;

    QRadioButton* m_modes[3] = {};
    QLabel* m_description = nullptr;
    QComboBox* m_selector = nullptr;
    CFinanceEdit* m_pips = nullptr;
    CSpinButton* m_spin = nullptr;
    bool m_prepared = false;
};
