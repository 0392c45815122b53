#pragma once

#include "charts/CFxpanel.h"
#include "charts/ChartQuoteFeed.h"

#include "core/TradeCore.h"
#include "frame/DockableDialog.h"

#include <functional>

class ITraderManager;

// The small chart that the order dialog carries beside itself: live quotes only. A click
// on the chart's price panel sets the dialog's side while the dialog holds a non-market
// order.
class CMiniCharting : public CDockableDialog, public IWHClientAdapter {
public:
    static constexpr int kChartControlId = 712;

    // What the chart reads of and does to the order dialog that owns it.
    struct Owner {
        std::function<int()> orderType;      // the order's order_type (0: market)
        std::function<void(int side)> setSide; // 0 sell, 1 buy
    };

    CMiniCharting(ITraderManager& hub, Owner owner, QWidget* parent = nullptr);
    ~CMiniCharting() override;

    void SetContract(const std::wstring& symbol);
    std::wstring Contract() const { return m_feed.Contract(); }
    bool HasControl() const { return m_control && m_control->exists(); }
    CFxpanel* Control() const { return m_control; }
    ChartQuoteFeed& Feed() { return m_feed; }

    int ReceiveWHData(const CFidData* data) override;
    // The order dialog that carries the chart passes on the terminal's language switch.
    void SwitchLanguage(int language) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void OnControlEvent(int dispid, platform::com::DispParams& args);
    void Unregister();

    ITraderManager& m_hub;
    Owner m_owner;
    CFxpanel* m_control = nullptr;
    ChartQuoteFeed m_feed{ChartQuoteFeed::Mode::Mini};
    bool m_registered = false;
};
