#pragma once

#include "service/PChartStringResource.h"

#include <platform/gdi/DeviceContext.h>

#include <QDialog>
#include <QFont>

class QLineEdit;
class QPushButton;

// Asks for the text and the font of a Text tool. The font (face, style, size, colour)
// is kept between uses; the colour starts as the palette's colour at every showing.
class TFormTextInput : public QDialog, public PLanguageAware {
public:
    explicit TFormTextInput(QWidget* owner = nullptr);

    const char* FormClassName() const override { return "TFormTextInput"; }

    // The colour the font takes when the form is shown (set by the palette).
    void SetColor(platform::gdi::COLORREF color) { m_color = color; }
    platform::gdi::COLORREF Color() const { return m_color; }

    // Runs the font dialog; OK takes its font and colour.
    void ButtonFontClick();

    std::string Text() const;
    const QFont& SelectedFont() const { return m_font; }
    platform::gdi::COLORREF FontColor() const { return m_fontColor; }
    // The chosen font in the drawing layer's terms.
    platform::gdi::Font GdiFont() const;
    void SetSelectedFont(const QFont& font, platform::gdi::COLORREF color);

    QLineEdit* EditText;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;
    QPushButton* ButtonFont;

protected:
    void showEvent(QShowEvent* e) override;

private:
    platform::gdi::COLORREF m_color = 0;
    QFont m_font;
    platform::gdi::COLORREF m_fontColor = 0;
};
