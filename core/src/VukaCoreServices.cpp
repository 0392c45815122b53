/*
 * Forwards supervisor actions, chart and margin queries, and listener registration without
 * touching the core's caches or locks. Web-service calls run on the caller's thread and return
 * their reply unparsed, so the caller waits for the answer and interprets it. Listeners go to the
 * quote stream only; order pushes reach the core through its own adapter on the order stream.
 */
#include "core/VukaCore.h"

// The calls the core hands straight on to the web service and to the quote stream.

// ---- supervisor and web data ----

bool CVukaCore::Supervisor_ApproveOrder(int orderNo, const std::wstring& message)
{
    return m_soap->Supervisor_ApproveOrder(orderNo, message);
}

bool CVukaCore::Supervisor_RejectOrder(int orderNo, const std::wstring& message, const std::wstring& rejectedBy)
{
    return m_soap->Supervisor_RejectOrder(orderNo, message, rejectedBy);
}

bool CVukaCore::Supervisor_ManualApproveOrder(int orderNo, double donePrice)
{
    return m_soap->Supervisor_ManualApproveOrder(orderNo, donePrice);
}

bool CVukaCore::Supervisor_ManualReInputOrder(int orderNo)
{
    return m_soap->Supervisor_ManualReInputOrder(orderNo);
}

std::wstring CVukaCore::GetChartData(int row, const std::wstring& contract, int lastId, int chartType)
{
    return m_soap->GetChartData(row, contract, lastId, chartType);
}

std::wstring CVukaCore::GetChartDataByTime(const std::wstring& from, const std::wstring& to,
                                           const std::wstring& contract, int chartType)
{
    return m_soap->GetChartDataByInterval(from, to, contract, chartType);
}

std::wstring CVukaCore::GetMarginReq_PerContract()
{
    return m_soap->GetMarginReq_PerContract();
}

std::wstring CVukaCore::GetOpenPositions_BreakDown(const std::wstring& account, const std::wstring& contract)
{
    return m_soap->GetOpenPositions_BreakDown(account, contract);
}

std::wstring CVukaCore::GetOpenPosition_All(const std::wstring& account)
{
    // Covers the one account passed in, and is the same request that feeds the core's own
    // positions.
    return m_soap->GetOpenPositions(account);
}

std::wstring CVukaCore::GetWDSIP()
{
    return m_soap->GetWDSIP();
}

// ---- streams ----

int CVukaCore::AddAdapter(IWHClientAdapter* listener, const std::wstring&, int)
{
    // The contract and the number are ignored; the listener alone is registered, next to the
    // core's own positions.
    return m_fid->AddAdapter(listener);
}

int CVukaCore::RemoveAdapter(IWHClientAdapter* listener, int)
{
    m_fid->RemoveAdapter(listener);
    // Always 0, whether or not the listener was registered.
    return 0;
}

int CVukaCore::UpdateAdapter(IWHClientAdapter* listener)
{
    return m_fid->UpdateAdapter(listener);
}

int CVukaCore::UpdateAdapter(const std::wstring& contract, IWHClientAdapter* listener)
{
    return m_fid->UpdateAdapter(contract, listener);
}

std::wstring CVukaCore::GetFidValue(const std::wstring& contract, int fid)
{
    return m_fid->GetFidValue(contract, fid);
}

int CVukaCore::Reconnect(int stream)
{
    // The numbers match those of OnNetStatusChange: 1 for quotes, 2 for orders. Any other value, 0
    // for the web service included, reconnects nothing and returns 0.
    if (stream == 1)
        return m_fid->Reconnect();
    if (stream == 2)
        return m_orderStream->Reconnect();
    return 0;
}
