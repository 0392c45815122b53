#pragma once

#include "PThemeList.h"
#include "PThemePreview.h"

#include "service/PChartStringResource.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

// The colour-theme dialog: lists the themes of Chart.ini, shows one in a small preview
// chart, lets the user change any of its 41 colours (the colour block, or a click on an
// element of the preview), create a theme from the one on view under a new name, delete
// a theme, and on OK saves every theme and the choice of the current one. While it is
// open every colour shown is put into the live colour table, so the caller reloads the
// table from Chart.ini (PUtilData::Load) and repaints after ShowModal, whatever it
// returned.
//
// The frame creates it once with its language type (0, 134, 135) and, when the
// language changes, calls LoadItemNames(type, true).
class TFormConfiguration : public QDialog, public PLanguageAware {
public:
    explicit TFormConfiguration(QWidget* owner = nullptr, int languageType = 0);
    ~TFormConfiguration() override;

    const char* FormClassName() const override { return "TFormConfiguration"; }

    // Chart.ini (default: the control's folder, PModulePath, + "Chart.ini").
    void SetIniPath(std::string path) { m_iniPath = std::move(path); }
    std::string IniPath() const;

    // Modal; the themes are read again from Chart.ini at every opening.
    int ShowModal() { return exec(); }

    // Names the colour slots from "lang_en.ini", "lang_chs.ini" or "lang_hk.ini" (language
    // type 0, 134, 135) in the control's folder; another type or a missing file leaves the
    // names. With keepSelection the colours of the theme on view stay on the items.
    void LoadItemNames(int languageType, bool keepSelection);
    // Draws the preview anew and repaints it.
    void RenderPreview();

    // Handlers (public so that the chart tests and the frame can drive them).
    void FormShow();
    void ComboBox2Change();
    void ComboBox1Change();
    void Panel1Click();
    void Button1Click();
    void Button2Click();
    void ButtonOkClick();
    // A mouse press at a point of the client area (the preview picks a colour slot).
    void PreviewMouseDown(const QPoint& point);

    // The colour picker (default: QColorDialog); tests replace it. Returns the chosen
    // colour or nothing when cancelled.
    using ColorPicker = std::function<std::optional<platform::gdi::COLORREF>(QWidget*, platform::gdi::COLORREF)>;
    static ColorPicker& Picker();

    const PThemeList& Themes() const { return m_themes; }
    PThemePreview& Preview() { return m_preview; }
    const QImage& PreviewImage() const { return m_bitmap; }
    // The colour on item n of the colour list.
    platform::gdi::COLORREF ItemColor(int n) const;
    QComboBox* ComboBox2() const { return m_comboBox2; }
    QListWidget* ComboBox1() const { return m_comboBox1; }
    QFrame* Panel1() const { return m_panel1; }
    QPushButton* Button1() const { return m_button1; }
    QPushButton* Button2() const { return m_button2; }
    QPushButton* ButtonOk() const { return m_buttonOk; }
    QPushButton* ButtonCancel() const { return m_buttonCancel; }

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void storeItemColors();
    void setItemColor(int n, platform::gdi::COLORREF color);
    void updatePanel();

    std::string m_iniPath;
    int m_languageType;
    PThemeList m_themes;
    PThemePreview m_preview;
    QImage m_bitmap;
    bool m_updating = false;
    QLabel* m_label2;
    QComboBox* m_comboBox2;
    QPushButton* m_button1;
    QPushButton* m_button2;
    QLabel* m_changeColor;
    QFrame* m_panel1;
    QListWidget* m_comboBox1;
    QPushButton* m_buttonOk;
    QPushButton* m_buttonCancel;
};
