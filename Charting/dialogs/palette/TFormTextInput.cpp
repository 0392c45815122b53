/*
 * Asks for a line of text and, through a nested dialog, for its font and colour. The font and text
 * colour live in m_font and m_fontColor, apart from the lettering of the dialog itself. Every
 * showing empties the text and takes the colour again from m_color, but keeps the font. The caller
 * therefore sets the colour before exec and reads the text, font and colour after acceptance,
 * before the dialog is shown again.
 */
#include "TFormTextInput.h"

#include <PAidShapeMarks.h>

#include <platform/gdi/QtColor.h>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using platform::gdi::toQColor;

namespace {

QString chartText(const char* text) { return QString::fromStdString(PChartStringResource::Instance()->Tr(text)); }

// The font dialog with the font's colour beside it (the face, style and size come from
// the standard font dialog, shown inside this one).
class PFontColorDialog : public QDialog {
public:
    // Puts Qt's font dialog and a colour row under one OK and Cancel. The choices are read after
    // exec, while this object still exists.
    PFontColorDialog(const QFont& font, const QColor& color, QWidget* parent) : QDialog(parent), m_color(color)
    {
        setObjectName(QStringLiteral("FontDialog"));
        setWindowTitle(chartText("Font"));
        setModal(true);
        m_fonts = new QFontDialog(font, this);
        // Qt::Widget turns the font dialog from a window of its own into a child that the layout
        // can hold; NoButtons removes its own OK and Cancel, so only the box below decides.
        m_fonts->setWindowFlags(Qt::Widget);
        m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
        m_swatch = new QLabel(this);
        m_swatch->setFixedSize(40, 18);
        m_swatch->setFrameShape(QFrame::Box);
        // Without this the label would not paint the Window colour that showColor puts into its
        // palette.
        m_swatch->setAutoFillBackground(true);
        auto* colorButton = new QPushButton(chartText("Color"), this);
        colorButton->setObjectName(QStringLiteral("ColorButton"));
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        auto* colorRow = new QHBoxLayout;
        colorRow->addWidget(colorButton);
        colorRow->addWidget(m_swatch);
        colorRow->addStretch(1);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_fonts);
        layout->addLayout(colorRow);
        layout->addWidget(box);
        showColor();
        QObject::connect(colorButton, &QPushButton::clicked, this, [this] {
            const QColor c = QColorDialog::getColor(m_color, this, QString(), QColorDialog::DontUseNativeDialog);
            // A cancelled colour dialog returns an invalid colour, and the old one is kept.
            if (c.isValid()) {
                m_color = c;
                showColor();
            }
        });
        QObject::connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    QFont SelectedFont() const { return m_fonts->currentFont(); }
    QColor SelectedColor() const { return m_color; }
    void SetFontForTests(const QFont& f) { m_fonts->setCurrentFont(f); }
    void SetColorForTests(const QColor& c)
    {
        m_color = c;
        showColor();
    }

private:
    void showColor()
    {
        QPalette p = m_swatch->palette();
        p.setColor(QPalette::Window, m_color);
        m_swatch->setPalette(p);
    }
    QFontDialog* m_fonts;
    QLabel* m_swatch;
    QColor m_color;
};

} // namespace

TFormTextInput::TFormTextInput(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormTextInput"));
    setWindowTitle(QStringLiteral("Text Input"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // This font is for the dialog's controls only; the one for the chart text is m_font.
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    // The text's font at start: Tahoma, 8 point, black.
    m_font = QFont(QStringLiteral("Tahoma"));
    m_font.setPointSize(8);

    EditText = new QLineEdit(this);
    EditText->setObjectName(QStringLiteral("EditText"));
    ButtonOk = new QPushButton(QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonFont = new QPushButton(QStringLiteral("Font"), this);
    ButtonFont->setObjectName(QStringLiteral("ButtonFont"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonFont);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(EditText);
    layout->addLayout(buttons);
    setFixedSize(300, 90);

    QObject::connect(ButtonOk, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(ButtonFont, &QPushButton::clicked, this, [this] { ButtonFontClick(); });
}

// m_fontColor is reset here, so a colour picked for an earlier text does not carry over, while
// m_font does.
void TFormTextInput::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    EditText->clear();
    m_fontColor = m_color;
    EditText->setFocus();
}

// Cancel leaves both font and colour as they were. OK takes them together through SetSelectedFont.
void TFormTextInput::ButtonFontClick()
{
    PFontColorDialog dialog(m_font, toQColor(m_fontColor), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor c = dialog.SelectedColor();
    SetSelectedFont(dialog.SelectedFont(), platform::gdi::RGB(c.red(), c.green(), c.blue()));
}

// The mask drops the top byte and keeps the three colour bytes.
void TFormTextInput::SetSelectedFont(const QFont& font, platform::gdi::COLORREF color)
{
    m_font = font;
    m_fontColor = color & 0xFFFFFF;
}

// The text is returned as UTF-8 and is not trimmed.
std::string TFormTextInput::Text() const { return EditText->text().toStdString(); }

// Qt reports a point size of -1 for a font sized in pixels; the pixels are then converted at 96
// per inch, so 16 px gives 16 * 72 / 96 = 12 points and 11 px gives 8, the fraction being cut off.
// The clamp comes after that and holds for both cases.
platform::gdi::Font TFormTextInput::GdiFont() const
{
    platform::gdi::Font f;
    f.faceName = m_font.family().toStdString();
    f.charset = 0;
    // Within the sizes a saved text loads back with.
    f.size = std::clamp(m_font.pointSize() > 0 ? m_font.pointSize() : m_font.pixelSize() * 72 / 96,
                        PAidShapeText::kMinFontSize, PAidShapeText::kMaxFontSize);
    // The chart font has just a yes or no for bold, so weights below Bold, such as demi-bold, come
    // out as normal.
    f.bold = m_font.weight() >= QFont::Bold;
    f.italic = m_font.italic();
    f.underline = m_font.underline();
    f.strikeOut = m_font.strikeOut();
    return f;
}
