#pragma once

#include "core/Records.h"
#include "core/Order.h"
#include "core/TradeCore.h"

#include <QString>

#include <string>

// What the hub asks of each dockable pane. A pane is a CPaneDialogEx (frame/PaneDialogEx.h)
// that also implements the interface of its kind; the hub finds it with dynamic_cast.
// Everything here runs on the user-interface thread. Orders are keyed by order_no.

enum class PaneKind {
    QuoteTiles,    // "ContractMdiView"
    PriceBoard,    // "ContractInfoList"
    WorkingOrders,
    PendingOrders,
    TradeHistory,
    OpenPositions,
    Summary,
    Chart,         // the docked chart pane and every further chart window
};

// The stable object name of a pane of a kind (the docking layout is stored by it):
// "ContractMdiView", "ContractInfoList", "WorkingOrder", "PendingOrder", "TradeHistory",
// "OpenPosition", "Summary", "Charting<number>". Panes use these names.
QString PaneObjectName(PaneKind kind, int number = 0);
// The string id of a pane's caption: 205, 204, 201, 218, 202, 199, 200, 169.
int PaneCaptionId(PaneKind kind);

class IWorkingOrderPane
{
public:
    virtual void InsertOrder(const COrder& order) = 0; // insert or rewrite
    virtual bool RemoveOrder(const COrder& order) = 0; // whether it was there
    virtual void ClearOrders() = 0;                    // order maps and tree
    // The quote listener registered for every contract (ITradeCore::AddAdapter).
    virtual IWHClientAdapter* QuoteListener() = 0;
    virtual ~IWorkingOrderPane() = default;
};

class IPendingOrderPane
{
public:
    virtual void InsertOrder(const COrder& order) = 0;
    virtual bool RemoveOrder(const COrder& order) = 0;
    virtual void ClearOrders() = 0; // both order maps and the tree
    virtual bool IsTreeEmpty() const = 0;
    virtual ~IPendingOrderPane() = default;
};

class ITradeHistoryPane
{
public:
    virtual void AddDone(const COrder& order) = 0;
    virtual void AddWithdrawn(const COrder& order) = 0;
    virtual void AddRejected(const COrder& order) = 0;
    // Removes the order from the done list; whether it was there.
    virtual bool RemoveDone(const COrder& order) = 0;
    virtual void ClearAll() = 0; // every list
    virtual ~ITradeHistoryPane() = default;
};

class IOpenPositionPane
{
public:
    virtual void OnPositionChange(const CPosition& position) = 0;
    virtual void SetAccountFilter(const std::wstring& account) = 0;
    virtual void ClearList() = 0;
    virtual void ResetCurrentRow() = 0; // current row marker := -1
    virtual void Refresh() = 0;         // after a done order moved to withdrawn
    virtual ~IOpenPositionPane() = default;
};

class ISummaryPane
{
public:
    virtual void OnSummaryChange(const CSummary& summary) = 0;
    virtual void BuildAccountMenu() = 0;      // at login
    virtual void RemoveUserMenu() = 0;        // removed and destroyed, when it exists
    virtual void SetAccountText(const std::wstring& text) = 0;
    virtual void ClearList() = 0;
    virtual void Refresh() = 0;               // after a done order moved to withdrawn
    virtual ~ISummaryPane() = default;
};

class IPriceBoardPane
{
public:
    virtual void InsertContract(const std::wstring& contract) = 0; // row + core registration
    virtual void RemoveContract(const std::wstring& contract) = 0;
    virtual void RemoveAll() = 0;                                  // list and contract-to-row map
    virtual IWHClientAdapter* QuoteListener() = 0;
    virtual ~IPriceBoardPane() = default;
};

class IQuoteTilePane
{
public:
    virtual bool HasBoard() const = 0; // whether the tile board exists
    virtual void InsertContract(const std::wstring& contract) = 0;
    virtual void RemoveContract(const std::wstring& contract) = 0;
    virtual void RemoveAll() = 0;
    virtual IWHClientAdapter* QuoteListener() = 0;
    virtual ~IQuoteTilePane() = default;
};

class IChartPane
{
public:
    virtual bool HasControl() const = 0;
    virtual void LoadContracts() = 0;
    virtual void SetLanguage(int language) = 0; // the control's SetLanguage
    virtual ~IChartPane() = default;
};

// The order message popup.
class IOrderPopup
{
public:
    // Takes over a copy of the order; kind 1..16.
    virtual void AddOrder(const COrder& order, int kind) = 0;
    virtual void SwitchLanguage(int language) = 0;
    virtual ~IOrderPopup() = default;
};
