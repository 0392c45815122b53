#include "brokersim/State.h"

#include "brokersim/BrokerText.h"
#include "brokersim/ChartHistory.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <cmath>

namespace brokersim {
namespace {

bool equalSecret(const std::string& a, const std::string& b)
{
    // Compares without stopping at the first difference.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>((i < a.size() ? a[i] : 0) ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

std::string upper(std::string text)
{
    for (auto& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool isComboType(int type) { return type >= 4 && type <= 9; }

bool isWorking(const Order& o)
{
    const auto& s = o.f[status];
    return s == "OP" || s == "OS" || s == "PA" || s == "PD";
}

bool isPending(const Order& o) { return o.f[status] == "PA" || o.f[status] == "PD"; }

bool legWorking(const Order& o) { return o.f[status] == "DN" && o.f[sub_status] == "OS"; }

} // namespace

int priceDecimals(const std::string& contract)
{
    if (contract == "XAG/USD")
        return 4;
    if (contract == "XAU/USD")
        return 2;
    if (contract.size() > 1 && contract.find("JPY", 1) != std::string::npos)
        return 3;
    return 5;
}

int Order::number() const { return static_cast<int>(platform::parseLeadingInt(f[order_no])); }
int Order::type() const { return static_cast<int>(platform::parseLeadingInt(f[order_type])); }
bool Order::isBuy() const { return platform::parseLeadingInt(f[buy]) != 0; }
long long Order::quantity() const { return platform::parseLeadingInt(f[qty]); }

std::string Order::recordText() const
{
    ListText text;
    for (const auto& field : f)
        text.field(field);
    return text.endRecord().text();
}

State::State(Seed seed) : m_pathEpoch(chartClockNow())
{
    for (auto& u : seed.users)
        m_users[u.id] = std::move(u);
    for (auto& a : seed.accounts)
        m_accounts[a.code] = std::move(a);
    for (auto& c : seed.contracts) {
        m_paths.insert_or_assign(c.code, PricePath(c.code, (c.bid + c.offer) / 2, m_pathEpoch));
        m_contracts[c.code] = std::move(c);
    }
    m_rates = std::move(seed.rates);
    m_marginXag = seed.marginXag;
    m_marginXau = seed.marginXau;
    m_fills = std::move(seed.fills);
    for (auto& o : seed.orders)
        m_orders[o.number()] = std::move(o);
    m_nextOrderNo = seed.nextOrderNo;
    for (const auto& [no, o] : m_orders)
        m_nextOrderNo = std::max(m_nextOrderNo, no + 1);
    m_streamAddress = std::move(seed.streamAddress);
}

// ---------------------------------------------------------------- set-up and inspection

void State::addUser(const User& user)
{
    std::lock_guard lock(m_mutex);
    m_users[user.id] = user;
}

void State::addAccount(const Account& account)
{
    std::lock_guard lock(m_mutex);
    m_accounts[account.code] = account;
}

void State::addContract(const Contract& contract)
{
    std::lock_guard lock(m_mutex);
    m_paths.insert_or_assign(contract.code,
                             PricePath(contract.code, (contract.bid + contract.offer) / 2, m_pathEpoch));
    m_contracts[contract.code] = contract;
}

void State::setRate(const std::string& currency, double rate)
{
    std::lock_guard lock(m_mutex);
    m_rates[currency] = rate;
}

void State::setBalance(const std::string& account, const std::string& currency, const Balance& b)
{
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(account);
    if (it != m_accounts.end())
        it->second.balances[currency] = b;
}

void State::setMargins(double xag, double xau)
{
    std::lock_guard lock(m_mutex);
    m_marginXag = xag;
    m_marginXau = xau;
}

void State::addFill(const Fill& fill)
{
    std::lock_guard lock(m_mutex);
    m_fills.push_back(fill);
}

bool State::setQuote(const std::string& contract, double bid, double offer)
{
    QuoteEvent event{contract, bid, offer};
    {
        std::lock_guard lock(m_mutex);
        auto it = m_contracts.find(contract);
        if (it == m_contracts.end())
            return false;
        it->second.bid = bid;
        it->second.offer = offer;
    }
    std::vector<QuoteListener> listeners;
    {
        std::lock_guard lock(m_listenerMutex);
        for (const auto& [id, l] : m_quoteListeners)
            listeners.push_back(l);
    }
    for (const auto& l : listeners)
        l(event);
    return true;
}

void State::setChartHistory(const std::string& contract, int chartType, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_chartOverrides[{contract, chartType}] = text;
}

void State::logOutEveryone()
{
    std::lock_guard lock(m_mutex);
    m_sessions.clear();
}

std::optional<User> State::user(const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(id);
    return u ? std::optional<User>(*u) : std::nullopt;
}

std::optional<Contract> State::contract(const std::string& code) const
{
    std::lock_guard lock(m_mutex);
    const Contract* c = findContract(code);
    return c ? std::optional<Contract>(*c) : std::nullopt;
}

std::optional<PricePath> State::pricePath(const std::string& code) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_paths.find(code);
    return it == m_paths.end() ? std::nullopt : std::optional<PricePath>(it->second);
}

std::optional<Contract> State::contractByFeedCode(const std::string& lastFive) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& [code, c] : m_contracts) {
        const auto& s = c.feedSymbol;
        if (s.size() >= lastFive.size() && s.compare(s.size() - lastFive.size(), lastFive.size(), lastFive) == 0
            && !lastFive.empty())
            return c;
    }
    return std::nullopt;
}

std::vector<Contract> State::contracts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Contract> out;
    for (const auto& [code, c] : m_contracts)
        out.push_back(c);
    return out;
}

