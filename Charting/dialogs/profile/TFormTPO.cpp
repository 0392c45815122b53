/*
 * Runs the market-profile dialog, from laying out its controls to putting the finished picture in
 * the scroll box. Showing the window resets the fields and goes straight into Button1Click, which
 * passes the raw field text and a bar reader to ComputeMarketProfile, writes the corrected texts
 * back and hands the result to m_painter. The series has to be set before the window is shown,
 * because the first drawing happens inside the show event and hiding drops the series again. The
 * fields hold the settings between repaints; m_picture and m_profile change together, and only
 * after a computation that succeeded.
 */
#include "TFormTPO.h"

#include <PModulePath.h>
#include <wkl/common/PSingletonHolder.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

// The font of the price labels and letters: small enough that every letter fits its
// 10-pixel column.
QFont profileFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    return f;
}

// Returns the pointer with its own type, so a control can be created, named and assigned to its
// member in one expression.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TFormTPO::TFormTPO(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Market Profile"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Takes the question-mark button off the title bar, which Qt may otherwise give a dialog on
    // Windows.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    // The form itself is black; the drawing surface is white.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    ScrollBox1 = named(new QScrollArea(this), "ScrollBox1");
    // The label keeps the size Button1Click gives it, so scroll bars appear once the picture
    // outgrows the viewport.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette white = ScrollBox1->palette();
    white.setColor(QPalette::Window, Qt::white);
    ScrollBox1->setPalette(white);
    ScrollBox1->viewport()->setPalette(white);
    ScrollBox1->viewport()->setAutoFillBackground(true);
    // Created without a parent, since setWidget below makes the scroll area its owner.
    Image1 = named(new QLabel, "Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setAutoFillBackground(true);
    Image1->setPalette(white);
    ScrollBox1->setWidget(Image1);

    Panel1 = named(new QFrame(this), "Panel1");
    // The settings panel in the ordinary dialog colours, not the form's black.
    QPalette face = QApplication::palette();
    // Setting a role marks it as explicitly chosen, and Qt fills unmarked roles from the parent
    // widget. Without this loop the panel could take over the form's black background.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Text, QPalette::Base,
                                     QPalette::Button, QPalette::ButtonText})
        face.setColor(role, QApplication::palette().color(role));
    Panel1->setPalette(face);
    Panel1->setAutoFillBackground(true);
    Panel1->setFixedWidth(150);

    RadioButton1 = named(new QRadioButton(QStringLiteral("close"), Panel1), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("high--low"), Panel1), "RadioButton2");
    Label1 = named(new QLabel(QStringLiteral("letters:"), Panel1), "Label1");
    Edit1 = named(new QLineEdit(Panel1), "Edit1");
    // The arrow ranges, 1 to 26 here and 1 to 60 for UpDown2, match the limits
    // ComputeMarketProfile puts on typed text, so change them together. 26 is also the size of the
    // painter's letter arrays.
    UpDown1 = named(new PUpDown(Edit1, 1, 26, Panel1), "UpDown1");
    Label2 = named(new QLabel(QStringLiteral("tick size:"), Panel1), "Label2");
    Edit2 = named(new QLineEdit(Panel1), "Edit2");
    Label3 = named(new QLabel(QStringLiteral("K lines:"), Panel1), "Label3");
    Edit3 = named(new QLineEdit(Panel1), "Edit3");
    UpDown2 = named(new PUpDown(Edit3, 1, 60, Panel1), "UpDown2");
    Button1 = named(new QPushButton(QStringLiteral("Repaint"), Panel1), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Close"), Panel1), "Button2");
    for (QLineEdit* e : {Edit1, Edit2, Edit3}) e->setFixedWidth(60);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Edit1, 1, 0);
    grid->addWidget(UpDown1, 1, 1, Qt::AlignLeft);
    grid->addWidget(Label2, 2, 0, 1, 2);
    grid->addWidget(Edit2, 3, 0);
    grid->addWidget(Label3, 4, 0, 1, 2);
    grid->addWidget(Edit3, 5, 0);
    grid->addWidget(UpDown2, 5, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    panelLayout->setSpacing(6);
    panelLayout->addWidget(RadioButton1);
    panelLayout->addWidget(RadioButton2);
    panelLayout->addSpacing(8);
    panelLayout->addLayout(grid);
    panelLayout->addStretch(1);
    panelLayout->addWidget(Button1);
    panelLayout->addWidget(Button2);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(Panel1);
    resize(560, 420);

    RadioButton1->setChecked(true);
    // Connected to clicked, which setChecked does not emit: code that checks a button must call
    // ShowKLines itself, as FormShow does.
    QObject::connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    QObject::connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    QObject::connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Rejecting hides the dialog, and hideEvent then lets go of the series.
    QObject::connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
    // Enter in one of the fields therefore repaints.
    Button1->setDefault(true);
    m_painter = std::make_unique<PMarketProfileImage>(profileFont());
}

