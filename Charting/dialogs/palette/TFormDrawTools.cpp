/*
 * Builds a bar of tool buttons, keeps at most one of the tools or the eraser pressed, and turns
 * the pressed one into a new shape. The chosen tool is stored as the buttons' checked flags and
 * the line width as a button caption, so the widgets themselves are the state; the colour is a
 * field of its own. Clear, save, print and close go to handlers set from outside and are skipped
 * when unset. Each button's English hint is the key for its translation and, for those with a
 * ready picture, for that too. The tool tip holds the translated text, which fills the More menu
 * and finds the button again when an entry is picked.
 */
#include "TFormDrawTools.h"

#include <algorithm>
#include <cctype>

#include "PToolGlyphs.h"
#include "TFormLineWidth.h"
#include "TFormTextInput.h"


#include <PAidShapeMarks.h>
#include <PUtilData.h>

#include <platform/base/Numbers.h>
#include <platform/gdi/QtColor.h>
#include <platform/gdi/QtDC.h>

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>

#include <cstdio>
#include <exception>

using platform::gdi::toColorRef;
using platform::gdi::toQColor;

namespace {

// Leaves 3 px on each side inside a 25 px button.
constexpr int kGlyphSize = 19;
// The tool tip is overwritten by the translation, so the English text is kept in this dynamic
// property as the lasting key.
const char* const kHintProperty = "englishHint";

// The custom colours of the colour dialog live as long as the process (Qt keeps them
// per application).
} // namespace

