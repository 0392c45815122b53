// The order dialog: its life (open dialogs, preparing, showing, closing), filling it for
// a new or a working order, the prices and quotes it follows, the account and the small
// chart, reading and submitting the order, and the language switch.
#include "orders/CCreateOrder.h"

#include "orders/CFinanceEdit.h"
#include "orders/CSpinButton.h"
#include "orders/CreateOrderControlIds.h"
#include "orders/DialogUnits.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderPrices.h"

#include "app/StringTable.h"
#include "hub/ITraderManager.h"
#include "hub/UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <exception>

using namespace order_entry;
using namespace create_order;

namespace {

// Holds borrowed pointers. Initialize adds a self-owned dialog and the destructor takes it out, so
// an entry does not outlive its dialog.
std::vector<CCreateOrder*>& openDialogs()
{
    static std::vector<CCreateOrder*> dialogs;
    return dialogs;
}

// The function is empty until setMiniChartFactory fills it; Initialize and toggleMiniChart test
// for that.
CCreateOrder::MiniChartFactory& miniChartFactory()
{
    static CCreateOrder::MiniChartFactory factory;
    return factory;
}

QString q(const std::wstring& s) { return QString::fromStdWString(s); }
std::wstring w(const QString& s) { return s.toStdWString(); }

// Caption string ids by control (the language switch).
constexpr std::pair<int, int> kCaptions[] = {
    {1044, 155}, {1045, 156}, {1046, 157}, {1029, 158}, {1030, 159}, {1031, 160}, {1033, 162}, {1032, 161},
    {723, 154},  {1039, 163}, {1040, 164}, {1041, 165}, {1042, 166}, {1043, 167}, {1059, 168}, {1054, 169},
    {1037, 170}, {1013, 171}, {1014, 172}, {1049, 173}, {1057, 174}, {1050, 175}, {1051, 176}, {1052, 177},
    {1053, 178}, {2, 179}};

} // namespace

const std::vector<CCreateOrder*>& CCreateOrder::OpenOrderDialogs()
{
    return openDialogs();
}

// Initialize tests the factory to enable the Charting button, so it has to be set before the
// dialogs that need it are shown.
void CCreateOrder::setMiniChartFactory(MiniChartFactory factory)
{
    miniChartFactory() = std::move(factory);
}

// Only the bare controls are made here. m_pCore and m_pManager are still null, so everything that
// depends on the order, the user or the quotes waits for Initialize.
CCreateOrder::CCreateOrder(QWidget* parent) : CDockableDialog(parent)
{
    setObjectName(QStringLiteral("CCreateOrder"));
    setWindowTitle(QStringLiteral("Create Order"));
    setFont(orderDialogFont());
    m_font20 = QFont(QStringLiteral("Arial"), 20);
    m_font35 = QFont(QStringLiteral("Arial"), 35);
    setAutoFillBackground(true);
    resize(dluToPxX(251), dluToPxY(297));
    createControls();
}

