#pragma once

#include "OrderSubmission.h"

#include "frame/DockableDialog.h"

#include "core/TradeCore.h"

#include <QEvent>
#include <QFont>

#include <functional>
#include <map>
#include <vector>

class CFinanceEdit;
class CSpinButton;
class ITraderManager;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The posted quote of the order dialog's listener (message 1516): a copy of one quote
// field, owned by the event.
inline constexpr int WM_QUOTE_UPDATE = 1516;

class QuoteUpdateEvent : public QEvent
{
public:
    static QEvent::Type eventType() { return static_cast<QEvent::Type>(QEvent::User + WM_QUOTE_UPDATE); }
    explicit QuoteUpdateEvent(CFidData data) : QEvent(eventType()), m_data(std::move(data)) {}
    const CFidData& data() const { return m_data; }

private:
    CFidData m_data;
};

// The order entry dialog: one contract with its live bid and offer, the account, the
// amount, the order type with its conditions and the side; its face changes with the
// order type. A new order is a modeless dialog that sends its order itself; the change of
// a working order is a modal dialog whose opener reads the order after OK.
class CCreateOrder : public CDockableDialog, public IWHClientAdapter
{
    Q_OBJECT
public:
    explicit CCreateOrder(QWidget* parent = nullptr);
    ~CCreateOrder() override;

    // 0 when the contract has a positive bid and offer (kept, and the order's contract
    // set); 1 otherwise, and the dialog must not be shown.
    int PrepareNew(const std::wstring& contract);
    // The same check on the order's contract; on success the whole order is copied.
    int PrepareModify(const COrder& order);
    // Builds the face from the order and registers for quotes (the window's creation).
    // show() and exec() run it when it has not run yet.
    void Initialize();
    void GetOrder(COrder& out) const { out = m_order; }
    void SetSide(int buy);
    void SwitchLanguage(int language) override;
    // The quote listener: runs on the core's dispatch thread, posts a copy, touches nothing.
    int ReceiveWHData(const CFidData* data) override;
    // The Buy/Sell button.
    void SubmitOrder();
    // The account checks of the dialog on the texts of the account and contract boxes.
    int AccountMatchesContract() const;

    int exec() override;
    void setVisible(bool visible) override;

    // The modeless dialogs that are open, in the order they were opened.
    static const std::vector<CCreateOrder*>& OpenOrderDialogs();

    // The small chart beside the dialog comes from the chart windows: a factory that
    // creates it for a dialog. Without one the Charting button is disabled.
    using MiniChartFactory = std::function<CDockableDialog*(ITraderManager& hub, CCreateOrder& dialog)>;
    static void setMiniChartFactory(MiniChartFactory factory);

    ITraderManager* m_pManager = nullptr;
    ITradeCore* m_pCore = nullptr;
    CDockableDialog* m_miniChart = nullptr;
    COrder m_order;
    std::wstring m_bidText, m_offerText;
    double m_pips = 0.0;
    int m_lotSize = 10000;
    int m_mode = 0;
    int m_selfOwned = 0;
    std::map<std::wstring, CAccount> m_accounts;

    // Tests and the hub find controls by their id ("ctl_<id>").
    QWidget* control(int id) const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void createControls();
    void applyLayout(int orderType);
    void refreshPrices();
    void writePrices(const QString& price);
    void recomputeLimits();
    void showPrices();
    void loadContract();
    void showLotText();
    void loadWorkingOrder();
    void onQuote(const CFidData& data);
    void onContractChanged();
    void onRadio(int id);
    void onStopBox();
    void onLimitBox();
    void applyStopRule();
    void applyLimitRule();
    void applyMaxPipsRule();
    void applyTrailingRule();
    void applyAccountRule();
    void searchAccount();
    void toggleMiniChart();
    void unregisterQuotes();
    void selectOrType(QComboBox* box, const QString& text);
    order_entry::OrderEntryForm readForm() const;
    bool limitOrStop() const;

    template <class W>
    W* make(int id, int x, int y, int w, int h);

    bool m_initialized = false;
    bool m_registered = false;
    bool m_listed = false;
    QFont m_font20;
    QFont m_font35;

    QComboBox* m_account = nullptr;     // 718
    QComboBox* m_contract = nullptr;    // 1003
    QComboBox* m_amount = nullptr;      // 721
    CFinanceEdit* m_rate = nullptr;     // 720
    QComboBox* m_gtc = nullptr;         // 1007
    QComboBox* m_trigger = nullptr;     // 1009
    QCheckBox* m_maxPipsBox = nullptr;  // 1037
    CFinanceEdit* m_maxPips = nullptr;  // 1010
    QComboBox* m_orderKind = nullptr;   // 1058
    QCheckBox* m_stopBox = nullptr;     // 1013
    CFinanceEdit* m_stop = nullptr;     // 1015
    QComboBox* m_stopTrigger = nullptr; // 1017
    QCheckBox* m_stopPipsBox = nullptr; // 1018
    CFinanceEdit* m_stopPips = nullptr; // 1019
    QCheckBox* m_limitBox = nullptr;    // 1014
    CFinanceEdit* m_limit = nullptr;    // 1016
    QComboBox* m_trailKind = nullptr;   // 1021
    CFinanceEdit* m_marketMove = nullptr; // 1022
    CFinanceEdit* m_orderMove = nullptr;  // 1023
    QPushButton* m_buySell = nullptr;   // 1
    QPushButton* m_switchSide = nullptr; // 1028
    QPushButton* m_cancel = nullptr;    // 2
    QPushButton* m_charting = nullptr;  // 1054
    QPushButton* m_search = nullptr;    // 1026
    QLabel* m_contractLine = nullptr;   // 1060
    QLabel* m_priceLine = nullptr;      // 1061
    QLabel* m_lotText = nullptr;        // 1068
    std::map<int, QWidget*> m_controls;
};