std::vector<Account> State::accounts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Account> out;
    for (const auto& [code, a] : m_accounts)
        out.push_back(a);
    return out;
}

std::optional<Order> State::order(int orderNo) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_orders.find(orderNo);
    return it == m_orders.end() ? std::nullopt : std::optional<Order>(it->second);
}

std::vector<Order> State::orders() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Order> out;
    for (const auto& [no, o] : m_orders)
        out.push_back(o);
    return out;
}

std::vector<Fill> State::fills() const
{
    std::lock_guard lock(m_mutex);
    return m_fills;
}

bool State::isLoggedIn(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    return m_sessions.count(userId) != 0;
}

// ---------------------------------------------------------------- helpers (lock held)

const User* State::findUser(const std::string& id) const
{
    auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &it->second;
}

const Contract* State::findContract(const std::string& code) const
{
    auto it = m_contracts.find(code);
    return it == m_contracts.end() ? nullptr : &it->second;
}

bool State::userMaySee(const User& user, const Account& account) const
{
    switch (user.type) {
    case kSupervisor: return true;
    case kAccountExecutive: return !user.aeCode.empty() && account.aeCode == user.aeCode;
    default: return std::find(user.accounts.begin(), user.accounts.end(), account.code) != user.accounts.end();
    }
}

std::vector<const Account*> State::accountsOf(const User& user) const
{
    std::vector<const Account*> out;
    for (const auto& [code, a] : m_accounts)
        if (userMaySee(user, a))
            out.push_back(&a);
    return out;
}

std::string State::formatPrice(const std::string& contract, double value) const
{
    return platform::formatFixed(value, priceDecimals(contract));
}

double State::marketPrice(const std::string& contract, bool buyer) const
{
    const Contract* c = findContract(contract);
    if (!c)
        return 0.0;
    return buyer ? c->offer : c->bid;
}

Order* State::findOrder(long long orderNo)
{
    auto it = m_orders.find(static_cast<int>(orderNo));
    return it == m_orders.end() ? nullptr : &it->second;
}

bool State::validInput(const OrderInput& in) const
{
    const User* u = findUser(in.inputBy);
    if (!u || u->suspended || !equalSecret(u->password, in.password))
        return false;
    auto acc = m_accounts.find(in.accode);
    if (acc == m_accounts.end() || !userMaySee(*u, acc->second))
        return false;
    if (!findContract(in.contract) || in.qty <= 0 || in.orderType < 0 || in.orderType > 10)
        return false;
    if (in.orderType != 0 && platform::parseLeadingDouble(in.price) <= 0.0)
        return false;
    return true;
}

