#pragma once

#include "PMarketProfile.h"
#include "PMarketProfileImage.h"
#include "PUpDown.h"

#include "service/PChartStringResource.h"

#include <PIdxData.h>
#include <wkl/common/PAutoRefCountedPtr.h>

#include <QDialog>
#include <QImage>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;

// The market-profile window: a time-price-opportunity profile of the newest bars of the
// chart's price series, drawn as price labels with rows of letters (A, B, C, ... one per
// letter period). Owned by the chart frame, created hidden, shown modally by the chart
// form after it has handed over the series; every showing starts from close mode, 12
// letters, automatic tick and 5 bars per letter and draws once.
class TFormTPO : public QDialog, public PLanguageAware {
public:
    explicit TFormTPO(QWidget* owner = nullptr);
    ~TFormTPO() override;

    const char* FormClassName() const override { return "TFormTPO"; }

    // The series of the price pane's main indicator (null: none). Released on hide.
    void SetData(PIdxData* data) { m_data = data; }
    // The price decimals of the chart whose data the window shows.
    void SetDecimals(int decimals) { m_decimals = decimals; }
    PIdxData* Data() const { return m_data.GetOrNull(); }

    // Computes the profile with the current settings and draws it. Without data, with
    // too few bars or with a field that is not a number the picture stays as it was;
    // the last case shows the conversion error.
    void Button1Click();
    void RadioButton1Click();
    void RadioButton2Click();

    // The last picture drawn (null before the first) and the profile behind it.
    const QImage& Picture() const { return m_picture; }
    const PMarketProfile& Profile() const { return m_profile; }
    // Text rows the scroll box shows (for the automatic tick).
    int VisibleRows() const;

    // The form's controls, named as the language files name them.
    QWidget* Panel1;
    QRadioButton* RadioButton1; // "close"
    QRadioButton* RadioButton2; // "high--low"
    QLabel* Label1;             // "letters:"
    QLineEdit* Edit1;
    PUpDown* UpDown1;
    QLabel* Label2; // "tick size:"
    QLineEdit* Edit2;
    QLabel* Label3; // "K lines:"
    QLineEdit* Edit3;
    PUpDown* UpDown2;
    QPushButton* Button1; // "Repaint"
    QPushButton* Button2; // "Close"
    QScrollArea* ScrollBox1;
    QLabel* Image1;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void FormShow();
    void ShowKLines(bool visible);

    wkl::PAutoRefCountedPtr_NonCopyConstructible<PIdxData> m_data;
    int m_decimals = 5;
    std::unique_ptr<PMarketProfileImage> m_painter;
    QImage m_picture;
    PMarketProfile m_profile;
};
