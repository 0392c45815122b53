#pragma once

#include "PChartStringResource.h"
#include "PDataService.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

// The control's form: the window the host embeds. It owns the data service (which owns
// the chart frame and the host-data adapter), the three data timers, and the event
// slots through which the frame reaches the host.
class TFXPanel : public QWidget, public PLanguageAware {
public:
    // The standard events, numbered as the event interface numbers them.
    enum StandardEvent : int {
        EvActivate = 201, EvClick = 202, EvCreate = 203, EvDblClick = 204, EvDestroy = 205,
        EvDeactivate = 206, EvKeyPress = 207, EvMouseEnter = 208, EvMouseLeave = 209, EvPaint = 210,
    };

    explicit TFXPanel(QWidget* parent = nullptr);
    ~TFXPanel() override;

    const char* FormClassName() const override { return "TFXPanel"; }

    PDataService& DataService() { return m_service; }

    // Timers: ExchangeProc (5 ms, quotes), EOMProc and EODProc (500 ms, history).
    QTimer ExchangeProc;
    QTimer EODProc;
    QTimer EOMProc;
    void EnableTimers(bool on);

    // Event slots (texts in UTF-8).
    std::function<void(const std::string& symbol, const std::string& price, const std::string& side, int mode)>
        OnInputOrder;
    std::function<void(const std::string& symbol, const std::string& price)> OnAlertOrder;
    std::function<void(const std::string& symbol)> OnOpenContract;
    std::function<void(const std::string& symbol, const std::string& from, const std::string& to, int type)>
        OnDownloadData;
    std::function<void(int event)> OnStandardEvent;
    // The key by reference: the handler may change it or set it to 0 to suppress it.
    std::function<void(std::int16_t& key)> OnKeyPress;

    void DoInputOrder(const std::string& symbol, const std::string& price, const std::string& side, int mode);
    void DoAlertOrder(const std::string& symbol, const std::string& price);
    void DoOpenContract(const std::string& symbol);
    void DoDownloadData(const std::string& symbol, const std::string& from, const std::string& to, int type);

    // The key that the last key press left after the handlers (0: suppressed).
    int LastKey() const { return m_lastKey; }
    // Feeds one character as a key press (what keyPressEvent does for typed text): the
    // character the handlers leave, 0 when one of them suppressed it. The chart view
    // passes every character typed into it here first and goes on with what comes back.
    char KeyPress(char c);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Fire(int event);
    // One timer step: the timer is off while its step runs and on again afterwards, also
    // when the step failed (the failure is reported, never silently ends the feed).
    void RunStep(QTimer& timer, const char* name, void (PDataService::*step)());

    int m_lastKey = 0;
    PDataService m_service; // last member: destroyed (shut down) first
};