void State::applyInput(Order& o, const OrderInput& in, bool legsOnly) const
{
    const auto price = [&](const std::string& text) {
        return formatPrice(in.contract.empty() ? o.f[OrderField::contract] : in.contract, platform::parseLeadingDouble(text));
    };
    if (!legsOnly) {
        o.f[accode] = in.accode;
        o.f[OrderField::contract] = in.contract;
        o.f[order_type] = std::to_string(in.orderType);
        o.f[info6] = in.fut_opt;
        o.f[buy] = in.buy ? "1" : "0";
        o.f[OrderField::price] = price(in.price);
        o.f[qty] = std::to_string(in.qty);
        o.f[order_trigger_side] = in.order_trigger_side;
        o.f[order_pips] = platform::formatNumber(in.order_pips);
        o.f[isGTC] = std::to_string(in.isGTC);
        o.f[AE] = in.AE;
    }
    o.f[stop_loss_price] = price(in.stop_loss_price);
    o.f[stop_earn_price] = price(in.stop_earn_price);
    o.f[trailing_order_price] = price(in.trailing_order_price);
    o.f[current_stop_price] = in.orderType == 3 ? price(in.trailing_order_price) : o.f[current_stop_price];
    o.f[trailing_market_move] = platform::formatNumber(in.trailing_market_move);
    o.f[trailing_order_move] = platform::formatNumber(in.trailing_order_move);
    o.f[stop_trigger_side] = in.stop_trigger_side;
    o.f[stop_pips] = platform::formatNumber(in.stop_pips);
}

void State::startOrder(Order& o, std::vector<Order>& out)
{
    if (o.type() == 0) {
        const double p = marketPrice(o.f[OrderField::contract], o.isBuy());
        fillOrder(o, p, out);
        return;
    }
    o.f[status] = "OP";
    o.f[sub_status] = "XX";
    out.push_back(o);
}

void State::fillOrder(Order& o, double p, std::vector<Order>& out)
{
    const auto now = nowText();
    o.f[status] = "DN";
    o.f[sub_status] = isComboType(o.type()) ? "OS" : "XX";
    o.f[done_price] = formatPrice(o.f[OrderField::contract], p);
    o.f[done_time] = now;
    m_fills.push_back(Fill{o.number(), o.f[accode], o.f[OrderField::contract], o.isBuy(), o.quantity(), p, now});
    out.push_back(o);
}

void State::fillLeg(Order& o, double p, std::vector<Order>& out)
{
    const auto now = nowText();
    o.f[sub_status] = "DN";
    o.f[leg_done_price] = formatPrice(o.f[OrderField::contract], p);
    o.f[leg_done_time] = now;
    m_fills.push_back(Fill{o.number(), o.f[accode], o.f[OrderField::contract], !o.isBuy(), o.quantity(), p, now});
    out.push_back(o);
}

std::vector<std::string> State::streamKeysOf(const Order& o) const
{
    std::vector<std::string> keys{upper(o.f[accode])};
    auto acc = m_accounts.find(o.f[accode]);
    if (acc != m_accounts.end() && !acc->second.aeCode.empty())
        keys.push_back(upper(acc->second.aeCode));
    keys.emplace_back("ALL");
    return keys;
}

void State::notifyOrders(const std::vector<Order>& changed)
{
    if (changed.empty())
        return;
    std::vector<OrderEvent> events;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& o : changed)
            events.push_back(OrderEvent{o, streamKeysOf(o)});
    }
    std::vector<OrderListener> listeners;
    {
        std::lock_guard lock(m_listenerMutex);
        for (const auto& [id, l] : m_orderListeners)
            listeners.push_back(l);
    }
    for (const auto& e : events)
        for (const auto& l : listeners)
            l(e);
}

// ---------------------------------------------------------------- broker-side changes

