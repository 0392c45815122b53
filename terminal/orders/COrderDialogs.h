#pragma once

#include "hub/OrderDialogs.h"

#include <memory>

class CSearchBox;
class ITraderManager;
class QMainWindow;
class QWidget;

// The order entry part as the hub uses it: opens the order dialogs, runs the trade
// options and the account search, and applies the dialog's account checks to quick
// orders. Owns the one account search box of the run.
class COrderDialogs : public IOrderDialogs
{
public:
    COrderDialogs(ITraderManager& hub, QMainWindow* frame);
    ~COrderDialogs() override;

    bool OpenOrderDialog(const OrderRequest& request, bool topMost) override;
    bool RunModifyDialog(const COrder& cached, COrder& built) override;
    bool RunTradeOption(int& tradeMode, double& maxPips) override;
    std::optional<std::wstring> RunSearchAccount() override;
    void SetAccountCodes(const std::vector<std::wstring>& codes) override;
    QString CheckQuickOrder(const COrder& order) override;
    void SwitchLanguage(int language) override;
    void CloseAll() override;

    CSearchBox& searchBox();

private:
    ITraderManager& m_hub;
    QMainWindow* m_frame = nullptr;
    std::unique_ptr<CSearchBox> m_searchBox;
};

// Asks with the cancel confirmation whether a working order is to be cancelled and, after
// OK only, asks the hub to cancel it. True when the cancellation was asked for.
bool ConfirmCancelOrder(ITraderManager& hub, int orderNo, QWidget* parent);
