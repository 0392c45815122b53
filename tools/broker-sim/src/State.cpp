/*
 * Loads the seed into maps guarded by m_mutex, and gives inspection calls copies made under that
 * lock, so their results stay valid after later changes. The constructor fills the maps once; the
 * setters then add or replace single entries. Lookups such as findUser return raw pointers and
 * rely on the caller already holding the lock. Listeners sit behind m_listenerMutex, and setQuote
 * takes the two mutexes one after the other, then calls the listeners with neither held.
 */
#include "brokersim/State.h"

#include "brokersim/ChartHistory.h"

#include "platform/base/Numbers.h"

#include <algorithm>

// The simulated broker's books: set-up, inspection and listeners here; the web methods
// live by subject in StateAccounts.cpp, StateOrders.cpp and StateMarketData.cpp.

namespace brokersim {

// The metals are matched by their full code before the general rule. The JPY search starts at
// index 1, so USD/JPY matches at index 4 and gets 3 digits, while JPY/USD has it only at index 0
// and falls through to 5.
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

State::State(Seed seed) : m_pathEpoch(chartClockNow())
{
    for (auto& u : seed.users)
        m_users[u.id] = std::move(u);
    for (auto& a : seed.accounts)
        m_accounts[a.code] = std::move(a);
    for (auto& c : seed.contracts) {
        // The path starts from the mid price: 1.1000 and 1.1002 give 1.1001. It must be built
        // before the contract is moved into m_contracts, since the move can leave c.code empty.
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
    // Raises the counter above the highest seeded number, so a new order cannot overwrite a seeded
    // one: a seed counter of 100 with an order 250 present gives 251.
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
    // Replacing a contract also replaces its path, restarted from the new mid price but with the
    // epoch taken at construction. One lock covers both, so no reader sees the new path with the
    // old contract.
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
    // A balance for an unknown account is dropped silently; no account is created for it.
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

// Returns false for an unknown contract before any listener is told. The price path is left alone,
// so only bid and offer change.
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
    // Copying the listeners lets them run without either mutex, so one may call back into State or
    // remove itself. A listener removed after the copy can still receive this event.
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
    // Keyed by contract and chart type together, and accepted even when the contract is unknown;
    // the chart methods return this text as it stands instead of generating history.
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
    // Matches the end of the feed symbol, so "12345" finds "AB12345". The size test comes first to
    // keep the subtraction from wrapping below zero, and an empty text matches nothing. If several
    // symbols fit, the first in map order wins.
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

// ---------------------------------------------------------------- lookups (lock held)

const User* State::findUser(const std::string& id) const
{
    // The pointer leads into the map itself, so it may be used only until the caller releases
    // m_mutex.
    auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &it->second;
}

const Contract* State::findContract(const std::string& code) const
{
    auto it = m_contracts.find(code);
    return it == m_contracts.end() ? nullptr : &it->second;
}

std::string State::formatPrice(const std::string& contract, double value) const
{
    return platform::formatFixed(value, priceDecimals(contract));
}

// ---------------------------------------------------------------- listeners

int State::addOrderListener(OrderListener listener)
{
    std::lock_guard lock(m_listenerMutex);
    // Both kinds of listener draw ids from one counter, so an id belongs to one map only and
    // removeListener can erase it from both without knowing the kind.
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

} // namespace brokersim