bool State::executeOrder(int orderNo, std::optional<double> p)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o)
            return false;
        if (legWorking(*o)) {
            const double legPrice = p ? *p : marketPrice(o->f[OrderField::contract], !o->isBuy());
            fillLeg(*o, legPrice, changed);
        } else if (isWorking(*o)) {
            fillOrder(*o, p ? *p : marketPrice(o->f[OrderField::contract], o->isBuy()), changed);
        } else {
            return false;
        }
    }
    notifyOrders(changed);
    return true;
}

bool State::rejectLeg(int orderNo)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o || !legWorking(*o))
            return false;
        o->f[sub_status] = "RJ";
        o->f[leg_done_time] = nowText();
        changed.push_back(*o);
    }
    notifyOrders(changed);
    return true;
}

bool State::rejectOrder(int orderNo, const std::string& reason, const std::string& by)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o || !isWorking(*o))
            return false;
        o->f[status] = "RJ";
        o->f[sub_status] = "XX";
        o->f[reject_reason] = reason;
        o->f[withdrawn_by] = by;
        o->f[done_time] = nowText();
        changed.push_back(*o);
    }
    notifyOrders(changed);
    return true;
}

bool State::setOrderStatus(int orderNo, const std::string& st, const std::string& sub)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o)
            return false;
        o->f[status] = st;
        o->f[sub_status] = sub;
        changed.push_back(*o);
    }
    notifyOrders(changed);
    return true;
}

// ---------------------------------------------------------------- listeners

int State::addOrderListener(OrderListener listener)
{
    std::lock_guard lock(m_listenerMutex);
    const int id = m_nextListenerId++;
    m_orderListeners[id] = std::move(listener);
    return id;
}

int State::addQuoteListener(QuoteListener listener)
{
    std::lock_guard lock(m_listenerMutex);
    const int id = m_nextListenerId++;
    m_quoteListeners[id] = std::move(listener);
    return id;
}

void State::removeListener(int id)
{
    std::lock_guard lock(m_listenerMutex);
    m_orderListeners.erase(id);
    m_quoteListeners.erase(id);
}

// ---------------------------------------------------------------- web methods

std::string State::checkLogin(const std::string& userId, const std::string& pwd, const std::string& computer)
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    if (!u || !equalSecret(u->password, pwd))
        return "F";
    if (u->suspended)
        return "S";
    auto session = m_sessions.find(userId);
    if (session != m_sessions.end() && session->second.computer != computer)
        return "X";
    m_sessions[userId] = Session{computer};
    return "P";
}

std::string State::logOut(const std::string& userId)
{
    std::lock_guard lock(m_mutex);
    return m_sessions.erase(userId) ? "T" : "F";
}

std::string State::changePwd(const std::string& userId, const std::string& oldPwd, const std::string& newPwd)
{
    std::lock_guard lock(m_mutex);
    auto it = m_users.find(userId);
    if (it == m_users.end() || !equalSecret(it->second.password, oldPwd) || newPwd.empty())
        return "F";
    it->second.password = newPwd;
    return "P";
}

std::string State::getUserType(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    return u ? std::to_string(u->type) : std::string();
}

std::string State::getAcct(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    if (!u)
        return {};
    ListText text;
    for (const Account* a : accountsOf(*u))
        text.record({a->code, a->name, a->aeCode, a->info});
    return text.text();
}

std::string State::getAllBalance(const std::string& account) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_accounts.find(account);
    if (it == m_accounts.end())
        return {};
    ListText text;
    for (const auto& [currency, b] : it->second.balances) {
        auto rate = m_rates.find(currency);
        const double r = currency == "BASE_HKD" ? 1.0 : (rate == m_rates.end() ? 0.0 : rate->second);
        text.record({currency, platform::formatFixed(b.balanceCf, 2), platform::formatFixed(b.forwardValue, 2),
                     platform::formatFixed(b.adjustment, 2), platform::formatNumber(r)});
    }
    return text.text();
}