// The order matters: the buttons come first, then the lists that point to them, then the pictures,
// which walk those lists and read the hints. ArrangeButtons is called at the end because Qt holds
// back the resize event of a hidden widget until it is shown.
TFormDrawTools::TFormDrawTools(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFormDrawTools"));
    setWindowTitle(QStringLiteral("Draw Tools"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(728, 30);

    // Field order of the buttons; the positions are those of the bar.
    SaveBtn = makeButton("SaveBtn", "Save", 0, false);
    // The left edges go up in steps of 26, a 25 px button and its 1 px gap: Clear is number 22
    // counted from 0 and stands at 572, and More follows at 598.
    PrintBtn = makeButton("PrintBtn", "Print", 26, false);
    SpeedButtonBeeLine = makeButton("SpeedButtonBeeLine", "BeeLine", 52, true);
    SpeedButtonSegLine = makeButton("SpeedButtonSegLine", "SegLine", 78, true);
    SpeedButtonParLine = makeButton("SpeedButtonParLine", "ParLine", 104, true);
    SpeedButtonSinLine = makeButton("SpeedButtonSinLine", "SinLine", 130, true);
    SpeedButtonArcLine = makeButton("SpeedButtonArcLine", "ArcLine", 156, true);
    SpeedButtonRectangle = makeButton("SpeedButtonRectangle", "Rectangle", 182, true);
    SpeedButtonGoldLine = makeButton("SpeedButtonGoldLine", "GoldLine", 208, true);
    SpeedButtonPerLine = makeButton("SpeedButtonPerLine", "PerLine", 234, true);
    SpeedButtonGunsLine = makeButton("SpeedButtonGunsLine", "GunsLine", 260, true);
    SpeedButtonFabCycleLine = makeButton("SpeedButtonFabCycleLine", "FabCycleLine", 286, true);
    SpeedButtonCycleLine = makeButton("SpeedButtonCycleLine", "CycleLine", 312, true);
    SpeedButtonSRLine = makeButton("SpeedButtonSRLine", "SRLine", 338, true);
    SpeedButtonLRZone = makeButton("SpeedButtonLRZone", "LRZone", 364, true);
    SpeedButtonLRChannel = makeButton("SpeedButtonLRChannel", "LRChannel", 390, true);
    SpeedButtonTextShape = makeButton("SpeedButtonTextShape", "Text", 416, true);
    SpeedButtonUpArrow = makeButton("SpeedButtonUpArrow", "UpArrow", 442, true);
    SpeedButtonDownArrow = makeButton("SpeedButtonDownArrow", "DownArrow", 468, true);
    SpeedButtonEraser = makeButton("SpeedButtonEraser", "Eraser", 494, true);
    SpeedButtonColor = makeButton("SpeedButtonColor", "Color", 520, false);
    SpeedButtonLineWidth = makeButton("SpeedButtonLineWidth", "LineWidth", 546, false);
    SpeedButtonClear = makeButton("SpeedButtonClear", "Clear", 572, false);
    AutoMenuBtn = makeButton("AutoMenuBtn", "More", 598, false);
    // This caption is the stored line width; LineWidth() parses it back into a number.
    SpeedButtonLineWidth->setText(QStringLiteral("1"));
    SpeedButtonLineWidth->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MoreOptMenu = new QMenu(this);
    MoreOptMenu->setObjectName(QStringLiteral("MoreOptMenu"));

    // Must match ToolTypes() index by index, because CreateCurrentTool uses one index for both. It
    // is not the order on the bar: GoldLine and PerLine stand at 4 and 5 here, ahead of ArcLine
    // and Rectangle.
    m_toolButtons = {SpeedButtonBeeLine,   SpeedButtonSegLine,   SpeedButtonParLine,      SpeedButtonSinLine,
                     SpeedButtonGoldLine,  SpeedButtonPerLine,   SpeedButtonArcLine,      SpeedButtonRectangle,
                     SpeedButtonGunsLine,  SpeedButtonFabCycleLine, SpeedButtonCycleLine, SpeedButtonSRLine,
                     SpeedButtonLRZone,    SpeedButtonLRChannel, SpeedButtonTextShape,    SpeedButtonUpArrow,
                     SpeedButtonDownArrow};
    // Left to right as on the bar. ArrangeButtons fills the More menu in this order, so its
    // entries follow the bar; the More button itself must stay out of the list.
    m_menuButtons = {SaveBtn,
                     PrintBtn,
                     SpeedButtonBeeLine,
                     SpeedButtonSegLine,
                     SpeedButtonParLine,
                     SpeedButtonSinLine,
                     SpeedButtonArcLine,
                     SpeedButtonRectangle,
                     SpeedButtonGoldLine,
                     SpeedButtonPerLine,
                     SpeedButtonGunsLine,
                     SpeedButtonFabCycleLine,
                     SpeedButtonCycleLine,
                     SpeedButtonSRLine,
                     SpeedButtonLRZone,
                     SpeedButtonLRChannel,
                     SpeedButtonTextShape,
                     SpeedButtonUpArrow,
                     SpeedButtonDownArrow,
                     SpeedButtonEraser,
                     SpeedButtonColor,
                     SpeedButtonLineWidth,
                     SpeedButtonClear};

    // Wraps a member function as a slot that lets no std::exception out, since Qt does not support
    // exceptions passing through its event loop.
    const auto guarded = [this](auto fn) {
        return [this, fn] {
            try {
                (this->*fn)();
            } catch (const std::exception&) {
                // A failing action leaves the palette as it was.
            }
        };
    };
    QObject::connect(SpeedButtonColor, &QToolButton::clicked, this, guarded(&TFormDrawTools::SpeedButtonColorClick));
    QObject::connect(SpeedButtonLineWidth, &QToolButton::clicked, this,
                     guarded(&TFormDrawTools::SpeedButtonLineWidthClick));
    QObject::connect(SaveBtn, &QToolButton::clicked, this, guarded(&TFormDrawTools::SaveBtnClick));
    QObject::connect(PrintBtn, &QToolButton::clicked, this, guarded(&TFormDrawTools::PrintBtnClick));
    QObject::connect(AutoMenuBtn, &QToolButton::clicked, this, guarded(&TFormDrawTools::MenuBtnClick));
    QObject::connect(SpeedButtonClear, &QToolButton::clicked, this, [this] {
        try {
            if (m_onClear) m_onClear();
        } catch (const std::exception&) {
        }
    });

    // The pictures are looked up by the English hint, so a changed hint also needs its name in
    // PaletteGlyph. LineWidth gets no icon because it shows its caption.
    for (QToolButton* b : {SaveBtn, PrintBtn, SpeedButtonEraser, SpeedButtonClear, AutoMenuBtn})
        b->setIcon(QIcon(QPixmap::fromImage(PaletteGlyph(EnglishHint(b), kGlyphSize))));
    for (QToolButton* b : m_toolButtons)
        if (b != SpeedButtonUpArrow && b != SpeedButtonDownArrow)
            b->setIcon(QIcon(QPixmap::fromImage(PaletteGlyph(EnglishHint(b), kGlyphSize))));
    PaintArrowGlyphs();
    ResetColor();

    // Docked: the palette fills its parent (the frame's tool panel) without a border.
    if (parent) {
        // A child widget is not told when its parent changes size; the filter lets eventFilter
        // follow the parent.
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    ArrangeButtons();
}

// Defined here, where TFormLineWidth and TFormTextInput are complete types; the header only
// declares them, and the unique_ptr members need the full types to delete them.
TFormDrawTools::~TFormDrawTools() = default;

// Makes one flat button, owned by this widget through its Qt parent, and adds it to m_allButtons
// so that Translate reaches it. NoFocus keeps a click from taking the keyboard focus away from
// where it was.
QToolButton* TFormDrawTools::makeButton(const char* name, const char* hint, int left, bool grouped)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty(kHintProperty, QString::fromLatin1(hint));
    b->setToolTip(QString::fromLatin1(hint));
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, 2, kButtonSize, kButtonSize);
    b->setIconSize(QSize(kGlyphSize, kGlyphSize));
    // The group hangs on toggled and not on clicked, so a setChecked(true) from code, as in
    // MIToolbarClick, lifts the other buttons too.
    if (grouped) {
        b->setCheckable(true);
        QObject::connect(b, &QToolButton::toggled, this, [this, b](bool down) { groupToggled(b, down); });
    }
    m_allButtons.push_back(b);
    return b;
}

// The tool buttons and the eraser form one group: at most one is down, all may be up.
void TFormDrawTools::groupToggled(QToolButton* button, bool down)
{
    // Lifting a button below raises toggled(false) and comes back here; this return ends that at
    // once.
    if (!down) return;
    for (QToolButton* other : m_toolButtons)
        if (other != button && other->isChecked()) other->setChecked(false);
    // The eraser is not in m_toolButtons, as it creates no shape, so it has to be lifted
    // separately.
    if (SpeedButtonEraser != button && SpeedButtonEraser->isChecked()) SpeedButtonEraser->setChecked(false);
}

// Entry i is the shape type made by m_toolButtons[i]; a new tool needs its place in both arrays
// and a higher kToolCount.
const std::array<int, TFormDrawTools::kToolCount>& TFormDrawTools::ToolTypes()
{
    static const std::array<int, kToolCount> types = {
        AST_BEELINE,   AST_SEGLINE,   AST_PARLINE,      AST_SINLINE,     AST_GOLDLINE, AST_PERLINE,
        AST_ARCLINE,   AST_RECTANGLE, AST_GUNSLINE,     AST_FABCYCLELINE, AST_CYCLELINE, AST_SRLINE,
        AST_LRZONE,    AST_LRCHANNEL, AST_TEXT,         AST_UPARROW,     AST_DOWNARROW};
    return types;
}

// Gives an empty string for a null button and for one without the property.
std::string TFormDrawTools::EnglishHint(const QToolButton* button)
{
    return button ? button->property(kHintProperty).toString().toStdString() : std::string();
}

// Sees the parent's events before the parent does. The resize is only watched: the base class's
// answer is returned, so the parent still handles its own event.
bool TFormDrawTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// A form that was handed in wins; otherwise one is made at the first call and kept. The own form
// has this widget as Qt parent as well as a unique_ptr. That does not delete it twice, because
// members are destroyed before the QWidget base deletes its remaining children.
TFormLineWidth* TFormDrawTools::LineWidthForm()
{
    if (m_lineWidthForm) return m_lineWidthForm;
    if (!m_ownLineWidth) m_ownLineWidth = std::make_unique<TFormLineWidth>(this);
    return m_ownLineWidth.get();
}

// Works like LineWidthForm. Since the dialog is kept between uses, the font picked for one text is
// offered again for the next.
TFormTextInput* TFormDrawTools::TextInputForm()
{
    if (m_textInputForm) return m_textInputForm;
    if (!m_ownTextInput) m_ownTextInput = std::make_unique<TFormTextInput>(this);
    return m_ownTextInput.get();
}

int TFormDrawTools::GetCursorState() const
{
    for (const QToolButton* b : m_toolButtons)
        if (b->isChecked()) return kCursorCross;
    return SpeedButtonEraser->isChecked() ? kCursorEraser : kCursorDefault;
}

QCursor TFormDrawTools::EraserCursor()
{
    // The hot spot comes out in whole numbers as x = 32 / 5 = 6 and y = 32 * 3 / 4 = 24 from the
    // top left corner.
    constexpr int kSize = 32;
    // The picture leans up to the right; its white left end touches the plot.
    return QCursor(QPixmap::fromImage(PaletteGlyph("Eraser", kSize)), kSize / 5, kSize * 3 / 4);
}

// Looks for the pressed button and builds its shape; the caller owns the result. The button stays
// down afterwards, also when the text dialog is cancelled, so releasing it is left to ReleaseAll
// or another click.
std::unique_ptr<PAidShape> TFormDrawTools::CreateCurrentTool()
{
    std::unique_ptr<PAidShape> tool;
    for (int i = 0; i < kToolCount && !tool; ++i) {
        if (!m_toolButtons[std::size_t(i)]->isChecked()) continue;
        const int type = ToolTypes()[std::size_t(i)];
        if (type == AST_TEXT) {
            TFormTextInput* input = TextInputForm();
            // Has to come before exec: when shown, the dialog copies its m_color into the text's
            // starting colour.
            input->SetColor(m_color);
            if (input->exec() != QDialog::Accepted) return nullptr;
            const std::string text = input->Text();
            if (text.empty()) return nullptr;
            tool = CreateAidShapeText(text, input->GdiFont(), input->FontColor());
        } else {
            tool = CreateAidShape(type);
        }
        // A shape that could not be made ends the search here instead of trying the buttons that
        // follow.
        if (!tool) return nullptr;
    }
    if (!tool) return nullptr;
    tool->SetColor(m_color);
    tool->SetLineWidth(LineWidth());
    return tool;
}

// Each button is lifted by its own call; groupToggled ignores the resulting toggled(false)
// signals.
void TFormDrawTools::ReleaseAll()
{
    for (QToolButton* b : m_toolButtons) b->setChecked(false);
    SpeedButtonEraser->setChecked(false);
}

// The theme colour is copied at the call, so a later change of theme does not reach the palette
// until this runs again.
void TFormDrawTools::ResetColor() { SetColor(PUtilData::Instance()->GetColor(CLR_KLINE_TAG)); }

// The mask keeps the three colour bytes and drops the top one: 0x020000FF becomes 0x0000FF, plain
// red. The button is repainted here so that it keeps showing m_color.
void TFormDrawTools::SetColor(COLORREF color)
{
    m_color = color & 0xFFFFFF;
    PaintColorGlyph();
}

// Cancel returns before SetColor. Only shapes created afterwards get the new colour.
void TFormDrawTools::ChooseColor()
{
    QColorDialog dialog(toQColor(m_color), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QString::fromStdString(PChartStringResource::Instance()->Tr("Color")));
    if (dialog.exec() != QDialog::Accepted) return;
    SetColor(toColorRef(dialog.selectedColor()));
}

void TFormDrawTools::PaintColorGlyph()
{
    QImage glyph(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.setBrush(toQColor(m_color));
    // With a 1 px pen, drawRect covers one pixel more than the size it is given: 18 reaches from 0
    // to 18, all 19 pixels. A size of 19 would push the right and bottom border out of the
    // picture.
    p.drawRect(0, 0, kGlyphSize - 1, kGlyphSize - 1); // the colour inside a 1-px border
    p.end();
    SpeedButtonColor->setIcon(QIcon(QPixmap::fromImage(glyph)));
}

// Draws the icons with the arrow shapes' own Draw, so each button shows what its tool places on
// the chart.
void TFormDrawTools::PaintArrowGlyphs()
{
    const int w = kGlyphSize, h = kGlyphSize;
    for (QToolButton* button : {SpeedButtonUpArrow, SpeedButtonDownArrow}) {
        QImage glyph(w, h, QImage::Format_RGB32);
        glyph.fill(palette().color(QPalette::Button));
        {
            // The inner block ends the drawing context before the image is read below.
            platform::gdi::QtDC dc(glyph);
            std::unique_ptr<PAidShape> arrow =
                CreateAidShape(button == SpeedButtonUpArrow ? AST_UPARROW : AST_DOWNARROW);
            // Both rectangles are given the same numbers, 1 and 18, and the anchor is the middle
            // pixel, (19 - 1) / 2 = 9 each way.
            arrow->SetDataRect(PTDataRect{1, 1.0f, w - 1, float(h - 1)});
            arrow->SetScreenRect(TRect{1, 1, w - 1, h - 1});
            arrow->AddPoint(TPoint{(w - 1) / 2, (h - 1) / 2});
            arrow->Draw(dc);
        }
        // The face colour around the arrow shows as the button's own.
        QImage icon = glyph.convertToFormat(QImage::Format_ARGB32);
        // Pixel (0, 0) lies outside the arrow's rectangle, which begins at 1, so it serves as the
        // sample of the face colour. Only exact matches become transparent below.
        const QRgb face = glyph.pixel(0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (icon.pixel(x, y) == face) icon.setPixel(x, y, qRgba(0, 0, 0, 0));
        button->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
}

// Does not limit the value itself; the range of 1 to 5 is checked by the line width dialog before
// a text gets into the caption.
int TFormDrawTools::LineWidth() const
{
    const auto v = platform::parseInt(SpeedButtonLineWidth->text().toStdString());
    return v ? int(*v) : 1;
}

// The dialog starts from the current caption, and its text comes back only after OK, which has
// checked it by then.
void TFormDrawTools::SpeedButtonLineWidthClick()
{
    TFormLineWidth* form = LineWidthForm();
    form->EditLineWidth->setText(SpeedButtonLineWidth->text());
    if (form->exec() == QDialog::Accepted) SpeedButtonLineWidth->setText(form->EditLineWidth->text());
}

// Month, day, hour and minute are padded to two digits: 2000, 3, 7, 9, 5 gives "200003070905".
// Without seconds, two pictures in the same minute are offered the same name.
std::string TFormDrawTools::PictureFileName(int year, int month, int day, int hour, int minute)
{
    char name[64];
    std::snprintf(name, sizeof name, "%d%02d%02d%02d%02d", year, month, day, hour, minute);
    return name;
}

TFormDrawTools::PictureFile TFormDrawTools::PictureTarget(const std::string& chosenName, int filterIndex)
{
    // The format's extension is added unless the chosen name already ends with it (in any
    // case), so "a.jpg" is not saved as "a.jpg.jpg".
    const std::string format = filterIndex == 1 ? "jpg" : "bmp";
    // The comparison runs backwards from the end of the name. "A.JPG" with index 1 stays as it is,
    // while "a.jpg" with index 2 becomes "a.jpg.bmp". The strict size test means that a bare
    // ".jpg" does not count as having an extension.
    const std::string extension = "." + format;
    const bool hasIt = chosenName.size() > extension.size() &&
                       std::equal(extension.rbegin(), extension.rend(), chosenName.rbegin(), [](char a, char b) {
                           // Only the name's character is lowered, as the extension is lower case
                           // already. The cast is needed because tolower is undefined for negative
                           // values, which bytes of non-ASCII letters can be.
                           return a == std::tolower(static_cast<unsigned char>(b));
                       });
    return {hasIt ? chosenName : chosenName + extension, format};
}

// The order of the pairs is fixed: the first is index 1 and the second index 2, which is how
// PictureTarget chooses between JPEG and bitmap.
const char* TFormDrawTools::SaveFilter()
{
    return "JPEG (*.JPG;*.JPEG;*.JPE;*.JEIF)|*.jpg|24-bit bitmap(*.bmp;*.dib)|*.bmp";
}

QStringList TFormDrawTools::SaveNameFilters()
{
    // "name|pattern|name|pattern" as the file dialog lists it: the name, the pattern in
    // brackets (shown without the pattern).
    const QStringList parts = QString::fromLatin1(SaveFilter()).split(QLatin1Char('|'));
    // Each pair becomes one entry, the second being "24-bit bitmap(*.bmp;*.dib) (*.bmp)". A last
    // name without a pattern would be left out.
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + ')';
    return filters;
}

void TFormDrawTools::SaveBtnClick()
{
    // The clock is read once, so date and time belong to the same moment even around midnight.
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QString::fromStdString(PChartStringResource::Instance()->Tr("Save")));
    const QStringList filters = SaveNameFilters();
    dialog.setNameFilters(filters);
    dialog.selectFile(QString::fromStdString(PictureFileName(d.year(), d.month(), d.day(), t.hour(), t.minute())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The dialog may name the chosen filter with or without its pattern.
    const QString chosen = dialog.selectedNameFilter();
    // Counts from 1 and stays at JPEG when nothing matches. For example, "24-bit
    // bitmap(*.bmp;*.dib)" followed by " (" begins the second filter, so the index becomes 2.
    int index = 1;
    for (int i = 0; i < filters.size(); ++i)
        if (chosen == filters[i] || filters[i].startsWith(chosen + QStringLiteral(" ("))) index = i + 1;
    // The name is passed on as chosen; the extension is settled by PictureTarget.
    if (m_onSave) m_onSave(dialog.selectedFiles().front().toStdString(), index);
}

void TFormDrawTools::PrintBtnClick()
{
    if (m_onPrint) m_onPrint();
}

// popup returns at once, and the picked entry arrives later through its triggered signal. The
// entries are those of the last ArrangeButtons.
void TFormDrawTools::MenuBtnClick() { MoreOptMenu->popup(QCursor::pos()); }

// Undoes accelerator marks so that the caption equals a tool tip again: "Save(&S)" and "&Save"
// both give "Save".
std::string TFormDrawTools::MenuItemKey(const std::string& caption)
{
    const std::size_t mark = caption.find("(&");
    if (mark != std::string::npos) return caption.substr(0, mark);
    std::string key;
    for (char ch : caption)
        if (ch != '&') key += ch;
    return key;
}

// Finds the button by its current tool tip, the same text ArrangeButtons used for the entry. The
// first match is used, and without a match nothing happens.
void TFormDrawTools::MIToolbarClick(QAction* item)
{
    if (!item) return;
    const QString key = QString::fromStdString(MenuItemKey(item->text().toStdString()));
    for (QToolButton* b : m_menuButtons) {
        if (b->toolTip() != key) continue;
        if (b->isCheckable()) {
            // A tool or the eraser: its state is what the chart reads.
            if (b->isChecked()) ReleaseAll();
            else b->setChecked(true);
        } else {
            // click() also works on a hidden button, so the entry runs the same handler as the
            // button on the bar.
            b->click();
        }
        return;
    }
}

// Buttons keep their places and are only shown or hidden. Clear ends at 572 + 25 = 597, so
// everything fits from a width of 622 on. At a width of 300 More stands at 275: PerLine ends at
// 259 and stays, while GunsLine would end at 285 and moves into the menu with all that follow.
void TFormDrawTools::ArrangeButtons()
{
    const int moreLeft = width() - AutoMenuBtn->width();
    AutoMenuBtn->move(moreLeft, AutoMenuBtn->y());
    const bool tooNarrow = moreLeft < SpeedButtonClear->x() + SpeedButtonClear->width();
    AutoMenuBtn->setVisible(tooNarrow);
    if (!tooNarrow) {
        for (QToolButton* b : m_menuButtons) b->setVisible(true);
        // The menu keeps its old entries here; they are rebuilt as soon as More is needed again.
        return;
    }
    MoreOptMenu->clear();
    for (QToolButton* b : m_menuButtons) {
        if (moreLeft < b->x() + b->width()) {
            b->setVisible(false);
            QAction* item = MoreOptMenu->addAction(b->toolTip());
            // The action is both sender and captured pointer: when clear() deletes it, the
            // connection goes too, so the slot cannot run with a dead item.
            QObject::connect(item, &QAction::triggered, this, [this, item] {
                try {
                    MIToolbarClick(item);
                } catch (const std::exception&) {
                }
            });
        } else {
            b->setVisible(true);
        }
    }
}

void TFormDrawTools::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ArrangeButtons();
}

// A close request comes through here but a plain hide() does not, so m_onClose is not told of the
// latter.
void TFormDrawTools::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (m_onClose) m_onClose();
}

void TFormDrawTools::LanguageMessage(int message)
{
    if (message == WM_LANGUAGE_CHANGED) Translate();
}

// Translates from the English key and not from the present tool tip, so the language can be
// switched any number of times.
void TFormDrawTools::Translate()
{
    const PChartStringResource* lang = PChartStringResource::Instance();
    for (QToolButton* b : m_allButtons) b->setToolTip(QString::fromStdString(lang->Tr(EnglishHint(b))));
    ArrangeButtons(); // the More menu lists the hints
}
