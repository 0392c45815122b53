#pragma once

#include "frame/PChartSettings.h"
#include "service/PChartStringResource.h"

#include <QDialog>

#include <filesystem>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class THotKeyEdit;

// The order settings of the chart: buy and sell hot keys, the points below or above the
// last bid, the order side of a click on the left or right price panel, and "I Know
// This". It shows the chart's settings each time it is shown; OK takes them over into
// the chart's order settings and writes section OrderConfig of "Chart.ini". Points are whole numbers kept
// as 16-bit unsigned values (-1 is kept as 65535); text that is no whole number refuses
// the OK with a message and changes nothing.
//
// The chart form shows it with exec() (menu item OrderSettings, and before an order
// from the price panel while "I Know This" is off); no result is needed.
class TOrderCfgForm : public QDialog, public PLanguageAware {
    Q_OBJECT
public:
    // The dialog shows and changes `orders`, in the language of `language`; both must
    // outlive it. `iniPath` empty: "Chart.ini" in the control's folder.
    TOrderCfgForm(POrderSettings& orders, const PLanguageSetting& language, QWidget* parent = nullptr,
                  std::filesystem::path iniPath = {});
    ~TOrderCfgForm() override;

    const char* FormClassName() const override { return "TOrderCfgForm"; }
    void LanguageMessage(int message) override;

    void FormShow();
    // Takes the settings over and saves them; false (dialog kept open) on a refusal.
    bool OKBtnClick();
    const QString& LastError() const { return m_lastError; }
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    THotKeyEdit* hkBuy;
    THotKeyEdit* hkSell;
    QLineEdit* pointsBuy;
    QLineEdit* pointsSell;
    QGroupBox* LRadioGroup;
    QGroupBox* RRadioGroup;
    QRadioButton* LBuy;
    QRadioButton* LSell;
    QRadioButton* RBuy;
    QRadioButton* RSell;
    QCheckBox* KnowThis;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Labels take the size of their (translated) text; the points fields stay clear of
    // the longest points label.
    void placeControls();

    POrderSettings& m_orders;
    const PLanguageSetting& m_language;
    std::filesystem::path m_iniPath;
    QString m_lastError;
    bool m_quiet = false;
};
