/*
 * Lets the user choose, create, recolour and delete colour themes, showing every change at once in
 * a painted preview. A colour lives in three places: the list item, the selected theme and the
 * live table that the preview reads. Picking a colour updates all three, and changing the theme
 * first copies the list back into the old theme, then fills list and live table from the new one.
 * Because of that copy, code that rearranges the themes deselects before it calls ComboBox2Change.
 * The m_updating flag mutes the widget signals while the code itself changes the widgets, and
 * combo box positions must stay equal to theme positions.
 */
#include "TFormConfiguration.h"

#include "PModulePath.h"
#include "PUtilData.h"
#include "platform/base/IniFile.h"
#include "platform/gdi/QtColor.h"
#include "platform/gdi/QtDC.h"


#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

using platform::gdi::COLORREF;
using platform::gdi::toColorRef;
using platform::gdi::toQColor;

namespace {
constexpr int kClientWidth = 465;
constexpr int kClientHeight = 521;
// Each list item carries its own colour under this role, and the swatch icon is only a picture of
// it.
constexpr int kColorRole = Qt::UserRole + 1;


// The built-in names of the colour list, kept when no language file is read.
QStringList builtInNames()
{
    static const char* const names[] = {
        "BACKGROUND", "KLINE_UP_FRAME", "KLINE_UP_FILL", "KLINE_DOWN_FRAME", "KLINE_DOWN_FILL", "KLINE_TAG",
        "COLORSTICK_UP", "COLORSTICK_DOWN", "DRAWAREA_FRAME", "DRAWAREA_SELECTED", "DRAWAREA_COORD",
        "DRAWAREA_COORD_TEXT", "REFERENCELINE", "TIMELINE", "TICKLINE", "VOLLINE", "UPARROW", "DOWNARROW",
        "TEXT_UP", "TEXT_DOWN", "TEXT_BASE", "TEXT_VOL", "HISTORY_BACKGROUND", "TEXT_CURPOINT_BACKGROUND",
        "TEXT_CURPOINT", "BUY_BACKGROUND", "BUY_TEXT", "SELL_BACKGROUND", "SELL_TEXT", "NORMAL_BACKGROUND",
        "NORMAL_TEXT"};
    QStringList out;
    int n = 0;
    // The number is padded to two digits, as in "05 KLINE_TAG".
    for (const char* name : names) out << QStringLiteral("%1 %2").arg(n++, 2, 10, QLatin1Char('0')).arg(QLatin1String(name));
    for (int k = 0; k < 8; ++k) out << QStringLiteral("%1  SIMPLELINE_%2").arg(k).arg(k + 1);
    return out;
}

QIcon swatch(COLORREF c)
{
    QPixmap pm(24, 12);
    pm.fill(toQColor(c));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 23 by 11 just
    // fits the 24 by 12 pixmap.
    p.drawRect(0, 0, 23, 11);
    return QIcon(pm);
}

} // namespace

// Returns a reference to one function shared by every dialog, so a caller can put another picker
// in its place.
TFormConfiguration::ColorPicker& TFormConfiguration::Picker()
{
    static ColorPicker picker = [](QWidget* parent, COLORREF start) -> std::optional<COLORREF> {
        const QColor c = QColorDialog::getColor(toQColor(start), parent);
        // QColorDialog returns an invalid colour when the user cancels; the empty result tells
        // Panel1Click to change nothing.
        if (!c.isValid()) return std::nullopt;
        return toColorRef(c);
    };
    return picker;
}

