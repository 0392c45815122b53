/*
 * Decides which accounts a user may see, keeps one session per user, and turns balances and fills
 * into list text. userMaySee is the single visibility rule, reached through accountsOf for the
 * account list here and directly by the order methods. Open positions are not stored: they are
 * added up from m_fills at each call, so a new fill shows at once. The methods that read or change
 * the books lock m_mutex themselves, while the visibility helpers expect it to be held.
 */
#include "brokersim/State.h"

#include "brokersim/BrokerText.h"

#include "platform/base/Numbers.h"

#include "SecretCompare.h"

#include <algorithm>
#include <map>

// Users, their sessions, the accounts they may see and what those accounts hold.

namespace brokersim {

// ---------------------------------------------------------------- who sees what (lock held)

bool State::userMaySee(const User& user, const Account& account) const
{
    // An account executive sees accounts with the same aeCode. The test for an empty code matters,
    // because otherwise an executive without one would match each account that also has none.
    // Other user types see just the codes in their own list.
    switch (user.type) {
    case kSupervisor: return true;
    case kAccountExecutive: return !user.aeCode.empty() && account.aeCode == user.aeCode;
    default: return std::find(user.accounts.begin(), user.accounts.end(), account.code) != user.accounts.end();
    }
}

std::vector<const Account*> State::accountsOf(const User& user) const
{
    // The pointers lead into m_accounts and must not outlive the caller's lock.
    std::vector<const Account*> out;
    for (const auto& [code, a] : m_accounts)
        if (userMaySee(user, a))
            out.push_back(&a);
    return out;
}

// ---------------------------------------------------------------- sessions

std::string State::checkLogin(const std::string& userId, const std::string& pwd, const std::string& computer)
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    // An unknown user and a wrong password give the same answer, and suspension is reported only
    // after the password has matched.
    if (!u || !equalSecret(u->password, pwd))
        return "F";
    if (u->suspended)
        return "S";
    auto session = m_sessions.find(userId);
    // A session on another computer blocks the login until it is ended; logging in again from the
    // same computer passes and simply rewrites the session.
    if (session != m_sessions.end() && session->second.computer != computer)
        return "X";
    m_sessions[userId] = Session{computer};
    return "P";
}

std::string State::logOut(const std::string& userId)
{
    std::lock_guard lock(m_mutex);
    // erase returns how many entries it removed, so logging out a user without a session gives
    // "F".
    return m_sessions.erase(userId) ? "T" : "F";
}

std::string State::changePwd(const std::string& userId, const std::string& oldPwd, const std::string& newPwd)
{
    std::lock_guard lock(m_mutex);
    auto it = m_users.find(userId);
    // An empty new password is refused like a wrong old one, with the password left unchanged.
    // Existing sessions are not touched by a change.
    if (it == m_users.end() || !equalSecret(it->second.password, oldPwd) || newPwd.empty())
        return "F";
    it->second.password = newPwd;
    return "P";
}

std::string State::getHeartBeat() const
{
    return "T";
}

// ---------------------------------------------------------------- users and accounts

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

std::string State::getOrderConfirmKey(const std::string& userId) const
{
    std::lock_guard lock(m_mutex);
    const User* u = findUser(userId);
    if (!u)
        return {};
    // Keys set on the user win. Without them they follow from the user type, using the same kinds
    // of key that streamKeysOf attaches to an order event: "ALL", an aeCode or account codes.
    std::vector<std::string> keys = u->orderKeys;
    if (keys.empty()) {
        if (u->type == kSupervisor)
            keys.emplace_back("ALL");
        else if (u->type == kAccountExecutive)
            keys.push_back(u->aeCode);
        else
            keys = u->accounts;
    }
    // All keys become fields of one record, not a record each; without keys the answer is empty
    // text.
    return keys.empty() ? std::string() : ListText().record(keys).text();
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
        // BASE_HKD is the base and counts as 1 whatever m_rates holds. A currency without a rate
        // is still listed, with rate 0.
        const double r = currency == "BASE_HKD" ? 1.0 : (rate == m_rates.end() ? 0.0 : rate->second);
        text.record({currency, platform::formatFixed(b.balanceCf, 2), platform::formatFixed(b.forwardValue, 2),
                     platform::formatFixed(b.adjustment, 2), platform::formatNumber(r)});
    }
    return text.text();
}

std::string State::getOpenPositions(const std::string& account) const
{
    std::lock_guard lock(m_mutex);
    struct Sum { long long buyQty = 0, sellQty = 0; double buyValue = 0, sellValue = 0; };
    std::map<std::string, Sum> sums;
    for (const auto& fl : m_fills) {
        if (fl.account != account)
            continue;
        // Buys and sells are summed apart, with values weighted by quantity: buying 2 at 1.10 and
        // 1 at 1.13 gives a value of 3.33 over 3, an average of 1.11.
        auto& s = sums[fl.contract];
        (fl.buy ? s.buyQty : s.sellQty) += fl.qty;
        (fl.buy ? s.buyValue : s.sellValue) += static_cast<double>(fl.qty) * fl.price;
    }
    ListText text;
    for (const auto& [code, s] : sums) {
        // Averages can fall between price steps, so they get two more digits than a price: 7 for
        // EUR/USD, 4 for XAU/USD.
        const int d = priceDecimals(code) + 2;
        // The quantity tests avoid dividing by zero when a contract was traded on one side only;
        // that side's average is then 0.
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
    // Gives one record per fill in the order the fills were stored, without netting. A sale of 3
    // shows 0 bought, 3 sold and -3 net, with the price in the sell column and zero in the buy
    // column.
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

} // namespace brokersim
