/*
 * Edits the chart's order settings in a modal dialog. The constructor builds the controls without
 * values; each show event runs FormShow, which loads the values from the shared order settings and
 * the captions from the language file. OK runs OKBtnClick, which checks the points, hands a
 * changed copy to the settings object and then writes the file; Cancel touches neither. Because
 * captions vary in width with the language, placeControls has to run again after they change.
 */
#include "TOrderCfgForm.h"

#include "THotKeyEdit.h"

#include "frame/POrderConfigFile.h"

#include <PModulePath.h>

#include <platform/base/IniFile.h>
#include <platform/base/Numbers.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <limits>
#include <optional>

namespace {
constexpr const char* kCaptions = "ChartControlCaption";


QString translated(const char* text) { return QString::fromStdString(PChartStringResource::Instance()->Tr(text)); }

// The language file of a language type, in the control's folder.
std::filesystem::path languageFile(int languageType)
{
    const char* name = languageType == 134 ? "lang_chs.ini" : languageType == 135 ? "lang_hk.ini" : "lang_en.ini";
    // The name is appended as plain text, so the folder string has to end with its separator.
    return std::filesystem::path(PModulePath::Folder() + name);
}

// Points as the frame keeps them: a whole number that fits 32 bits, kept in 16 bits
// unsigned (so -1 is 65535). Empty text is 0; anything else is no number.
std::optional<int> pointsOf(const QString& text)
{
    // The range test comes before the mask, so a number beyond 32 bits is refused while one beyond
    // 16 bits keeps its low half: 70000 becomes 70000 - 65536 = 4464.
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    const std::optional<long long> v = platform::parseInt(t.toStdString());
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(*v & 0xFFFF);
}

QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y)
{
    // The parent owns the label. The object name matters beyond lookup: placeControls picks out
    // the points labels by their "pLabel" prefix.
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(x, y);
    l->adjustSize();
    return l;
}
} // namespace