CCreateOrder::~CCreateOrder()
{
    // Children still signal while the base classes take them down (a combo box emptied
    // by its model going); none of that may reach this half-destroyed dialog.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The core calls this object from its own thread, so the listener has to be withdrawn before
    // the members are destroyed.
    unregisterQuotes();
    if (m_listed) {
        auto& list = openDialogs();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The dialog owns the small chart that toggleMiniChart created; when none was created the
    // pointer is null and delete does nothing.
    delete m_miniChart;
}

bool CCreateOrder::limitOrStop() const
{
    return m_order.order_type == OrderType::Limit || m_order.order_type == OrderType::Stop;
}

// Needs m_pCore to be set. The members are written only after both prices have passed, so a
// refused contract leaves the dialog's order and price texts as they were.
int CCreateOrder::PrepareNew(const std::wstring& contract)
{
    if (!m_pCore)
        return 1;
    const std::wstring bid = m_pCore->GetFidValue(contract, 5);
    const std::wstring offer = m_pCore->GetFidValue(contract, 6);
    // The negated comparison refuses zero and negative prices, and would refuse a NaN as well,
    // which "<= 0.0" would let through.
    if (!(finance_edit::ValueOf(bid) > 0.0) || !(finance_edit::ValueOf(offer) > 0.0))
        return 1;
    m_bidText = bid;
    m_offerText = offer;
    m_order.contract = contract;
    return 0;
}

// PrepareNew does the price check and keeps the bid and offer; the copy then replaces the rest of
// the order. m_mode is not set here, and Initialize reads it, so the opener has to set it before
// showing the dialog.
int CCreateOrder::PrepareModify(const COrder& order)
{
    if (PrepareNew(order.contract) != 0)
        return 1;
    m_order = order;
    return 0;
}

int CCreateOrder::exec()
{
    Initialize();
    return CDockableDialog::exec();
}

// show() also ends up here, so the face is filled just before the dialog first appears. Later
// calls find m_initialized set and keep what the user has entered.
void CCreateOrder::setVisible(bool visible)
{
    if (visible)
        Initialize();
    CDockableDialog::setVisible(visible);
}

void CCreateOrder::Initialize()
{
    // Without a core this returns with the flag still false, so a later show can still fill the
    // dialog.
    if (m_initialized || !m_pCore)
        return;
    m_initialized = true;
    // m_listed also tells the destructor whether there is an entry to remove. A modal dialog,
    // whose opener owns it, is not listed.
    if (m_selfOwned && !m_listed) {
        openDialogs().push_back(this);
        m_listed = true;
    }
    // 1. At the mouse cursor, kept on the screen.
    QPoint at = QCursor::pos();
    // screenAt returns null when the point lies on no screen; the position is then used as it is.
    if (QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919 a 500 wide
        // dialog gets x = 1420 at most. The outer max lets the left edge win when the dialog is
        // wider than the area.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frameGeometry().width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frameGeometry().height())));
    }
    move(at);

    const int userType = m_pCore->GetUserType();
    // 2. The search button is for users who trade several accounts.
    m_search->setVisible(userType != UserType::Client);
    // 3. Ranges and lists.
    for (int id : {1006, 1012, 1062, 1020, 1063, 1024, 1025}) {
        // The cast is unchecked, so each id in this list has to belong to a CSpinButton.
        auto* s = static_cast<CSpinButton*>(control(id));
        s->SetRange(0, 10000);
        s->SetPos(0);
    }
    // These blockers last until Initialize returns, not just while the lists are filled. The
    // changes made to these boxes further down, including those in loadWorkingOrder, therefore
    // signal nothing, and their effects have to be applied by direct calls.
    const QSignalBlocker blockAmount(m_amount), blockKind(m_orderKind), blockGtc(m_gtc), blockTrigger(m_trigger),
        blockStop(m_stopTrigger), blockTrail(m_trailKind);
    for (int i = 1; i <= 10; ++i)
        m_amount->addItem(QString::number(i));
    m_amount->setCurrentIndex(0);
    m_orderKind->addItems({QStringLiteral("At Best"), QStringLiteral("Market Range")});
    m_gtc->addItems({QStringLiteral("DAY"), QStringLiteral("GTC")});
    m_trigger->addItems({QStringLiteral("BID"), QStringLiteral("OFFER")});
    m_stopTrigger->addItems({QStringLiteral("BID"), QStringLiteral("OFFER")});
    m_trailKind->addItems({QStringLiteral("Fixed"), QStringLiteral("Dynamic")});
    // 4. Only a new order chooses its type and contract.
    for (int id : kRadios)
        control(id)->setVisible(m_mode == OrderDialogMode::New);
    // Both boxes start checked for an existing order; in Modify mode loadWorkingOrder then sets
    // each one to what the order holds.
    if (m_mode != OrderDialogMode::New) {
        m_stopBox->setChecked(true);
        m_limitBox->setChecked(true);
        m_contract->setEnabled(false);
    }
    // 5. Contract line and accounts.
    m_contractLine->setText(q(m_order.contract));
    m_accounts.clear();
    m_pCore->GetAccountCache(m_accounts);
    {
        const QSignalBlocker blockAccount(m_account);
        for (const auto& [code, account] : m_accounts)
            m_account->addItem(q(code)); // the map keeps the codes sorted
        const QString own = q(m_pCore->GetUserID());
        // MatchFixedString ignores case. When the user's own code is missing, an account executive
        // gets it inserted at the top and selected; other users get the first account, or no
        // selection when the list is empty.
        int index = m_account->findText(own, Qt::MatchFixedString);
        if (index < 0) {
            if (userType == UserType::AccountExecutive)
                m_account->insertItem(0, own);
            index = m_account->count() > 0 ? 0 : -1;
        }
        m_account->setCurrentIndex(index);
        // This comes after setCurrentIndex, which would otherwise overwrite the typed text with
        // the selected entry.
        if (userType == UserType::Supervisor && m_pManager)
            m_account->setEditText(q(m_pManager->GetCurrentAccountText()));
    }
    // 6. The face of the order type.
    applyLayout(m_order.order_type);
    // 7. Contracts, pip and lot size.
    loadContract();
    // 8. Amount and prices.
    selectOrType(m_amount, QString::number(m_order.qty));
    showPrices();
    // 9. Pip boxes.
    for (CFinanceEdit* box : {m_maxPips, m_stopPips, m_marketMove, m_orderMove}) {
        box->setText(QStringLiteral("0.0"));
        box->SetRange(0.0, 10000.0);
    }
    // 10. Side.
    SetSide(m_order.buy);
    // An order asked for at a price (a click on the chart's price panel) opens at that
    // price: the rate and the legs start there, as they start at the market otherwise.
    if (m_mode == OrderDialogMode::New && finance_edit::ValueOf(m_order.price) > 0.0) {
        // SetSide has just put the market price into the rate, stop and limit boxes, so the asked
        // price can only be written after it. recomputeLimits follows because it reads the rate
        // box.
        writePrices(q(m_order.price));
        recomputeLimits();
    }
    // 11. A working order fills the controls.
    if (m_mode == OrderDialogMode::Modify)
        loadWorkingOrder();
    // 12. Rules and captions.
    applyMaxPipsRule();
    applyStopRule();
    applyLimitRule();
    // Called directly because m_trailKind is still blocked here: a change to Dynamic in
    // loadWorkingOrder sent no signal.
    applyTrailingRule();
    // Without a hub language 0 is used. This also sets the texts that depend on the side.
    SwitchLanguage(m_pManager ? m_pManager->GetLanguage() : 0);
    m_charting->setEnabled(static_cast<bool>(miniChartFactory()));
    // 13. Quotes.
    m_pCore->AddAdapter(this, m_order.contract, 0);
    // The listener is added last, when the controls are filled. The flag lets unregisterQuotes
    // remove it exactly once, however many closing paths call it.
    m_registered = true;
}

void CCreateOrder::loadContract()
{
    std::map<std::wstring, CContract> contracts;
    m_pCore->GetContractCache(contracts);
    const QSignalBlocker block(m_contract);
    if (m_contract->count() == 0)
        for (const auto& [code, contract] : contracts)
            m_contract->addItem(q(code));
    // A contract that is not in the list gives index -1, which clears the selection;
    // m_order.contract keeps its value.
    m_contract->setCurrentIndex(m_contract->findText(q(m_order.contract), Qt::MatchFixedString));
    m_pips = m_pCore->GetContractPips(m_order.contract);
    m_lotSize = m_pCore->GetContractLotSize(m_order.contract);
    showLotText();
}

void CCreateOrder::showLotText()
{
    // The lot size sits between "Amount" and the amount box, ending just before the box.
    m_lotText->setText(q(LotSizeText(m_lotSize)));
    // With the amount box at x = 200 and a text 48 wide, the width is 50 and the label starts at
    // 147, so it ends at 197, 3 pixels before the box.
    const int width = m_lotText->fontMetrics().horizontalAdvance(m_lotText->text()) + 2;
    m_lotText->setGeometry(m_amount->x() - 3 - width, m_lotText->y(), width, m_lotText->height());
}

void CCreateOrder::selectOrType(QComboBox* box, const QString& text)
{
    const QSignalBlocker block(box);
    // The first entry that starts with the text wins: "1" finds "1" at index 0 before it could
    // reach "10". An amount of 15 matches no entry of the 1 to 10 list and is typed in if the box
    // is editable, otherwise the box is left without a selection.
    const int index = box->findText(text, Qt::MatchStartsWith);
    if (index >= 0)
        box->setCurrentIndex(index);
    else if (box->isEditable())
        box->setEditText(text);
    else
        box->setCurrentIndex(-1);
}

void CCreateOrder::showPrices()
{
    m_priceLine->setText(q(m_bidText) + QLatin1Char('/') + q(m_offerText));
}

// Besides the look, this resets the rate, stop and limit boxes to the market price of the new
// side. A caller that wants other prices in them has to write them afterwards, as Initialize and
// loadWorkingOrder do.
void CCreateOrder::SetSide(int buy)
{
    // Any nonzero value becomes 1, so later code can rely on 0 or 1.
    m_order.buy = buy ? 1 : 0;
    const SideLook look = SideLookOf(m_order.buy);
    m_switchSide->setText(LoadResString(look.switchTextId));
    m_buySell->setText(LoadResString(look.buttonTextId));
    QPalette p = palette();
    // The window colour shows because the constructor turned on autoFillBackground.
    p.setColor(QPalette::Window, QColor(look.red, look.green, look.blue));
    setPalette(p);
    const auto [stopSign, limitSign] = RelationSigns(m_order.buy, m_order.order_type);
    static_cast<QLabel*>(control(1055))->setText(q(stopSign));
    static_cast<QLabel*>(control(1056))->setText(q(limitSign));
    // The order matters: recomputeLimits reads the rate box that refreshPrices fills, and may
    // replace the text that it put into labels 1047 and 1048.
    refreshPrices();
    recomputeLimits();
    update();
}

void CCreateOrder::refreshPrices()
{
    writePrices(q(MarketPriceText(m_order.buy, m_bidText, m_offerText)));
    // The small chart follows the contract (it is given the contract when it is shown).
}

void CCreateOrder::writePrices(const QString& price)
{
    for (QLineEdit* box : {static_cast<QLineEdit*>(m_rate), static_cast<QLineEdit*>(m_stop),
                           static_cast<QLineEdit*>(m_limit)})
        box->setText(price);
    static_cast<QLabel*>(control(1047))->setText(price);
    static_cast<QLabel*>(control(1048))->setText(price);
}

void CCreateOrder::recomputeLimits()
{
    // Trigger index 1 is OFFER. The result has two optional parts, the label text and the step
    // ranges; a part that is absent leaves the present labels or ranges in place.
    const auto out = ReferenceLimits(m_order.order_type, m_order.buy, m_stopTrigger->currentIndex() == 1, m_bidText,
                                     m_offerText, w(m_rate->text()));
    if (out.labelText) {
        static_cast<QLabel*>(control(1047))->setText(q(*out.labelText));
        static_cast<QLabel*>(control(1048))->setText(q(*out.labelText));
    }
    if (out.limits) {
        // The legs step within their side of the reference; a typed leg is checked at
        // submission and never clamped when the reference moves.
        m_stop->SetStepRange(out.limits->stop.low, out.limits->stop.high);
        m_limit->SetStepRange(out.limits->limit.low, out.limits->limit.high);
    }
}

void CCreateOrder::onContractChanged()
{
    // Only a new order may change its contract, and index -1 means that the box has no selected
    // entry to read.
    if (m_mode != OrderDialogMode::New || m_contract->currentIndex() < 0)
        return;
    m_order.contract = w(m_contract->currentText());
    m_contractLine->setText(m_contract->currentText());
    m_pips = m_pCore->GetContractPips(m_order.contract);
    m_lotSize = m_pCore->GetContractLotSize(m_order.contract);
    showLotText();
    m_bidText = m_pCore->GetFidValue(m_order.contract, 5);
    m_offerText = m_pCore->GetFidValue(m_order.contract, 6);
    showPrices();
    refreshPrices();
}

void CCreateOrder::loadWorkingOrder()
{
    // All texts and choices are worked out from the order first; the rest of the method only puts
    // them into the controls.
    const WorkingOrderFace f = FaceOfWorkingOrder(m_order, m_lotSize, m_pips);
    {
        // The blocker covers just this block and then restores the state it found. For the boxes
        // that Initialize has already blocked, the later blockers of this kind leave them blocked.
        const QSignalBlocker block(m_account);
        const int index = m_account->findText(q(f.account), Qt::MatchFixedString);
        if (index >= 0)
            m_account->setCurrentIndex(index);
        else
            m_account->setEditText(q(f.account));
    }
    {
        const QSignalBlocker block(m_contract);
        m_contract->setCurrentIndex(m_contract->findText(q(f.contract), Qt::MatchFixedString));
    }
    selectOrType(m_amount, q(f.amount));
    {
        const QSignalBlocker block(m_gtc);
        m_gtc->setCurrentIndex(f.gtcIndex);
    }
    showPrices();
    // Has to come before the rate, stop and limit are written, because SetSide overwrites all
    // three with the market price.
    SetSide(f.buy);
    m_rate->setText(q(f.rate));
    m_maxPipsBox->setChecked(f.maxPipsChecked);
    m_maxPips->setText(q(f.maxPips));
    {
        const QSignalBlocker block(m_trigger);
        m_trigger->setCurrentIndex(f.triggerOffer ? 1 : 0);
    }
    m_stopBox->setChecked(f.stopChecked);
    // For an unchecked leg the box keeps the market price from SetSide, which gives the user a
    // starting value when the leg is switched on. The same holds for the limit below.
    if (f.stopChecked) {
        m_stop->setText(q(f.stopPrice));
        const QSignalBlocker block(m_stopTrigger);
        m_stopTrigger->setCurrentIndex(f.stopTriggerOffer ? 1 : 0);
        m_stopPipsBox->setChecked(f.stopPipsChecked);
        m_stopPips->setText(q(f.stopPips));
    }
    m_limitBox->setChecked(f.limitChecked);
    if (f.limitChecked)
        m_limit->setText(q(f.limitPrice));
    // Index 1 is Dynamic. An empty move leaves the "0.0" that Initialize wrote into the box.
    if (f.dynamic) {
        const QSignalBlocker block(m_trailKind);
        m_trailKind->setCurrentIndex(1);
        if (!f.marketMove.empty())
            m_marketMove->setText(q(f.marketMove));
        if (!f.orderMove.empty())
            m_orderMove->setText(q(f.orderMove));
    }
}

void CCreateOrder::applyAccountRule()
{
    if (!m_pCore)
        return;
    // The result is optional: when the rule gives no answer, the button keeps its present state.
    // SubmitOrder tests that state, so this rule also decides whether an order can go out.
    const auto enabled = BuySellEnabledFor(m_pCore->GetUserType(), m_pCore->GetUserID(), w(m_account->currentText()));
    if (enabled)
        m_buySell->setEnabled(*enabled);
}

void CCreateOrder::searchAccount()
{
    if (!m_pManager)
        return;
    const auto code = m_pManager->SearchAccount();
    // A search that gives no code or an empty one leaves the account as it was.
    if (code && !code->empty())
        m_account->setEditText(q(*code));
    applyAccountRule();
}

// The first press creates the chart; later presses only hide or show it, so the same window is
// reused until the dialog is destroyed.
void CCreateOrder::toggleMiniChart()
{
    if (!m_miniChart) {
        if (!miniChartFactory() || !m_pManager)
            return;
        m_miniChart = miniChartFactory()(*m_pManager, *this);
        if (!m_miniChart)
            return;
        m_miniChart->setCarrier(this);
        AttachDialog(m_miniChart);
    }
    if (m_miniChart->isVisible()) {
        m_miniChart->hide();
        DetachDialog(m_miniChart);
        return;
    }
    AttachDialog(m_miniChart);
    // topRight() is the last pixel inside the frame, so one more puts the chart directly beside
    // it: a frame at x = 100, 400 wide, has its right edge at 499 and the chart starts at 500. It
    // gets the dialog's own size.
    m_miniChart->setGeometry(QRect(frameGeometry().topRight() + QPoint(1, 0), size()));
    m_miniChart->show();
}

int CCreateOrder::AccountMatchesContract() const
{
    // The namespace has to be written out, because the plain name would find this member function
    // instead.
    return order_entry::AccountMatchesContract(w(m_account->currentText()), w(m_contract->currentText())) ? 1 : 0;
}

// Copies the controls into plain values, so that BuildOrder needs no widgets. m_pCore is used
// without a test; SubmitOrder checks it first.
OrderEntryForm CCreateOrder::readForm() const
{
    OrderEntryForm f;
    f.userType = m_pCore->GetUserType();
    f.accountText = w(m_account->currentText());
    // A pointer to the dialog's own map, not a copy, so the form must not be kept longer than the
    // dialog.
    f.accounts = &m_accounts;
    f.aeCode = m_pCore->GetAECode(UpperAscii(f.accountText));
    f.contract = m_order.contract;
    f.buy = m_order.buy;
    f.amountText = w(m_amount->currentText());
    f.lotSize = m_lotSize;
    f.pips = m_pips;
    f.bidText = m_bidText;
    f.offerText = m_offerText;
    f.rateText = w(m_rate->text());
    // A box without a selection has index -1, which becomes 0, the DAY entry.
    f.gtcIndex = std::max(0, m_gtc->currentIndex());
    // isVisibleTo(this) tells whether the control is shown within the dialog, even while the
    // dialog itself is hidden; isVisible() would then be false for every control.
    f.triggerVisible = m_trigger->isVisibleTo(this);
    f.triggerOffer = m_trigger->currentIndex() == 1;
    f.maxPipsVisible = m_maxPipsBox->isVisibleTo(this);
    f.maxPipsChecked = m_maxPipsBox->isChecked();
    f.maxPipsText = w(m_maxPips->text());
    f.stopVisible = m_stopBox->isVisibleTo(this);
    f.stopChecked = m_stopBox->isChecked();
    f.stopText = w(m_stop->text());
    f.stopTriggerOffer = m_stopTrigger->currentIndex() == 1;
    f.stopPipsChecked = m_stopPipsBox->isChecked();
    f.stopPipsText = w(m_stopPips->text());
    f.limitVisible = m_limitBox->isVisibleTo(this);
    f.limitChecked = m_limitBox->isChecked();
    f.limitText = w(m_limit->text());
    f.trailingVisible = m_trailKind->isVisibleTo(this);
    f.trailingDynamic = m_trailKind->currentIndex() == 1;
    f.marketMoveText = w(m_marketMove->text());
    f.orderMoveText = w(m_orderMove->text());
    f.timeText = m_pManager ? m_pManager->GetTimeString() : std::wstring();
    return f;
}

// On a refusal the message is shown and the dialog stays open with its quotes running and m_order
// not replaced. On success the finished order is stored first, since both InputOrder and an opener
// calling GetOrder read it from there.
void CCreateOrder::SubmitOrder()
{
    if (!m_pCore || !m_buySell->isEnabled())
        return;
    const SubmitResult r = BuildOrder(readForm(), m_order);
    if (!r.ok) {
        messageBox().information(this, q(r.message), LoadResString(Str::AppTitle));
        return;
    }
    m_order = r.order;
    // Quotes stop before the order is handed over. accept() leads to done(), which calls this
    // again; the flag makes that call do nothing.
    unregisterQuotes();
    if (m_selfOwned && m_pManager)
        m_pManager->InputOrder(m_order);
    accept();
}

// postEvent may be called from another thread and takes ownership of the event, so nothing is
// deleted here. The return value is 0 with or without data.
int CCreateOrder::ReceiveWHData(const CFidData* data)
{
    if (!data)
        return 0;
    // Any thread: a copy goes to the window's own queue; the widgets change there.
    QCoreApplication::postEvent(this, new QuoteUpdateEvent(*data));
    return 0;
}

bool CCreateOrder::event(QEvent* e)
{
    if (e->type() == QuoteUpdateEvent::eventType()) {
        try {
            // The type test above is what makes this cast valid. The catch keeps an exception from
            // passing through Qt's event loop.
            onQuote(static_cast<QuoteUpdateEvent*>(e)->data());
        } catch (const std::exception&) {
            // A quote that cannot be shown is dropped; the next one comes.
        }
        return true;
    }
    return CDockableDialog::event(e);
}

void CCreateOrder::onQuote(const CFidData& data)
{
    // A quote waits in the queue before it gets here, so its contract is compared with the one the
    // dialog has now. Only fields 5 (bid) and 6 (offer) are used.
    if (data.key != m_order.contract || (data.fid != 5 && data.fid != 6))
        return;
    if (data.fid == 5)
        m_bidText = data.value;
    else
        m_offerText = data.value;
    showPrices();
    // A buy follows the offer and a sell the bid. For a buy, field 5 only renews the price line,
    // while field 6 goes on to the rate or the limits.
    const int ownField = m_order.buy ? 6 : 5;
    if (data.fid != ownField)
        return;
    // Only a market order has its rate moved by the quote. For the other types the rate is the
    // user's own price, so just the reference and the step ranges follow.
    if (m_order.order_type == OrderType::Market)
        m_rate->setText(q(data.value));
    else
        recomputeLimits();
}

void CCreateOrder::SwitchLanguage(int language)
{
    // A language outside 0 to 2 changes nothing.
    if (language < 0 || language > 2)
        return;
    // The kind of control decides how its caption is set: buttons, check boxes and radio buttons
    // are all QAbstractButton, labels take a text and group boxes a title.
    for (const auto& [id, stringId] : kCaptions) {
        QWidget* c = control(id);
        const QString text = LoadResString(stringId);
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            b->setText(text);
        else if (auto* l = qobject_cast<QLabel*>(c))
            l->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(c))
            g->setTitle(text);
    }
    // These two captions depend on the side as well as the language, so they are not in kCaptions
    // and are set here and in SetSide.
    const SideLook look = SideLookOf(m_order.buy);
    m_buySell->setText(LoadResString(look.buttonTextId));
    m_switchSide->setText(LoadResString(look.switchTextId));
    if (m_miniChart)
        m_miniChart->SwitchLanguage(language);
}

void CCreateOrder::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on like Tab; on the Buy/Sell button it submits.
        if (focusWidget() == m_buySell)
            SubmitOrder();
        else
            focusNextChild();
        // Enter is not passed on to the base class, because QDialog would click a default button
        // with it.
        event->accept();
        return;
    }
    CDockableDialog::keyPressEvent(event);
}

// Can be called any number of times: submitting, closing, done() and the destructor all do so, and
// only the first call after registration reaches the core.
void CCreateOrder::unregisterQuotes()
{
    if (m_registered && m_pCore) {
        m_pCore->RemoveAdapter(this, 0);
        m_registered = false;
    }
}

void CCreateOrder::closeEvent(QCloseEvent* event)
{
    unregisterQuotes();
    CDockableDialog::closeEvent(event);
}

// accept() and reject() both end here. The small chart is only hidden; the destructor deletes it.
void CCreateOrder::done(int result)
{
    unregisterQuotes();
    if (m_miniChart)
        m_miniChart->hide();
    CDockableDialog::done(result);
}
