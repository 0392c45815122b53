#pragma once

#include "PChartSettings.h"
#include "PChartView.h"

#include "../service/PChartStringResource.h"

#include <PTStockInfo.h>

#include <QDateTime>
#include <QFrame>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFXPanel;

// The chart frame inside the control's form: holds the view, the contracts the host
// announced and the current one, the order and display settings of "Chart.ini", the
// last bid for the order hot keys, language and cursor, and the automatic zoom. It
// forms the requests that go back to the host (orders, alerts, contracts, history).
class TMainFrame : public QWidget, public PLanguageAware, public POrderSettings, public PLanguageSetting {
public:
    using OrderConfig = POrderConfig;

    explicit TMainFrame(QWidget* owner);
    ~TMainFrame() override;

    const char* FormClassName() const override { return "TMainFrame"; }

    // Hooks for tests and for the view that comes with the technical chart form.
    // Makes the view when the frame is first shown (default: the plain view).
    static std::function<std::unique_ptr<PChartView>(TMainFrame&)>& ViewFactory();
    // The system's default language id (2052 for Chinese, PRC).
    static std::function<int()>& SystemLanguageId();
    // Now, local time.
    static std::function<QDateTime()>& Clock();

    void LoadSettings();
    void FormCreate();
    void FormShow();
    void FormClose();
    void BindView(std::unique_ptr<PChartView> view, int instrument);
    void SetPriceTagFlags(bool a, bool b, bool c);

    int OpenContract(const std::string& code, const std::string& source, const std::string& market,
                     const std::string& symbol, const std::string& name);
    void SelectContract(const std::string& code, const std::string& symbol);
    std::string FindSymbolByCode(const std::string& code) const;
    std::string FindCodeBySymbol(const std::string& symbol) const;
    void RemoveContract(const std::string& symbol, bool all);
    void SetCycle(int minutes);

    void SetBidPrice(double bid);
    void SetOfferPrice(double offer);
    void SetPriceStep(double step);
    // The current contract's price decimals, known from its first quote: the view shows
    // and orders its prices with them.
    void SetPriceDecimals(int decimals);

    void SetLanguage(int code);
    void SetLanguageType(int type);
    void SetCursorType(int type);

    void StartAutoZoom();
    void AutoZoomStep();

    // Requests to the host.
    void RaiseInputOrder(const std::string& price, const std::string& side, int mode);
    void RaiseInputOrderAtPrice(float price, const std::string& side, int mode);
    void HandleOrderHotKey(int key) override;
    void RaiseAlertOrder(const std::string& price);
    void RaiseOpenContract(const std::string& caption);
    void RequestHistory(int type, int count);

    void SetControlForm(TFXPanel* form) { m_controlForm = form; }
    TFXPanel* ControlForm() const { return m_controlForm; }
    PChartView* View() const { return m_view.get(); }
    const std::vector<PTStockInfo>& Contracts() const { return m_contracts; }
    const std::string& CurrentCode() const { return m_currentCode; }
    const std::string& HostSymbol() const { return m_hostSymbol; }
    int LanguageType() const override { return m_languageType; }
    int CursorType() const { return m_cursorType; }
    bool SimplifiedChineseHidden() const { return m_hideSimplified; }
    double LastBid() const { return m_lastBid; }
    int ZoomState() const { return m_zoomState; }
    void SetZoomState(int state) { m_zoomState = state; }
    const OrderConfig& Orders() const override { return m_orders; }
    // The order settings dialog takes its values over here.
    void SetOrders(const OrderConfig& orders) override { m_orders = orders; }
    bool RsiFlag() const { return m_rsiFlag; }
    void SetRsiFlag(bool on) { m_rsiFlag = on; }
    // The price decimals of the current contract (the data service's; 5 until known).
    int PriceDecimals() const;

    QFrame* ToolPanel() const { return m_toolPanel; }
    // Shows or hides the tool panel above the chart (the drawing-tool palette's place);
    // the chart takes the rest of the frame.
    void ShowToolPanel(bool shown);
    QFrame* ChartPanel() const { return m_chartPanel; }
    QTimer ZoomTime;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void FocusView();
    bool CanRaiseOrder() const;
    void layoutPanels();

    QFrame* m_toolPanel;
    QFrame* m_chartPanel;
    std::unique_ptr<PChartView> m_view;
    std::vector<PTStockInfo> m_contracts;
    std::string m_currentCode;
    std::string m_hostSymbol;
    int m_cursorType = 0;
    int m_languageType = 0;
    bool m_hideSimplified = false;
    int m_zoomState = 0;
    bool m_wholeFrame = false;
    bool m_rsiFlag = false;
    bool m_priceTags[3] = {true, true, false};
    double m_lastBid = 0;
    TFXPanel* m_controlForm = nullptr;
    OrderConfig m_orders;
};
