#pragma once

#include "charts/CFxpanel.h"
#include "charts/ChartHistoryWorker.h"
#include "charts/ChartQuoteFeed.h"

#include "core/TradeCore.h"
#include "frame/PaneDialogEx.h"
#include "hub/PaneInterfaces.h"

#include <memory>

// The charting pane: the docked pane (floating 0) and each further chart window
// (floating 1). It hosts one chart control, shows one contract at a time with its
// history and live quotes, and is a quote listener of the core.
class CChartingWnd : public CPaneDialogEx, public IChartPane, public IWHClientAdapter {
public:
    static constexpr int kFirstControlId = 3000;
    static constexpr int kChartControlId = 712;

    // number: the hub's chart number, from 1; the first is the docked pane.
    CChartingWnd(ITraderManager& hub, int number, QWidget* parent);
    ~CChartingWnd() override;

    int ControlId() const { return m_controlId; }
    bool IsFloatingWindow() const { return m_floating; }
    CFxpanel* Control() const { return m_control; }
    std::wstring Contract() const { return m_feed.Contract(); }
    ChartHistoryWorker& History() { return *m_history; }

    // IChartPane
    bool HasControl() const override;
    void LoadContracts() override;
    void SetLanguage(int language) override;
    void SwitchLanguage(int language) override;

    void OpenContract(const std::wstring& symbol);
    void FeedHistory(const ChartHistoryRecord& record);
    // The control's request for more history (on the UI thread; a synchronous web call).
    void OnDownloadData(const std::wstring& symbol, const std::wstring& from, const std::wstring& to, int dataType);

    // IWHClientAdapter (price dispatch thread, or the UI thread while values are replayed)
    int ReceiveWHData(const CFidData* data) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void OnControlEvent(int dispid, platform::com::DispParams& args);
    void Unregister();

    int m_number;
    int m_controlId;
    bool m_floating;
    CFxpanel* m_control = nullptr;
    ChartQuoteFeed m_feed{ChartQuoteFeed::Mode::Pane};
    bool m_registered = false;
    std::wstring m_lastContract;
    std::unique_ptr<ChartHistoryWorker> m_history;
};
