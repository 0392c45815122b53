/*
 * Answers questions about the logged-in user from what Login and the worker threads have stored,
 * without a web-service call. Getters for cached data take the lock for one read and hand out
 * copies, so two calls in a row may see different states, for instance around a logout. Missing
 * entries come back as an empty string, 0 or false.
 */
#include "core/VukaCore.h"

#include <chrono>
#include <ctime>

// What the core holds for the logged-in user: user, accounts, contracts, positions and
// summaries, each read under its lock.

// ---- getters ----

int CVukaCore::GetConnectID(int)
{
    return 0;
}

int CVukaCore::GetUserType()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_userType;
}

std::wstring CVukaCore::GetAECode(const std::wstring& account)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_accounts.find(account);
    return it == m_accounts.end() ? std::wstring() : it->second.ae_code;
}

std::wstring CVukaCore::GetPassWord()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_password;
}

std::wstring CVukaCore::GetUserID()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_userId;
}

std::wstring CVukaCore::GetACName(const std::wstring& account)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_accounts.find(account);
    return it == m_accounts.end() ? std::wstring() : it->second.name;
}

bool CVukaCore::SetCurAccount(const std::wstring& account)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    // Only an account from the login list can become current; an unknown one leaves the present
    // choice standing.
    if (m_accounts.find(account) == m_accounts.end())
        return false;
    m_curAccount = account;
    return true;
}

std::wstring CVukaCore::GetCurAccount()
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    return m_curAccount;
}

double CVukaCore::GetContractPips(const std::wstring& contract)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_contracts.find(contract);
    // 0.0 means that the contract is not cached, so check before dividing by it; the lot size
    // below works likewise.
    return it == m_contracts.end() ? 0.0 : it->second.pips;
}

int CVukaCore::GetContractLotSize(const std::wstring& contract)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    auto it = m_contracts.find(contract);
    return it == m_contracts.end() ? 0 : it->second.lot_size;
}

std::wstring CVukaCore::GetServerTime()
{
    // The time comes from the core's clock and is shown in this machine's time zone; 3 February
    // 2024, 14:05:09 gives "02/03/2024 14:05:09".
    const std::time_t now = std::chrono::system_clock::to_time_t(m_clock->Now());
    std::tm local{};
    // The _r form writes to our own struct, so threads do not share a static buffer.
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%m/%d/%Y %H:%M:%S", &local);
    std::wstring wide;
    for (const char* p = text; *p; ++p)
        wide.push_back(static_cast<unsigned char>(*p));
    return wide;
}

bool CVukaCore::GetAccountCache(std::map<std::wstring, CAccount>& accounts)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    // On false the caller's map keeps its old contents, here and in GetContractCache.
    if (m_accounts.empty())
        return false;
    accounts = m_accounts;
    return true;
}

bool CVukaCore::GetContractCache(std::map<std::wstring, CContract>& contracts)
{
    std::lock_guard<std::mutex> lock(m_cacheLock);
    if (m_contracts.empty())
        return false;
    contracts = m_contracts;
    return true;
}

bool CVukaCore::GetPosition(const std::wstring& contract, CPosition& position)
{
    return m_positions->Get(contract, position);
}

bool CVukaCore::GetSummary(const std::wstring& currency, CSummary& summary)
{
    return m_summaries->Get(currency, summary);
}