// Keeps references to both settings objects and reads them at each show, so changes made elsewhere
// appear the next time the dialog opens.
TOrderCfgForm::TOrderCfgForm(POrderSettings& orders, const PLanguageSetting& language, QWidget* parent,
                             std::filesystem::path iniPath)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), m_orders(orders),
      m_language(language),
      m_iniPath(iniPath.empty() ? std::filesystem::path(PModulePath::Folder() + "Chart.ini") : std::move(iniPath))
{
    setObjectName(QStringLiteral("TOrderCfgForm"));
    setWindowTitle(QStringLiteral("Order Config"));
    setModal(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(333, 362);

    label(this, "hkLabel_buy", "Set hot-key to  Buy", 17, 10);
    hkBuy = new THotKeyEdit(this);
    hkBuy->setObjectName(QStringLiteral("hkBuy"));
    hkBuy->setGeometry(40, 29, 151, 19);
    label(this, "pLabel_buy", "Reduce Points:", 40, 58);
    pointsBuy = new QLineEdit(this);
    pointsBuy->setObjectName(QStringLiteral("pointsBuy"));
    pointsBuy->setGeometry(128, 54, 63, 21);
    label(this, "hkLabel_sell", "Set hot-key to Sell", 17, 82);
    hkSell = new THotKeyEdit(this);
    hkSell->setObjectName(QStringLiteral("hkSell"));
    hkSell->setGeometry(40, 101, 151, 19);
    label(this, "pLabel_sell", "Additional Points:", 40, 131);
    pointsSell = new QLineEdit(this);
    pointsSell->setObjectName(QStringLiteral("pointsSell"));
    pointsSell->setGeometry(128, 126, 63, 21);

    // Radio buttons exclude one another among siblings of one parent. Giving each pair its own
    // group box keeps the left and right choices independent.
    auto group = [this](const char* name, int top, QRadioButton*& buy, QRadioButton*& sell) {
        auto* g = new QGroupBox(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(17, top, 296, 73);
        // Item captions are set when the form is shown; the buttons have no names so that
        // the form-wide translation leaves them to it.
        buy = new QRadioButton(g);
        buy->move(12, 20);
        sell = new QRadioButton(g);
        sell->move(12, 44);
        return g;
    };
    LRadioGroup = group("LRadioGroup", 168, LBuy, LSell);
    RRadioGroup = group("RRadioGroup", 253, RBuy, RSell);

    KnowThis = new QCheckBox(this);
    KnowThis->setObjectName(QStringLiteral("KnowThis"));
    KnowThis->setGeometry(208, 8, 124, 17);
    QPalette red = KnowThis->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    red.setColor(QPalette::ButtonText, Qt::red);
    KnowThis->setPalette(red);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setGeometry(64, 332, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(192, 332, 75, 25);
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            // A refused OK returns false and skips accept(), which leaves the dialog open for
            // correction.
            if (OKBtnClick()) accept();
        } catch (const std::exception&) {
            // Nothing may leave a Qt handler; the dialog stays open.
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    placeControls();
}

void TOrderCfgForm::placeControls()
{
    int right = 0;
    for (QLabel* l : findChildren<QLabel*>()) {
        l->adjustSize();
        // QRect::right() is the last pixel inside the label, hence the + 1 for the first free one.
        // A points label at x 40 that is 100 wide gives 140, so the fields move to 146; up to a
        // right edge of 122 they stay at 128.
        if (l->objectName().startsWith(QStringLiteral("pLabel"))) right = std::max(right, l->geometry().right() + 1);
    }
    // The fields' designed place, moved right only when a label would reach under them.
    const int left = std::max(128, right + 6);
    pointsBuy->move(left, pointsBuy->y());
    pointsSell->move(left, pointsSell->y());
    for (QRadioButton* b : {LBuy, LSell, RBuy, RSell}) b->adjustSize();
    KnowThis->adjustSize();
    // The check box starts at 208 in a form 333 wide, so its width is capped at 123 and a longer
    // caption is cut off inside the form.
    KnowThis->resize(std::min(KnowThis->width(), width() - KnowThis->x() - 2), 17);
}

void TOrderCfgForm::LanguageMessage(int message)
{
    // Other messages leave the controls as they are.
    if (message != WM_LANGUAGE_CHANGED) return;
    // The key fields show "None" in the new language.
    hkBuy->SetHotKey(hkBuy->HotKey());
    // Setting the same hot key again leaves its value alone and makes the field rebuild its text.
    hkSell->SetHotKey(hkSell->HotKey());
    placeControls();
}

TOrderCfgForm::~TOrderCfgForm() = default;

void TOrderCfgForm::showEvent(QShowEvent* e)
{
    // The values are filled in on every show, so edits dropped by Cancel do not reappear.
    QDialog::showEvent(e);
    FormShow();
}

void TOrderCfgForm::FormShow()
{
    const POrderConfig& o = m_orders.Orders();
    hkBuy->SetHotKey(o.hotKeyBuy);
    hkSell->SetHotKey(o.hotKeySell);
    // The mask shows the 16-bit unsigned form even if the setting holds a negative int: -1 appears
    // as 65535.
    pointsBuy->setText(QString::number(unsigned(o.buySpread & 0xFFFF)));
    pointsSell->setText(QString::number(unsigned(o.sellSpread & 0xFFFF)));
    KnowThis->setChecked(o.allShowThis);

    // The file is opened anew at each show, so a changed language type takes effect without
    // rebuilding the dialog.
    const platform::IniFile lang(languageFile(m_language.LanguageType()));
    // A key missing from the file, or a missing file, gives the English text passed in.
    auto text = [&lang](const char* key, const char* english) {
        return QString::fromStdString(lang.readString(kCaptions, key, english));
    };
    LRadioGroup->setTitle(text("TOrderCfgForm.LRadioGroup", "Set the order-side when click left-side panel"));
    RRadioGroup->setTitle(text("TOrderCfgForm.RRadioGroup", "Set the order-side when click right-side panel"));
    const QString buy = text("TOrderCfgForm.LabelBuy", "Buy");
    const QString sell = text("TOrderCfgForm.LabelSell", "Sell");
    LBuy->setText(buy);
    RBuy->setText(buy);
    LSell->setText(sell);
    RSell->setText(sell);
    KnowThis->setText(text("TOrderCfgForm.KnowThis", "I Know This"));
    (o.leftToBuy ? LBuy : LSell)->setChecked(true);
    (o.rightToBuy ? RBuy : RSell)->setChecked(true);
    // Has to come last, since the captions set above decide the sizes.
    placeControls();
}

bool TOrderCfgForm::OKBtnClick()
{
    m_lastError.clear();
    // The 0 is put into the field itself, so the user sees the value that is stored.
    if (pointsBuy->text().trimmed().isEmpty()) pointsBuy->setText(QStringLiteral("0"));
    if (pointsSell->text().trimmed().isEmpty()) pointsSell->setText(QStringLiteral("0"));
    // Both numbers are checked before anything is taken over, so a refusal leaves the
    // frame's settings and the file as they were.
    const std::optional<int> buy = pointsOf(pointsBuy->text());
    const std::optional<int> sell = pointsOf(pointsSell->text());
    if (!buy || !sell) {
        // With both numbers wrong the buy field is reported first; the sell field gets its turn at
        // the next OK.
        QLineEdit* bad = !buy ? pointsBuy : pointsSell;
        m_lastError = translated("'%s' is not a valid integer value").replace(QStringLiteral("%s"), bad->text().trimmed());
        bad->setFocus();
        bad->selectAll();
        // Quiet mode leaves out the modal box, which would wait for a click; the text stays
        // available through LastError().
        if (!m_quiet) QMessageBox::warning(this, windowTitle(), m_lastError);
        return false;
    }

    // Starts from a copy of the current settings, so a field this dialog does not edit would keep
    // its value.
    POrderConfig o = m_orders.Orders();
    o.leftToBuy = LBuy->isChecked();
    o.rightToBuy = RBuy->isChecked();
    o.hotKeyBuy = hkBuy->HotKey();
    o.hotKeySell = hkSell->HotKey();
    o.buySpread = *buy;
    o.sellSpread = *sell;
    o.allShowThis = KnowThis->isChecked();
    m_orders.SetOrders(o);

    // The settings hold from now on; a file that cannot be written is said, not hidden.
    if (!orderconfig::Write(m_iniPath, o)) {
        m_lastError = translated("The settings could not be saved to Chart.ini.");
        if (!m_quiet) QMessageBox::warning(this, windowTitle(), m_lastError);
    }
    // A failed write still counts as success here: the settings are already in force, so the
    // dialog closes after the message.
    return true;
}