TFormConfiguration::TFormConfiguration(QWidget* owner, int languageType)
    : QDialog(owner), m_languageType(languageType)
{
    setWindowTitle(QStringLiteral("Configuration"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(kClientWidth, kClientHeight);

    m_label2 = new QLabel(QStringLiteral("Themes:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setGeometry(40, 29, 56, 16);
    m_comboBox2 = new QComboBox(this);
    m_comboBox2->setObjectName(QStringLiteral("ComboBox2"));
    m_comboBox2->setEditable(true);
    // Otherwise Enter in the edit would add an item that has no theme behind it, and the positions
    // of box and list would drift apart.
    m_comboBox2->setInsertPolicy(QComboBox::NoInsert);
    m_comboBox2->setGeometry(98, 26, 149, 21);
    m_button1 = new QPushButton(QStringLiteral("New"), this);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(261, 24, 75, 25);
    m_button2 = new QPushButton(QStringLiteral("Delete"), this);
    m_button2->setObjectName(QStringLiteral("Button2"));
    m_button2->setGeometry(349, 24, 75, 25);
    m_changeColor = new QLabel(QStringLiteral("Please click on the color block to change color:"), this);
    m_changeColor->setObjectName(QStringLiteral("ChangeColor"));
    m_changeColor->setGeometry(40, 278, 384, 16);
    m_panel1 = new QFrame(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panel1->setLineWidth(2);
    m_panel1->setAutoFillBackground(true);
    m_panel1->setCursor(Qt::PointingHandCursor);
    m_panel1->setGeometry(40, 297, 384, 17);
    // A QFrame has no clicked signal, so the presses are caught in eventFilter.
    m_panel1->installEventFilter(this);
    m_comboBox1 = new QListWidget(this);
    m_comboBox1->setObjectName(QStringLiteral("ComboBox1"));
    m_comboBox1->setGeometry(40, 320, 384, 148);
    m_comboBox1->setIconSize(QSize(24, 12));
    m_buttonOk = new QPushButton(QStringLiteral("OK"), this);
    m_buttonOk->setObjectName(QStringLiteral("ButtonOk"));
    m_buttonOk->setGeometry(261, 476, 75, 27);
    m_buttonOk->setDefault(true);
    m_buttonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_buttonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    m_buttonCancel->setGeometry(349, 476, 75, 27);
    // Push buttons in a dialog are auto-default; turned off here, they do not take the Enter key
    // from OK when they have the focus.
    for (QPushButton* b : {m_button1, m_button2, m_buttonCancel}) b->setAutoDefault(false);

    m_comboBox1->addItems(builtInNames());

    QObject::connect(m_comboBox2, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_updating) ComboBox2Change();
    });
    // Choosing an item can raise both the index and the text signal. ComboBox2Change may run twice
    // then, which leads to the same state.
    QObject::connect(m_comboBox2, &QComboBox::editTextChanged, this, [this] {
        if (!m_updating) ComboBox2Change();
    });
    QObject::connect(m_comboBox1, &QListWidget::currentRowChanged, this, [this] {
        if (!m_updating) ComboBox1Change();
    });
    QObject::connect(m_button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    QObject::connect(m_button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    QObject::connect(m_buttonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    QObject::connect(m_buttonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // As large as the whole client area, not just the preview, because the preview draws and picks
    // in client coordinates.
    m_bitmap = QImage(kClientWidth, kClientHeight, QImage::Format_RGB32);
    m_bitmap.fill(palette().color(QPalette::Window));
    // No theme is loaded yet, so there are no colours or row to carry over. The built-in names
    // added above remain if no language file is found.
    LoadItemNames(languageType, false);
}

TFormConfiguration::~TFormConfiguration() = default;

std::string TFormConfiguration::IniPath() const
{
    return m_iniPath.empty() ? PModulePath::Folder() + "Chart.ini" : m_iniPath;
}

// A row that does not exist gives 0, the same value as black.
COLORREF TFormConfiguration::ItemColor(int n) const
{
    const QListWidgetItem* item = m_comboBox1->item(n);
    return item ? static_cast<COLORREF>(item->data(kColorRole).toUInt()) : 0;
}

void TFormConfiguration::setItemColor(int n, COLORREF color)
{
    if (QListWidgetItem* item = m_comboBox1->item(n)) {
        item->setData(kColorRole, static_cast<uint>(color));
        item->setIcon(swatch(color));
    }
}

// Swaps the captions for those of a language file. An unknown language type or an absent file
// leaves the list as it is, although the type is already remembered.
void TFormConfiguration::LoadItemNames(int languageType, bool keepSelection)
{
    m_languageType = languageType;
    const char* file = languageType == 0 ? "lang_en.ini" : languageType == 134 ? "lang_chs.ini"
                                                       : languageType == 135   ? "lang_hk.ini"
                                                                               : nullptr;
    if (!file) return;
    const std::string path = PModulePath::Folder() + file;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return; // names stay as they are
    m_comboBox1->setEnabled(false);
    // Saved instead of simply cleared at the end, so that a call made while signals are muted does
    // not unmute them for its caller.
    const bool wasUpdating = m_updating;
    m_updating = true;
    // Read before clear(), which drops the current row along with the items and their colours.
    const int row = m_comboBox1->currentRow();
    platform::IniFile ini(path);
    // The upper limit keeps the row numbers valid as indexes into the colours of a theme, which
    // are read below without a check.
    const int count = std::clamp(ini.readInt("themes", "count", 0), 0, kThemeSlotCount);
    m_comboBox1->clear();
    for (int i = 0; i < count; ++i)
        m_comboBox1->addItem(QString::fromStdString(ini.readString("themes", "item" + std::to_string(i))));
    if (keepSelection && m_themes.Current()) {
        for (int n = 0; n < m_comboBox1->count(); ++n) setItemColor(n, m_themes.Current()->colors[static_cast<size_t>(n)]);
        if (row >= 0 && row < m_comboBox1->count()) m_comboBox1->setCurrentRow(row);
    }
    m_updating = wasUpdating;
    m_comboBox1->setEnabled(true);
}

// Themes are read at each show event and not in the constructor, so a dialog shown again starts
// from the stored themes.
void TFormConfiguration::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFormConfiguration::FormShow()
{
    m_updating = true;
    m_comboBox2->clear();
    const std::string defaultName = PChartStringResource::Instance()->Tr("default");
    m_themes.Load(IniPath(), defaultName);
    const int selected = m_themes.Selected();
    // With a theme still selected, the ComboBox2Change call below would first write the colours
    // left in the list over the theme just loaded.
    m_themes.Select(-1);
    for (const PTheme& t : m_themes.Themes()) m_comboBox2->addItem(QString::fromStdString(t.name));
    m_comboBox2->setCurrentIndex(selected);
    m_updating = false;
    // The signals were muted while the box was filled, so the handler is called by hand to bring
    // the list, live table and preview into line.
    ComboBox2Change();
}

void TFormConfiguration::storeItemColors()
{
    PTheme* t = m_themes.Current();
    if (!t) return;
    // Slots beyond the last row keep the colours the theme already has.
    const int n = std::min(m_comboBox1->count(), kThemeSlotCount);
    for (int i = 0; i < n; ++i) t->colors[static_cast<size_t>(i)] = ItemColor(i);
}

void TFormConfiguration::ComboBox2Change()
{
    // Has to come before any Select, while the selection still names the theme these colours
    // belong to.
    storeItemColors();
    // The typed text names a theme only when it is exactly that item's text.
    int position = m_comboBox2->currentIndex();
    if (position >= 0 && m_comboBox2->currentText() != m_comboBox2->itemText(position)) position = -1;
    // Text that matches no theme deselects and locks everything that needs one; only New may be
    // enabled, when the name is free. The live colours stay as they are.
    if (position < 0 || position >= m_themes.Count()) {
        m_themes.Select(-1);
        m_button1->setEnabled(m_themes.CanCreate(m_comboBox2->currentText().toStdString()));
        m_button2->setEnabled(false);
        m_comboBox1->setEnabled(false);
        m_panel1->setEnabled(false);
        m_buttonOk->setEnabled(false);
        return;
    }
    m_themes.Select(position);
    const PTheme& t = *m_themes.Current();
    m_updating = true;
    for (int n = 0; n < m_comboBox1->count() && n < kThemeSlotCount; ++n) {
        setItemColor(n, t.colors[static_cast<size_t>(n)]);
        // The preview reads the live table and not the theme, so the colours must be there before
        // RenderPreview.
        PThemeList::SetLiveColor(n, t.colors[static_cast<size_t>(n)]);
    }
    m_updating = false;
    m_button1->setEnabled(false);
    // The last theme cannot be deleted, which matches the refusal in RemoveSelected.
    m_button2->setEnabled(m_themes.Count() > 1);
    // Must precede ComboBox1Change, which enables the colour panel only if the list itself is
    // enabled.
    m_comboBox1->setEnabled(true);
    ComboBox1Change();
    m_buttonOk->setEnabled(true);
    RenderPreview();
}

void TFormConfiguration::updatePanel()
{
    const int row = m_comboBox1->currentRow();
    QPalette pal = m_panel1->palette();
    // Without a current row the panel takes the window colour and looks empty.
    pal.setColor(QPalette::Window, row >= 0 ? toQColor(ItemColor(row)) : palette().color(QPalette::Window));
    m_panel1->setPalette(pal);
}

void TFormConfiguration::ComboBox1Change()
{
    const int row = m_comboBox1->currentRow();
    m_panel1->setEnabled(row >= 0 && m_comboBox1->isEnabled());
    updatePanel();
}

void TFormConfiguration::Panel1Click()
{
    const int row = m_comboBox1->currentRow();
    // The filter sees a press before the frame does, so the enabled state has to be checked here.
    if (row < 0 || !m_panel1->isEnabled()) return;
    const auto chosen = Picker() ? Picker()(this, ItemColor(row)) : std::nullopt;
    if (!chosen) return;
    // List item, theme and live table are changed together: the item is what storeItemColors
    // copies back, the theme is what gets saved, and the live table is what the preview draws.
    setItemColor(row, *chosen);
    m_themes.SetColor(row, *chosen);
    updatePanel();
    PThemeList::SetLiveColor(row, *chosen);
    RenderPreview();
}

void TFormConfiguration::Button1Click()
{
    // The live colours fill the slots for which the list has no row; the rows on view then replace
    // the rest.
    PThemeColors colors = PThemeList::LiveColors();
    for (int n = 0; n < std::min(m_comboBox1->count(), kThemeSlotCount); ++n) colors[static_cast<size_t>(n)] = ItemColor(n);
    const std::string name = m_comboBox2->currentText().toStdString();
    if (!m_themes.Create(name, colors)) return;
    m_updating = true;
    // Create appends at the end and so does addItem, which keeps the positions equal. The stored
    // name is used and not the typed one, since Create trims it and ComboBox2Change wants an exact
    // match between edit and item.
    m_comboBox2->addItem(QString::fromStdString(m_themes.Current()->name));
    m_comboBox2->setCurrentIndex(m_themes.Selected());
    m_themes.Select(-1); // the new theme takes the colours on view as it stands
    m_updating = false;
    ComboBox2Change();
}

void TFormConfiguration::Button2Click()
{
    if (m_themes.Count() <= 1 || m_themes.Selected() < 0) return;
    // Kept before the removal, because RemoveSelected moves the selection to the neighbour while
    // the box still has to drop the old position.
    const int at = m_themes.Selected();
    m_themes.RemoveSelected();
    const int next = m_themes.Selected();
    // Otherwise ComboBox2Change would store the colours of the deleted theme, still in the list,
    // into the neighbour that takes its place.
    m_themes.Select(-1);
    m_updating = true;
    m_comboBox2->removeItem(at);
    m_comboBox2->setCurrentIndex(next);
    // Makes the edit text equal to the item, as ComboBox2Change would otherwise treat it as a new
    // name and select nothing.
    m_comboBox2->setEditText(m_comboBox2->itemText(next));
    m_updating = false;
    ComboBox2Change();
}

void TFormConfiguration::ButtonOkClick()
{
    if (m_themes.Selected() < 0) return;
    // Brings the selected theme up to date with the list before the file is written.
    storeItemColors();
    if (!m_themes.Save(IniPath())) return; // the error went to stderr; the dialog stays open
    accept();
}

void TFormConfiguration::RenderPreview()
{
    if (m_bitmap.size() != QSize(kClientWidth, kClientHeight))
        m_bitmap = QImage(kClientWidth, kClientHeight, QImage::Format_RGB32);
    // An exception from the drawing is reported and goes no further; the dialog then shows
    // whatever the bitmap holds.
    try {
        platform::gdi::QtDC dc(m_bitmap);
        platform::gdi::Font font;
        font.faceName = "Tahoma";
        font.size = 8;
        dc.SelectObject(font);
        m_preview.Render(dc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "colour preview: %s\n", e.what());
    }
    // The same area as PThemePreview::kRect: 425 - 40 = 385 wide and 270 - 70 = 200 high.
    update(QRect(40, 70, 385, 200));
}

void TFormConfiguration::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    // Copies the finished bitmap without drawing the chart again, so a changed colour needs
    // RenderPreview before it can appear.
    p.drawImage(QPoint(40, 70), m_bitmap, QRect(40, 70, 385, 200));
}

void TFormConfiguration::PreviewMouseDown(const QPoint& point)
{
    if (!m_comboBox1->isEnabled()) return;
    const int slot = m_preview.PickSlot(platform::gdi::TPoint{point.x(), point.y()});
    // Skips points outside the preview and slots for which a shorter list has no row.
    if (slot < 0 || slot >= m_comboBox1->count()) return;
    if (slot != m_comboBox1->currentRow()) {
        m_comboBox1->setCurrentRow(slot);
        // The row signal normally gets here already; the direct call also covers a muted signal,
        // and repeating it gives the same panel.
        ComboBox1Change();
    }
}

void TFormConfiguration::mousePressEvent(QMouseEvent* e)
{
    QDialog::mousePressEvent(e);
    PreviewMouseDown(e->position().toPoint());
}

bool TFormConfiguration::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_panel1 && e->type() == QEvent::MouseButtonPress) {
        Panel1Click();
        // The press ends here and does not travel on from the frame to the dialog's own
        // mousePressEvent.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
