/*
 * Takes orders from input through approval, filling, rejection or withdrawal, keeping each as a
 * row of text fields indexed by name. The main order's state is in status; once a combo order is
 * done, sub_status carries the state of its second leg. Fills go to m_fills, from which positions
 * are computed. Methods that change an order share one pattern: edit under m_mutex, collect a copy
 * in changed, release the lock, then call notifyOrders. That order is required, since notifyOrders
 * takes m_mutex itself.
 */
#include "brokersim/State.h"

#include "brokersim/BrokerText.h"

#include "platform/base/Numbers.h"

#include "SecretCompare.h"

// Orders: their records, the web methods that place, amend and withdraw them, the
// supervisor's decisions, the changes the broker makes by itself, and the pushes that
// tell the order listeners.

namespace brokersim {

// Single-character fields are assigned as std::string values: gcc 12 warns falsely
// (-Wrestrict) on the inlined assignment of a one-character literal here.
using namespace std::string_literals;

namespace {

std::string upper(std::string text)
{
    // Changes ASCII letters only, so the result does not depend on the locale.
    for (auto& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool isComboType(int type) { return type >= 4 && type <= 9; }

// True while the main order is still undecided, which includes orders waiting for approval. The
// broker can therefore fill, reject or withdraw a pending order too.
bool isWorking(const Order& o)
{
    const auto& s = o.f[status];
    return s == "OP" || s == "OS" || s == "PA" || s == "PD";
}

bool isPending(const Order& o) { return o.f[status] == "PA" || o.f[status] == "PD"; }

// True once the main order is done and its second leg is still open. It cannot hold together with
// isWorking, because "DN" is not among the working states.
bool legWorking(const Order& o) { return o.f[status] == "DN" && o.f[sub_status] == "OS"; }

} // namespace

// The fields stay text, the form in which records are sent, and are parsed at each call. Changing
// a field thus changes these answers at once.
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

// ---------------------------------------------------------------- order handling (lock held)

Order* State::findOrder(long long orderNo)
{
    // The pointer leads into m_orders, so it is good only under the caller's lock.
    auto it = m_orders.find(static_cast<int>(orderNo));
    return it == m_orders.end() ? nullptr : &it->second;
}

double State::marketPrice(const std::string& contract, bool buyer) const
{
    const Contract* c = findContract(contract);
    if (!c)
        return 0.0;
    // A buyer pays the offer and a seller receives the bid; an unknown contract gives 0.0 instead
    // of failing.
    return buyer ? c->offer : c->bid;
}

// Checks the user first, then the account and that user's right to see it, then the order itself.
// inputOrder relies on a true result meaning that the account and contract both exist.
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
    // Type 0 is filled at the market price, so it alone may come without a positive price of its
    // own.
    if (in.orderType != 0 && platform::parseLeadingDouble(in.price) <= 0.0)
        return false;
    return true;
}

// With legsOnly the account, contract, side, quantity and main price stay as they were, so an
// amendment cannot alter what has already been filled.
void State::applyInput(Order& o, const OrderInput& in, bool legsOnly) const
{
    const auto price = [&](const std::string& text) {
        // Input without a contract, possible in an amendment, falls back to the order's own
        // contract to find the number of digits.
        return formatPrice(in.contract.empty() ? o.f[OrderField::contract] : in.contract, platform::parseLeadingDouble(text));
    };
    if (!legsOnly) {
        o.f[accode] = in.accode;
        o.f[OrderField::contract] = in.contract;
        o.f[order_type] = std::to_string(in.orderType);
        o.f[info6] = in.fut_opt;
        o.f[buy] = in.buy ? "1"s : "0"s;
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
    // Type 3 starts its current stop at the trailing price. For other types the field keeps its
    // value, which inputOrder has set to a formatted zero.
    o.f[current_stop_price] = in.orderType == 3 ? price(in.trailing_order_price) : o.f[current_stop_price];
    o.f[trailing_market_move] = platform::formatNumber(in.trailing_market_move);
    o.f[trailing_order_move] = platform::formatNumber(in.trailing_order_move);
    o.f[stop_trigger_side] = in.stop_trigger_side;
    o.f[stop_pips] = platform::formatNumber(in.stop_pips);
}

void State::startOrder(Order& o, std::vector<Order>& out)
{
    // Type 0 is done at once at the current market price; other types become open and wait for
    // executeOrder. Either branch adds one copy to out, so callers must not add another.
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
    // For combo types, 4 to 9, "OS" opens the second leg and makes legWorking true; for the others
    // "XX" leaves nothing further to fill.
    o.f[sub_status] = isComboType(o.type()) ? "OS" : "XX";
    o.f[done_price] = formatPrice(o.f[OrderField::contract], p);
    o.f[done_time] = now;
    // The fill keeps p as given, while done_price holds it rounded to the contract's digits, so
    // averages are computed from the unrounded price.
    m_fills.push_back(Fill{o.number(), o.f[accode], o.f[OrderField::contract], o.isBuy(), o.quantity(), p, now});
    out.push_back(o);
}

void State::fillLeg(Order& o, double p, std::vector<Order>& out)
{
    const auto now = nowText();
    o.f[sub_status] = "DN";
    o.f[leg_done_price] = formatPrice(o.f[OrderField::contract], p);
    o.f[leg_done_time] = now;
    // The leg closes the main order, so its fill takes the opposite side with the same quantity:
    // after buying 2, the leg sells 2 and the net position is 0.
    m_fills.push_back(Fill{o.number(), o.f[accode], o.f[OrderField::contract], !o.isBuy(), o.quantity(), p, now});
    out.push_back(o);
}

std::vector<std::string> State::streamKeysOf(const Order& o) const
{
    // An event carries the account code, the account's aeCode if it has one, and "ALL". The first
    // two are put in upper case, so whoever compares keys must do so too.
    std::vector<std::string> keys{upper(o.f[accode])};
    auto acc = m_accounts.find(o.f[accode]);
    if (acc != m_accounts.end() && !acc->second.aeCode.empty())
        keys.push_back(upper(acc->second.aeCode));
    keys.emplace_back("ALL");
    return keys;
}

// ---------------------------------------------------------------- pushes

void State::notifyOrders(const std::vector<Order>& changed)
{
    // Must be called without m_mutex held, as the keys are looked up under it here.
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
    // Events go out in the order of changed, each to all copied listeners before the next. With no
    // lock held, a listener may call State, and may find the order already further on than the
    // copy it was given.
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
        // One call fills one stage: the first fills the main order, and for a combo type a second
        // call fills the leg. A finished order gives false.
        if (legWorking(*o)) {
            // The leg trades the other way, so the side is reversed: the leg of a buy order sells
            // at the bid. A price passed in replaces the market price.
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
        // Only the leg is rejected. status stays "DN" and the main fill stays in m_fills, so the
        // position remains open.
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
        // Writes both texts without checking the current state or the values, and records no fill,
        // so positions do not follow a status set this way.
        o->f[status] = st;
        o->f[sub_status] = sub;
        changed.push_back(*o);
    }
    notifyOrders(changed);
    return true;
}

// ---------------------------------------------------------------- web methods

std::string State::recoverOrders(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    if (!u)
        return {};
    std::string text;
    for (const auto& [no, o] : m_orders) {
        auto acc = m_accounts.find(o.f[accode]);
        // Orders whose account is no longer known are left out, even for a supervisor.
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
        // The number is taken only after the input has passed, so a refused order uses none up.
        number = m_nextOrderNo++;
        Order o;
        // Gives each price field a zero with the contract's digits, so prices not reached yet are
        // not sent as empty fields. applyInput must come afterwards, as it overwrites several of
        // them.
        for (int i : {OrderField::price, stop_loss_price, stop_earn_price, current_stop_price,
                      trailing_order_price, done_price, leg_done_price})
            o.f[i] = formatPrice(in.contract, 0.0);
        o.f[order_code] = std::to_string(number);
        o.f[order_no] = std::to_string(number);
        o.f[info4] = nowText();
        o.f[info10] = "0"s;
        o.f[info25] = "0"s;
        o.f[created_by] = in.inputBy;
        o.f[margin_deficit] = "0"s;
        applyInput(o, in, false);
        // at() cannot throw here, because validInput has found the account under the same lock.
        if (m_accounts.at(in.accode).needsApproval) {
            o.f[status] = "PA";
            o.f[sub_status] = "XX";
            changed.push_back(o);
        } else {
            // A market order may be filled already at this point, before it is in m_orders. This
            // works because order_no was set above, and fillOrder reads the number from it for the
            // fill.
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
        // Amending is possible only while the leg is open, and needs the password of the user
        // named in the input. The order's main part is already filled by then.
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
        // Withdrawing the leg leaves status at "DN" and keeps the main fill. Withdrawing an order
        // before it is filled also ends the leg of a combo type, which then shows "WD" in both
        // fields.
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

std::string State::supervisorApproveOrder(long long orderNo, const std::string&)
{
    std::vector<Order> changed;
    {
        std::lock_guard lock(m_mutex);
        Order* o = findOrder(orderNo);
        if (!o || !isPending(*o))
            return "False";
        // A market order gets the price at the moment of approval, not that of its input; other
        // types become open.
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
        // Narrower than rejectOrder: an order that is already open can no longer be rejected this
        // way.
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
        // Fills at the given price whatever the order type, so a type that would normally wait is
        // done at once. A price of zero or less is refused.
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
        // Takes pending orders and rejected ones. An order with only its leg rejected has status
        // "DN" and does not qualify, so its main part cannot be filled twice.
        if (!o || !(isPending(*o) || o->f[status] == "RJ"))
            return "False";
        // The traces of the rejection must go before startOrder, which copies the order for the
        // listeners.
        o->f[reject_reason].clear();
        o->f[withdrawn_by].clear();
        startOrder(*o, changed);
    }
    notifyOrders(changed);
    return "True";
}

} // namespace brokersim
