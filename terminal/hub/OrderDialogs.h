#pragma once

#include "core/Order.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// An order dialog request (ITraderManager::ShowOrderDialog after the quick-order test).
struct OrderRequest
{
    std::wstring contract;
    int kind = 0;  // order type 0..10 (kind 11 with trade mode 0 arrives as 0)
    int side = 0;  // 0 sell, 1 buy
    std::optional<std::wstring> price;
    int amount = 0;
    int mode = 0;  // OrderDialogMode
};

// The order entry dialogs as the hub uses them (built by the order entry part). Runs on
// the user-interface thread.
class IOrderDialogs
{
public:
    // Creates and shows a modeless, self-owned order dialog; false (nothing shown) when it
    // refuses to prepare (no positive bid or offer known).
    virtual bool OpenOrderDialog(const OrderRequest& request, bool topMost) = 0;
    // The modal modification of a cached order; true with the order the dialog built when
    // it ended with OK.
    virtual bool RunModifyDialog(const COrder& cached, COrder& built) = 0;
    // The modal trade option dialog; true on OK with the chosen values.
    virtual bool RunTradeOption(int& tradeMode, double& maxPips) = 0;
    // The modal account search; the chosen code, or none.
    virtual std::optional<std::wstring> RunSearchAccount() = 0;
    // The search box's account codes (replaced at every login).
    virtual void SetAccountCodes(const std::vector<std::wstring>& codes) = 0;
    // The dialog's account checks applied to a quick order: empty when it may be sent,
    // else the message that refuses it.
    virtual QString CheckQuickOrder(const COrder& order) = 0;
    // Every open modeless order dialog.
    virtual void SwitchLanguage(int language) = 0;
    // Closes and destroys every open modeless order dialog.
    virtual void CloseAll() = 0;
    virtual ~IOrderDialogs() = default;
};