TFormTPO::~TFormTPO() = default;

// Whole rows only, as the division drops a partly visible one: a viewport of 400 pixels with
// 13-pixel lines gives 30.
int TFormTPO::VisibleRows() const
{
    return ScrollBox1->viewport()->height() / m_painter->LineHeight();
}

void TFormTPO::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

// The picture and the profile outlive the hiding, so Picture() and Profile() still answer.
// Button1Click does nothing from here on until SetData supplies a series again.
void TFormTPO::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    m_data = nullptr;
}

// The fields must be filled before the closing Button1Click, which reads them. A tick of 0 asks
// for an automatic one, and the computed value then replaces the 0 in Edit2. A later repaint takes
// that value as a typed tick, so 0 has to be entered again to have it worked out anew.
void TFormTPO::FormShow()
{
    RadioButton1->setChecked(true);
    RadioButton1->setFocus();
    ShowKLines(true);
    Edit1->setText(QStringLiteral("12"));
    Edit2->setText(QStringLiteral("0"));
    Edit3->setText(QStringLiteral("5"));
    Button1Click();
}

void TFormTPO::RadioButton1Click() { ShowKLines(true); }

void TFormTPO::RadioButton2Click() { ShowKLines(false); }

// Hides the bars-per-letter controls for high-low mode, where that field is not read. Its text
// stays and counts again on return to close mode.
void TFormTPO::ShowKLines(bool visible)
{
    Label3->setVisible(visible);
    Edit3->setVisible(visible);
    UpDown2->setVisible(visible);
}

// The early returns leave m_picture, m_profile and the label untouched, so the window goes on
// showing the last good drawing.
void TFormTPO::Button1Click()
{
    try {
        if (m_data == nullptr) return;
        PIdxData* data = m_data.Get();
        const int count = data->GetBarCount();
        if (count <= 0) return;
        PMarketProfileInput in;
        in.closeMode = RadioButton1->isChecked();
        in.letters = Edit1->text().toStdString();
        in.tickSize = Edit2->text().toStdString();
        in.kLines = Edit3->text().toStdString();
        // Taken at each repaint, so an automatic tick follows the current window height.
        in.rows = VisibleRows();
        PMarketProfile p = ComputeMarketProfile(
            count,
            [data](int position) {
                const PTTeckData b = data->GetBar(position);
                return PProfileBar{b.close, b.high, b.low};
            },
            in);
        // An empty text means "leave the field alone". These two are written before the status is
        // looked at, while the tick waits for a computed profile.
        if (!p.lettersText.empty()) Edit1->setText(QString::fromStdString(p.lettersText));
        if (!p.kLinesText.empty()) Edit3->setText(QString::fromStdString(p.kLinesText));
        if (p.status == PMarketProfile::Status::NotANumber) {
            QMessageBox::critical(this, windowTitle(), QString::fromStdString(p.error));
            return;
        }
        // What is left here is too few bars or no usable prices, which passes without a message.
        if (p.status != PMarketProfile::Status::Computed) return;
        if (!p.tickText.empty()) Edit2->setText(QString::fromStdString(p.tickText));
        // Draw has to come before the move below, which empties p.
        m_picture = m_painter->Draw(p, m_decimals);
        m_profile = std::move(p);
        Image1->setPixmap(QPixmap::fromImage(m_picture));
        // Needed because the scroll area does not resize its widget; without it a larger picture
        // would be cut off at the label's old size.
        Image1->resize(m_picture.size());
    } catch (const std::exception& ex) {
        // A series that cannot give bars: say so, keep the picture.
        QMessageBox::critical(this, windowTitle(), QString::fromUtf8(ex.what()));
    }
}
