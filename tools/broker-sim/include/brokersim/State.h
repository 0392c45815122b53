#pragma once

#include "brokersim/PricePath.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brokersim {

// User types as the broker reports them.
enum UserType : int { kSupervisor = 0, kClient = 1, kAccountExecutive = 2 };

struct User
{
    std::string id;
    std::string password;
    int type = kClient;
    std::string aeCode;                   // account executives: the accounts they look after
    std::vector<std::string> accounts;    // clients: their own accounts
    bool suspended = false;               // CheckLogin answers "S"
    std::vector<std::string> orderKeys;   // order-stream keys; empty: derived from the type
};

struct Balance
{
    double balanceCf = 0.0;
    double forwardValue = 0.0;
    double adjustment = 0.0;
};

struct Account
{
    std::string code;
    std::string name;
    std::string aeCode;
    std::string info;
    bool needsApproval = false;           // new orders wait for a supervisor ("PA")
    std::map<std::string, Balance> balances; // by currency, "BASE_HKD" included
};

struct Contract
{
    std::string code;                     // "EUR/USD"
    std::string info;                     // second field of the contract list
    double pips = 0.0001;
    std::string feedSymbol;               // its last five characters name the quote stream
    int lotSize = 100000;
    double bid = 0.0;
    double offer = 0.0;
};

// One execution behind a position.
struct Fill
{
    int orderNo = 0;
    std::string account;
    std::string contract;
    bool buy = true;
    long long qty = 0;
    double price = 0.0;
    std::string time;
};

// Index of each field of an order record.
enum OrderField : int {
    order_code = 0, order_no, accode, contract, info4, order_type, info6, buy, price, qty,
    info10, order_trigger_side, order_pips, stop_loss_price, stop_earn_price, current_stop_price,
    trailing_order_price, trailing_market_move, trailing_order_move, stop_trigger_side, stop_pips,
    done_price, leg_done_price, status, sub_status, info25, isGTC, info27, AE, done_time,
    leg_done_time, info31, info32, info33, reject_reason, created_by, withdrawn_by, margin_deficit,
    kOrderFieldCount
};

// An order as the broker keeps it: the 38 text fields of its record.
struct Order
{
    std::array<std::string, kOrderFieldCount> f;

    int number() const;
    int type() const;
    bool isBuy() const;
    long long quantity() const;
    // The record as broker list text: 38 fields each ended by "~:~", then "~%~".
    std::string recordText() const;
};

// The parameters of InputOrder and Amend_ComboOrder, by name.
struct OrderInput
{
    std::string accode, contract, fut_opt, price, order_trigger_side, AE, inputBy, password;
    std::string trailing_order_price, stop_loss_price, stop_trigger_side, stop_earn_price;
    int orderType = 0;
    int buy = 0;
    long long qty = 0;
    int isGTC = 0;
    int channel = 0;
    double order_pips = -1.0, trailing_market_move = -1.0, trailing_order_move = -1.0, stop_pips = 0.0;
};

// Pushed to order listeners after every change of an order, outside the state's lock.
struct OrderEvent
{
    Order order;
    std::vector<std::string> streamKeys;  // upper-case keys whose order stream gets the push
};

struct QuoteEvent
{
    std::string contract;
    double bid = 0.0;
    double offer = 0.0;
};

// Everything the broker knows at start.
struct Seed
{
    std::vector<User> users;
    std::vector<Account> accounts;
    std::vector<Contract> contracts;
    std::map<std::string, double> rates;  // currency -> rate to HKD
    double marginXag = 1500.0;            // margin per lot of XAG/USD
    double marginXau = 2000.0;            // margin per lot of XAU/USD
    std::vector<Fill> fills;
    std::vector<Order> orders;
    int nextOrderNo = 10001;
    std::string streamAddress = "127.0.0.1"; // answer of GetWDSIP
};

// The built-in demonstration data (users, accounts, contracts, rates, positions, orders).
Seed defaultSeed();

// The broker's shared state. Every operation is safe from any thread; one mutex guards
// the data. Listeners are called after the lock is released, from a snapshot of the
// listener list, so a listener may call back into the state. The web service and a
// streaming server share one State.
class State
{
public:
    explicit State(Seed seed = defaultSeed());
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // ---- set-up and inspection (tests, admin endpoint) ----
    void addUser(const User& user);              // replaces a user with the same id
    void addAccount(const Account& account);     // replaces by code
    void addContract(const Contract& contract);  // replaces by code
    void setRate(const std::string& currency, double rate);
    void setBalance(const std::string& account, const std::string& currency, const Balance& b);
    void setMargins(double xag, double xau);
    void addFill(const Fill& fill);
    bool setQuote(const std::string& contract, double bid, double offer);
    // Replaces the generated chart history of a contract for one chart type with a fixed text.
    void setChartHistory(const std::string& contract, int chartType, const std::string& text);
    void logOutEveryone();

