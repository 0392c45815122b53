// The order dialog's controls: each made at its place in dialog units, and wired to the
// dialog's handlers.
#include "orders/CCreateOrder.h"

#include "orders/CFinanceEdit.h"
#include "orders/CSpinButton.h"
#include "orders/CreateOrderControlIds.h"
#include "orders/DialogUnits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace order_entry;
using namespace create_order;

// Builds one control of class W as a child of the dialog, so Qt deletes it with the dialog, and
// files it in m_controls under its id. The rest of the dialog reaches controls that have no member
// of their own through control(id), which depends on this entry. An id must be used once only: a
// second make with the same id would replace the entry, and the first widget would stay on screen
// out of reach of the layout code.
template <class W>
W* CCreateOrder::make(int id, int x, int y, int width, int height)
{
    auto* c = new W(this);
    c->setObjectName(QStringLiteral("ctl_%1").arg(id));
    // Places are given in dialog units and become pixels here. Later moves in applyLayout work in
    // pixels, so numbers from the two places can't be mixed.
    c->setGeometry(dluToPx(x, y, width, height));
    m_controls[id] = c;
    return c;
}

// Gives nullptr for an id that was never made. The layout and rule methods use the result without
// a test, so an id has to be made in createControls before any of them runs.
QWidget* CCreateOrder::control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Runs once per dialog and before any layout or rule method, since those use the members set here.
// The controls come first and most connections last, because connect needs the finished widgets
// and some handlers look up controls by id.
void CCreateOrder::createControls()
{
    // Frames first, so the rows draw over them.
    auto* group1044 = make<QGroupBox>(1044, 8, 24, 234, 111);
    auto* group1045 = make<QGroupBox>(1045, 8, 140, 234, 50);
    auto* group1046 = make<QGroupBox>(1046, 8, 193, 234, 56);
    group1044->setTitle(QStringLiteral("Order"));
    group1045->setTitle(QStringLiteral("OCO Order"));
    group1046->setTitle(QStringLiteral("Trailing Stop"));

    auto label = [this](int id, const char* text, int x, int y, int width, int height) {
        auto* l = make<QLabel>(id, x, y, width, height);
        l->setText(QString::fromUtf8(text));
        return l;
    };
    auto combo = [this](int id, int x, int y, int width, bool editable) {
        auto* c = make<QComboBox>(id, x, y, width, 12);
        c->setEditable(editable);
        // Without NoInsert, pressing Enter in an editable box would add the typed text to its list
        // of choices.
        if (editable)
            c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    auto edit = [this](int id, int x, int y, int width) { return make<CFinanceEdit>(id, x, y, width, 12); };
    // Ties a spin button to an edit box. The step is passed as a function and called at each
    // click, so a button that steps by m_pips follows the value m_pips has then, not the one it
    // had when the control was made. The new number comes from the box's StepValue, which keeps it
    // within the box's own range; the 0 to 10000 set here belongs to the button.
    auto spin = [this](int id, int x, int y, int width, CFinanceEdit* box, std::function<double()> step) {
        auto* s = make<CSpinButton>(id, x, y, width, 12);
        s->SetRange(0, 10000);
        s->SetPos(0);
        connect(s, &CSpinButton::deltaPos, this, [box, step](int delta) { box->StepValue(delta, step()); });
        return s;
    };
    auto check = [this](int id, const char* text, int x, int y, int width) {
        auto* c = make<QCheckBox>(id, x, y, width, 10);
        c->setText(QString::fromUtf8(text));
        return c;
    };
    auto button = [this](int id, const char* text, int x, int y, int width, int height) {
        auto* b = make<QPushButton>(id, x, y, width, height);
        b->setText(QString::fromUtf8(text));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit
        // box could then press one of them, BUY included.
        b->setAutoDefault(false);
        return b;
    };

    m_contractLine = label(1060, "USD/JPY:", 9, 2, 85, 19);
    m_priceLine = label(1061, "80.10/80.13", 104, 1, 141, 19);
    label(723, "Account:", 13, 36, 33, 8);
    label(1039, "Symbol:", 13, 52, 33, 8);
    label(1040, "Amount", 13, 68, 27, 8);
    m_lotText = make<QLabel>(1068, 39, 68, 17, 8);
    label(1041, "Rate:", 13, 83, 33, 8);
    label(1042, "DAY/GTC:", 13, 98, 33, 8);
    label(1043, "Trigger On:", 13, 113, 39, 8);
    label(1059, "Order Type:", 13, 124, 37, 8);

    // Has to stay editable: the upper-case handler below uses m_account->lineEdit(), which is null
    // for a combo box that is not editable.
    m_account = combo(718, 58, 33, 48, true);
    m_search = button(1026, "F", 108, 32, 10, 14);
    m_contract = combo(1003, 58, 49, 48, false);
    m_amount = combo(721, 58, 65, 48, true);
    m_rate = edit(720, 58, 80, 40);
    spin(1006, 97, 80, 8, m_rate, [this] { return m_pips; });
    m_gtc = combo(1007, 58, 95, 48, false);
    m_trigger = combo(1009, 58, 110, 48, false);
    m_maxPipsBox = check(1037, "Max Pips:", 113, 111, 44);
    m_maxPips = edit(1010, 165, 110, 40);
    spin(1012, 205, 110, 8, m_maxPips, [] { return 1.0; });
    m_orderKind = combo(1058, 58, 122, 48, false);

    m_stopBox = check(1013, "Stop:", 13, 157, 34);
    m_stop = edit(1015, 51, 155, 40);
    spin(1062, 91, 155, 8, m_stop, [this] { return m_pips; });
    label(1055, "<", 100, 157, 8, 8);
    label(1047, "0.000000", 112, 157, 30, 8);
    label(1049, "Trigger On", 143, 145, 35, 8);
    m_stopTrigger = make<QComboBox>(1017, 142, 155, 34, 12);
    label(1057, "Max Pips", 191, 146, 37, 8);
    // The box has no text because the "Max Pips" label above it, 1057, names it together with the
    // edit beside it.
    m_stopPipsBox = check(1018, "", 180, 156, 9);
    m_stopPipsBox->setToolTip(QStringLiteral("Trailing Stop"));
    m_stopPips = edit(1019, 189, 155, 40);
    spin(1020, 229, 155, 8, m_stopPips, [] { return 1.0; });
    m_limitBox = check(1014, "Limit:", 13, 174, 33);
    m_limit = edit(1016, 51, 172, 40);
    spin(1063, 91, 172, 8, m_limit, [this] { return m_pips; });
    label(1056, ">", 100, 174, 8, 8);
    label(1048, "0.000000", 112, 174, 36, 8);

    m_trailKind = combo(1021, 15, 203, 48, false);
    label(1050, "When Market Move:", 14, 219, 69, 8);
    m_marketMove = edit(1022, 85, 216, 40);
    spin(1024, 125, 216, 8, m_marketMove, [] { return 1.0; });
    label(1052, "Pips", 138, 217, 17, 8);
    label(1051, "Trailing Stop Move:", 14, 234, 68, 8);
    m_orderMove = edit(1023, 85, 232, 40);
    spin(1025, 125, 232, 8, m_orderMove, [] { return 1.0; });
    label(1053, "Pips", 139, 232, 17, 8);

    m_buySell = button(1, "BUY", 23, 256, 90, 32);
    m_switchSide = button(1028, "Change To Sell", 131, 257, 54, 14);
    m_cancel = button(2, "Cancel", 130, 273, 55, 14);

    const char* radioTexts[] = {"Market Order", "Limit Order", "OCO Order", "Stop Order", "Trailing Stop"};
    // Each row is x, y, width and height in dialog units. Entry i of the texts, of this table and
    // of kRadios describe the same button, so the three must be changed together. The loop widens
    // each button by 8 units: the first, 56 wide here, is made 64 wide.
    const int radioGeometry[][4] = {{124, 34, 56, 10}, {124, 51, 50, 10}, {124, 67, 49, 10}, {182, 35, 49, 10},
                                    {183, 52, 54, 10}};
    for (int i = 0; i < 5; ++i) {
        auto* r = make<QRadioButton>(kRadios[i], radioGeometry[i][0], radioGeometry[i][1], radioGeometry[i][2] + 8,
                                     radioGeometry[i][3]);
        r->setText(QString::fromUtf8(radioTexts[i]));
        const int id = kRadios[i];
        // Uses clicked, not toggled: clicked comes from the user, while setChecked from
        // applyLayout does not emit it. With toggled, applyLayout would call onRadio, which would
        // call applyLayout again.
        connect(r, &QRadioButton::clicked, this, [this, id] { onRadio(id); });
    }
    m_charting = button(1054, "Charting", 173, 66, 64, 25);

    m_contractLine->setFont(m_font20);
    m_priceLine->setFont(m_font20);
    m_charting->setFont(m_font20);
    m_buySell->setFont(m_font35);
    for (QLabel* l : {static_cast<QLabel*>(control(1047)), static_cast<QLabel*>(control(1048))})
        l->setMinimumWidth(l->width());

    // Behaviour of the controls.
    connect(m_buySell, &QPushButton::clicked, this, &CCreateOrder::SubmitOrder);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Asks for the side opposite to the current one, read at the time of the click: a buy order
    // passes 0, a sell order 1.
    connect(m_switchSide, &QPushButton::clicked, this, [this] { SetSide(m_order.buy ? 0 : 1); });
    connect(m_search, &QPushButton::clicked, this, &CCreateOrder::searchAccount);
    connect(m_charting, &QPushButton::clicked, this, &CCreateOrder::toggleMiniChart);
    // The check boxes also use clicked, so code that sets a box with setChecked has to call the
    // matching rule itself to bring the enabled states in line.
    connect(m_maxPipsBox, &QCheckBox::clicked, this, &CCreateOrder::applyMaxPipsRule);
    connect(m_stopBox, &QCheckBox::clicked, this, &CCreateOrder::onStopBox);
    connect(m_stopPipsBox, &QCheckBox::clicked, this, &CCreateOrder::applyStopRule);
    connect(m_limitBox, &QCheckBox::clicked, this, &CCreateOrder::onLimitBox);
    // currentIndexChanged also fires when code fills or selects in these three boxes, so their
    // rules run then too. The contract and account lists below use activated, which fires for a
    // user's choice only.
    connect(m_trailKind, &QComboBox::currentIndexChanged, this, &CCreateOrder::applyTrailingRule);
    connect(m_trigger, &QComboBox::currentIndexChanged, this, &CCreateOrder::recomputeLimits);
    connect(m_stopTrigger, &QComboBox::currentIndexChanged, this, &CCreateOrder::recomputeLimits);
    connect(m_contract, &QComboBox::activated, this, &CCreateOrder::onContractChanged);
    connect(m_account, &QComboBox::activated, this, &CCreateOrder::applyAccountRule);
    // The account box shows upper case; a typed account is held to the same rule as a
    // chosen one, so an account executive cannot type his way around it.
    connect(m_account, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Typing "a" before "BC" gives "aBC" with the caret at 1. setText("ABC") would leave the
        // caret at 3, so it is put back to 1. That setText also emits editTextChanged again, and
        // the nested call, finding nothing to change, runs applyAccountRule. The return keeps the
        // outer call from running the rule a second time.
        const QString upper = text.toUpper();
        if (upper != text) {
            QLineEdit* line = m_account->lineEdit();
            const int caret = line->cursorPosition();
            line->setText(upper);
            line->setCursorPosition(caret);
            return;
        }
        applyAccountRule();
    });
    // This is the second handler on the rate's spin button. Qt calls handlers in the order they
    // were connected, so the one made by spin has already stepped m_rate when recomputeLimits
    // runs. Connected earlier, it would work from the old rate.
    connect(static_cast<CSpinButton*>(control(1006)), &CSpinButton::deltaPos, this, [this] { recomputeLimits(); });
    // textChanged also fires for texts set by code, so stepping the rate with its spin button
    // updates the two labels as typing does. When limitOrStop() is false the labels keep their
    // last text.
    connect(m_rate, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (limitOrStop()) {
            static_cast<QLabel*>(control(1047))->setText(text);
            static_cast<QLabel*>(control(1048))->setText(text);
        }
    });
}
