#pragma once

// What the chart's dialogs need of the chart they belong to, in small pieces, so that a
// dialog depends on the settings it shows and not on the whole frame: the order
// settings (with the order hot keys), the language and the clock.

#include <QDateTime>

#include <functional>

// Order settings of section OrderConfig of "Chart.ini".
struct POrderConfig {
    int hotKeyBuy = 0;
    int hotKeySell = 0;
    int buySpread = 10;
    int sellSpread = 10;
    bool leftToBuy = true;
    bool rightToBuy = false;
    bool allShowThis = true;
};

class POrderSettings {
public:
    virtual ~POrderSettings() = default;
    virtual const POrderConfig& Orders() const = 0;
    // The order settings dialog takes its values over here.
    virtual void SetOrders(const POrderConfig& orders) = 0;
    // A key equal to the buy or the sell order hot key: the order request it stands for.
    virtual void HandleOrderHotKey(int key) = 0;
};

class PLanguageSetting {
public:
    virtual ~PLanguageSetting() = default;
    // 0 English, 134 Simplified Chinese, 135 Traditional Chinese.
    virtual int LanguageType() const = 0;
};

// Now, local time.
using PChartClock = std::function<QDateTime()>;