    std::optional<User> user(const std::string& id) const;
    std::optional<Contract> contract(const std::string& code) const;
    // The price path of a contract: through its first quote when the State was made (or
    // when it was added), the source of its chart history and of the random walk.
    std::optional<PricePath> pricePath(const std::string& code) const;
    std::optional<Contract> contractByFeedCode(const std::string& lastFive) const;
    std::vector<Contract> contracts() const;
    std::vector<Account> accounts() const;
    std::optional<Order> order(int orderNo) const;
    std::vector<Order> orders() const;
    std::vector<Fill> fills() const;
    bool isLoggedIn(const std::string& userId) const;

    // ---- changes the broker makes by itself (tests and the demo trigger them) ----
    // Executes a working or pending order (a combined order's first leg) at the price,
    // or at the market when none is given. A done order whose second leg works has that
    // leg executed instead.
    bool executeOrder(int orderNo, std::optional<double> price = std::nullopt);
    // Ends the working second leg of a done combined order as rejected.
    bool rejectLeg(int orderNo);
    bool rejectOrder(int orderNo, const std::string& reason, const std::string& by);
    bool setOrderStatus(int orderNo, const std::string& status, const std::string& subStatus);

    // ---- listeners ----
    using OrderListener = std::function<void(const OrderEvent&)>;
    using QuoteListener = std::function<void(const QuoteEvent&)>;
    int addOrderListener(OrderListener listener);
    int addQuoteListener(QuoteListener listener);
    void removeListener(int id);

    // ---- the web methods: each returns the result text of its reply ----
    std::string checkLogin(const std::string& userId, const std::string& pwd, const std::string& computer);
    std::string logOut(const std::string& userId);
    std::string changePwd(const std::string& userId, const std::string& oldPwd, const std::string& newPwd);
    std::string getUserType(const std::string& userId) const;
    std::string getAcct(const std::string& userId) const;
    std::string getAllBalance(const std::string& account) const;
    std::string getDefaultContracts() const;
    std::string getExchRate() const;
    std::string recoverOrders(const std::string& userId) const;
    std::string inputOrder(const OrderInput& input);
    std::string amendComboOrder(long long orderNo, const OrderInput& input);
    std::string withdrawOrder(long long orderNo, const std::string& withdrawBy);
    std::string getOpenPositions(const std::string& account) const;
    std::string getOpenPositionsBreakDown(const std::string& account, const std::string& contract) const;
    std::string getHeartBeat() const;
    std::string supervisorApproveOrder(long long orderNo, const std::string& msg);
    std::string supervisorRejectOrder(long long orderNo, const std::string& msg, const std::string& by);
    std::string supervisorManualApproveOrder(long long orderNo, double donePrice);
    std::string supervisorManualReInputOrder(long long orderNo);
    std::string getOrderConfirmKey(const std::string& userId) const;
    std::string getChartData(int rows, const std::string& contract, int lastId, int chartType) const;
    std::string getChartDataByInterval(const std::string& from, const std::string& to,
                                       const std::string& contract, int chartType) const;
    std::string getMarginReqPerContract() const;
    std::string getWdsIp(const std::string& source, const std::string& location) const;

private:
    struct Session
    {
        std::string computer;
    };

    // All below run with m_mutex held; the ones that change an order append it to `out`.
    const User* findUser(const std::string& id) const;
    const Contract* findContract(const std::string& code) const;
    bool userMaySee(const User& user, const Account& account) const;
    std::vector<const Account*> accountsOf(const User& user) const;
    std::string formatPrice(const std::string& contract, double value) const;
    double marketPrice(const std::string& contract, bool buy) const;
    void startOrder(Order& order, std::vector<Order>& out);
    void fillOrder(Order& order, double price, std::vector<Order>& out);
    void fillLeg(Order& order, double price, std::vector<Order>& out);
    Order* findOrder(long long orderNo);
    void applyInput(Order& order, const OrderInput& input, bool legsOnly) const;
    bool validInput(const OrderInput& input) const;

    void notifyOrders(const std::vector<Order>& changed);
    std::vector<std::string> streamKeysOf(const Order& order) const;

    mutable std::mutex m_mutex;
    std::map<std::string, User> m_users;
    std::map<std::string, Account> m_accounts;
    std::map<std::string, Contract> m_contracts;
    std::int64_t m_pathEpoch = 0;                    // chart-clock time the paths start from
    std::map<std::string, PricePath> m_paths;
    std::map<std::string, double> m_rates;
    double m_marginXag = 0.0;
    double m_marginXau = 0.0;
    std::vector<Fill> m_fills;
    std::map<int, Order> m_orders;
    int m_nextOrderNo = 1;
    std::string m_streamAddress;
    std::map<std::string, Session> m_sessions;
    std::map<std::pair<std::string, int>, std::string> m_chartOverrides;

    mutable std::mutex m_listenerMutex;
    int m_nextListenerId = 1;
    std::map<int, OrderListener> m_orderListeners;
    std::map<int, QuoteListener> m_quoteListeners;
};

// Decimals of a contract's prices: 4 for "XAG/USD", 2 for "XAU/USD", 3 when "JPY" stands
// after the first character, else 5.
int priceDecimals(const std::string& contract);

} // namespace brokersim