std::string State::getDefaultContracts() const
{
    std::lock_guard lock(m_mutex);
    ListText text;
    for (const auto& [code, c] : m_contracts)
        text.record({c.code, c.info, platform::formatNumber(c.pips), c.feedSymbol, std::to_string(c.lotSize)});
    return text.text();
}

std::string State::getExchRate() const
{
    std::lock_guard lock(m_mutex);
    ListText text;
    for (const auto& [currency, rate] : m_rates)
        text.record({currency, platform::formatNumber(rate)});
    return text.text();
}

std::string State::recoverOrders(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    if (!u)
        return {};
    std::string text;
    for (const auto& [no, o] : m_orders) {
        auto acc = m_accounts.find(o.f[accode]);
        if (acc != m_accounts.end() && userMaySee(*u, acc->second))
            text += o.recordText();
    }
    return text;
}

std::string State::inputOrder(const OrderInput& in)
{
    std::vector<Order> changed;
    int number = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!validInput(in))
            return "0";
        number = m_nextOrderNo++;
        Order o;
        for (int i : {OrderField::price, stop_loss_price, stop_earn_price, current_stop_price,
                      trailing_order_price, done_price, leg_done_price})
            o.f[i] = formatPrice(in.contract, 0.0);
        o.f[order_code] = std::to_string(number);
        o.f[order_no] = std::to_string(number);
        o.f[info4] = nowText();
        o.f[info10] = "0";
        o.f[info25] = "0";
        o.f[created_by] = in.inputBy;
        o.f[margin_deficit] = "0";
        applyInput(o, in, false);
        if (m_accounts.at(in.accode).needsApproval) {
            o.f[status] = "PA";
            o.f[sub_status] = "XX";
            changed.push_back(o);
        } else {
            startOrder(o, changed);
        }
        m_orders[number] = o;
    }
    notifyOrders(changed);
    return std::to_string(number);
}

std::string State::amendComboOrder(long long orderNo, const OrderInput& in)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        const User* u = findUser(in.inputBy);
        if (!o || !legWorking(*o) || !u || !equalSecret(u->password, in.password))
            return "0";
        applyInput(*o, in, true);
        changed.push_back(*o);
    }
    notifyOrders(changed);
    return std::to_string(orderNo);
}

std::string State::withdrawOrder(long long orderNo, const std::string& withdrawBy)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o)
            return "0";
        if (legWorking(*o)) {
            o->f[sub_status] = "WD";
            o->f[leg_done_time] = nowText();
        } else if (isWorking(*o)) {
            o->f[status] = "WD";
            o->f[sub_status] = isComboType(o->type()) ? "WD" : "XX";
            o->f[done_time] = nowText();
        } else {
            return "0";
        }
        o->f[withdrawn_by] = withdrawBy;
        changed.push_back(*o);
    }
    notifyOrders(changed);
    return std::to_string(orderNo);
}

std::string State::getOpenPositions(const std::string& account) const
{
    std::lock_guard lock(m_mutex);
    struct Sum { long long buyQty = 0, sellQty = 0; double buyValue = 0, sellValue = 0; };
    std::map<std::string, Sum> sums;
    for (const auto& fl : m_fills) {
        if (fl.account != account)
            continue;
        auto& s = sums[fl.contract];
        (fl.buy ? s.buyQty : s.sellQty) += fl.qty;
        (fl.buy ? s.buyValue : s.sellValue) += static_cast<double>(fl.qty) * fl.price;
    }
    ListText text;
    for (const auto& [code, s] : sums) {
        const int d = priceDecimals(code) + 2;
        const double avgBuy = s.buyQty ? s.buyValue / static_cast<double>(s.buyQty) : 0.0;
        const double avgSell = s.sellQty ? s.sellValue / static_cast<double>(s.sellQty) : 0.0;
        text.record({code, std::to_string(s.buyQty), std::to_string(s.sellQty), std::to_string(s.buyQty - s.sellQty),
                     platform::formatFixed(avgBuy, d), platform::formatFixed(avgSell, d)});
    }
    return text.text();
}

