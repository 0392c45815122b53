#pragma once

#include "core/Export.h"
#include "core/Records.h"
#include "core/TradeCore.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// What the open positions and the summaries need of the core that owns them.
class VUKA_CORE_API IPositionOwner
{
public:
    virtual ~IPositionOwner() = default;
    // The cached value of a quote field (empty when none).
    virtual std::wstring QuoteValue(const std::wstring& contract, int fid) = 0;
    virtual std::wstring CurrentAccount() = 0;
    virtual int CurrentUserType() = 0;
    // The exchange rate of a currency from the rate cache; 0.0 when it has none.
    virtual double ExchangeRate(const std::wstring& currency) = 0;
    // Replies of the web methods GetOpenPositions, GetAllBalance and GetMarginReq_PerContract.
    virtual std::wstring OpenPositionsReply(const std::wstring& account) = 0;
    virtual std::wstring BalanceReply(const std::wstring& account) = 0;
    virtual std::wstring MarginReply() = 0;
    // Reports; called with no lock of the positions held.
    virtual void PositionChanged(CPosition* position) = 0;
    virtual void SummaryChanged(CSummary* summary) = 0;
};

// The consolidated summary's currency.
inline constexpr const wchar_t* kBaseSummary = L"BASE_HKD";

// The open positions of the current account, kept current from the quotes. Its lock
// (the position lock) also guards the summaries; every report is made after it is
// released. Lock order: the position lock may be held while the quote cache is read,
// never the other way round.
class CSummaryStatus;

class VUKA_CORE_API COpenPosition : public IWHClientAdapter
{
public:
    explicit COpenPosition(IPositionOwner& owner);

    // A quote-time value (field 47) marks the contract's position for recomputation.
    int ReceiveWHData(const CFidData* data) override;
    // Reloads the positions from the web service and computes their profit.
    void Load();
    // Recomputes the changed positions, the summaries of their currencies and the
    // consolidated summary (once a second on the refresh thread).
    void Recalculate(CSummaryStatus& summaries);
    bool Get(const std::wstring& contract, CPosition& position) const;
    std::map<std::wstring, CPosition> Snapshot() const;
    // Forgets every position (at logout: they belong to the user who leaves).
    void Clear();

private:
    friend class CSummaryStatus;
    // Profit and loss from the current quote; false when nothing changed (a crossed quote).
    bool computeProfit(CPosition& position);

    IPositionOwner& m_owner;
    mutable std::mutex m_lock;
    std::map<std::wstring, CPosition> m_positions;
};

// The summary of every currency and the consolidated one ("BASE_HKD").
class VUKA_CORE_API CSummaryStatus
{
public:
    CSummaryStatus(IPositionOwner& owner, COpenPosition& positions);

    // Loads the margins per contract and, for a client (user type 1), the balances.
    void Initialize();
    // Reloads the balances and updates every summary.
    void Load();
    bool Get(const std::wstring& currency, CSummary& summary) const;
    double XagMargin() const;
    double XauMargin() const;
    // Forgets every summary and the margins (at logout).
    void Clear();

private:
    friend class COpenPosition;
    void recalculate();
    // Under the position lock; appends what is to be reported.
    void updateSummary(const std::wstring& currency, std::vector<CSummary>& reports);
    void consolidate(std::vector<CSummary>& reports);
    void report(const std::vector<CPosition>& positions, const std::vector<CSummary>& summaries);

    IPositionOwner& m_owner;
    COpenPosition& m_positions;
    std::map<std::wstring, CSummary> m_summaries;
    double m_xagMargin = 0.0;
    double m_xauMargin = 0.0;
};
