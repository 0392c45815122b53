/*
 * Builds the simulator's disclaimer pages as HTML. disclaimerPage accepts two page names, textsFor
 * picks the wording by product and language, and the pieces are joined in a fixed order. The
 * wording goes in without escaping, so the texts in the tables have to be valid HTML as they
 * stand.
 */
#include "brokersim/Disclaimer.h"

namespace brokersim {

namespace {

// The tables below fill these fields by position, so a change in their order has to be made in
// each entry too.
struct Texts
{
    const char* title;
    const char* intro;
    const char* risk;
    const char* accept;
    const char* print;
};

// The result refers to a static table and stays valid after the call. Both tables must list
// English, simplified and traditional Chinese in this order, since one index serves them both.
const Texts& textsFor(bool bullion, const std::string& tag)
{
    static const Texts forex[3] = {
        {"Foreign Exchange Trading Disclaimer",
         "This is the disclaimer of the broker simulator. Trading foreign exchange on margin carries a high level "
         "of risk and may not suit every investor.",
         "Prices move quickly; you may lose more than your initial margin. Orders are executed at the prices the "
         "broker quotes, which can differ from those shown on the screen.",
         "Press \"Accept\" to confirm that you have read and understood this notice.", "Print"},
        {"外汇交易免责声明", "这是经纪商模拟器的免责声明。以保证金方式进行外汇交易风险很高，未必适合所有投资者。",
         "价格变动迅速，您的亏损可能超过初始保证金。订单按经纪商的报价成交，可能与屏幕显示的价格不同。",
         "按“接受”即表示您已阅读并明白本声明。", "打印"},
        {"外匯交易免責聲明", "這是經紀商模擬器的免責聲明。以保證金方式進行外匯交易風險很高，未必適合所有投資者。",
         "價格變動迅速，您的虧損可能超過初始保證金。訂單按經紀商的報價成交，可能與螢幕顯示的價格不同。",
         "按「接受」即表示您已閱讀並明白本聲明。", "列印"},
    };
    static const Texts bullionTexts[3] = {
        {"Bullion Trading Disclaimer",
         "This is the disclaimer of the broker simulator. Trading gold and silver on margin carries a high level "
         "of risk and may not suit every investor.",
         "Bullion prices can move sharply outside local trading hours; you may lose more than your initial margin.",
         "Press \"Accept\" to confirm that you have read and understood this notice.", "Print"},
        {"贵金属交易免责声明", "这是经纪商模拟器的免责声明。以保证金方式买卖黄金及白银风险很高，未必适合所有投资者。",
         "贵金属价格可能在本地交易时段以外大幅波动，您的亏损可能超过初始保证金。", "按“接受”即表示您已阅读并明白本声明。",
         "打印"},
        {"貴金屬交易免責聲明", "這是經紀商模擬器的免責聲明。以保證金方式買賣黃金及白銀風險很高，未必適合所有投資者。",
         "貴金屬價格可能在本地交易時段以外大幅波動，您的虧損可能超過初始保證金。", "按「接受」即表示您已閱讀並明白本聲明。",
         "列印"},
    };
    // The tag has to match exactly. Any other tag, such as "zh-HK" or an empty one, gets English.
    const int index = tag == "zh-CN" ? 1 : tag == "zh-TW" ? 2 : 0;
    return bullion ? bullionTexts[index] : forex[index];
}

} // namespace

std::optional<std::string> disclaimerPage(const std::string& page, const std::string& languageTag)
{
    const bool bullion = page == "BullionDisclaimer.asp";
    // A false bullion does not yet mean forex, so the other name is checked before any text is
    // chosen; unknown pages give nullopt.
    if (!bullion && page != "ForexDisclaimer.asp")
        return std::nullopt;
    const Texts& t = textsFor(bullion, languageTag);
    // The charset is declared in the page so that the Chinese texts are read as UTF-8.
    std::string html = "<html><head><meta charset=\"utf-8\"><title>";
    html += t.title;
    html += "</title></head><body style=\"font-family: sans-serif\"><h2>";
    html += t.title;
    html += "</h2><p>";
    html += t.intro;
    html += "</p><p>";
    html += t.risk;
    html += "</p><p><b>";
    html += t.accept;
    // The link uses the app: scheme instead of a web address, so it has an effect only where the
    // program showing the page handles it.
    html += "</b></p><p><a href=\"app:print\">";
    html += t.print;
    html += "</a></p></body></html>";
    return html;
}

} // namespace brokersim