std::string State::getOpenPositionsBreakDown(const std::string& account, const std::string& code) const
{
    std::lock_guard lock(m_mutex);
    ListText text;
    for (const auto& fl : m_fills) {
        if (fl.account != account || fl.contract != code)
            continue;
        const std::string zero = formatPrice(code, 0.0);
        const std::string p = formatPrice(code, fl.price);
        text.record({code, std::to_string(fl.buy ? fl.qty : 0), std::to_string(fl.buy ? 0 : fl.qty),
                     std::to_string(fl.buy ? fl.qty : -fl.qty), fl.buy ? p : zero, fl.buy ? zero : p});
    }
    return text.text();
}

std::string State::getHeartBeat() const
{
    return "T";
}

std::string State::supervisorApproveOrder(long long orderNo, const std::string&)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o || !isPending(*o))
            return "False";
        startOrder(*o, changed);
    }
    notifyOrders(changed);
    return "True";
}

std::string State::supervisorRejectOrder(long long orderNo, const std::string& msg, const std::string& by)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o || !isPending(*o))
            return "False";
        o->f[status] = "RJ";
        o->f[sub_status] = "XX";
        o->f[reject_reason] = msg;
        o->f[withdrawn_by] = by;
        o->f[done_time] = nowText();
        changed.push_back(*o);
    }
    notifyOrders(changed);
    return "True";
}

std::string State::supervisorManualApproveOrder(long long orderNo, double donePrice)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o || !isPending(*o) || donePrice <= 0.0)
            return "False";
        fillOrder(*o, donePrice, changed);
    }
    notifyOrders(changed);
    return "True";
}

std::string State::supervisorManualReInputOrder(long long orderNo)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o || !(isPending(*o) || o->f[status] == "RJ"))
            return "False";
        o->f[reject_reason].clear();
        o->f[withdrawn_by].clear();
        startOrder(*o, changed);
    }
    notifyOrders(changed);
    return "True";
}

std::string State::getOrderConfirmKey(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    if (!u)
        return {};
    std::vector<std::string> keys = u->orderKeys;
    if (keys.empty()) {
        if (u->type == kSupervisor)
            keys.emplace_back("ALL");
        else if (u->type == kAccountExecutive)
            keys.push_back(u->aeCode);
        else
            keys = u->accounts;
    }
    return keys.empty() ? std::string() : ListText().record(keys).text();
}

std::string State::getChartData(int rows, const std::string& code, int, int chartType) const
{
    const std::int64_t now = chartClockNow();
    const std::int64_t unit = chartType == kChartDaily ? 86400 : 60;
    rows = std::clamp(rows, 0, kMaxChartRecords);
    if (rows == 0)
        return {};
    const auto from = (now / unit - rows + 1) * unit;
    std::lock_guard lock(m_mutex);
    auto over = m_chartOverrides.find({code, chartType});
    if (over != m_chartOverrides.end())
        return over->second;
    const auto path = m_paths.find(code);
    if (path == m_paths.end())
        return {};
    return generateChartHistory(path->second, priceDecimals(code), from, now, chartType, now);
}

std::string State::getChartDataByInterval(const std::string& fromText, const std::string& toText,
                                          const std::string& code, int chartType) const
{
    const auto from = parseChartTime(fromText);
    const auto to = parseChartTime(toText);
    const std::int64_t now = chartClockNow();
    std::lock_guard lock(m_mutex);
    auto over = m_chartOverrides.find({code, chartType});
    if (over != m_chartOverrides.end())
        return over->second;
    const auto path = m_paths.find(code);
    if (path == m_paths.end() || !from || !to)
        return {};
    return generateChartHistory(path->second, priceDecimals(code), *from, *to, chartType, now);
}

std::string State::getMarginReqPerContract() const
{
    std::lock_guard lock(m_mutex);
    return ListText()
        .record({"XAU/USD", platform::formatNumber(m_marginXau)})
        .record({"XAG/USD", platform::formatNumber(m_marginXag)})
        .text();
}

std::string State::getWdsIp(const std::string&, const std::string&) const
{
    std::lock_guard lock(m_mutex);
    return m_streamAddress;
}

} // namespace brokersim
