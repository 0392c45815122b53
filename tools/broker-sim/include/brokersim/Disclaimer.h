#pragma once

#include <optional>
#include <string>

namespace brokersim {

inline constexpr const char* kDisclaimerPath = "/Lirra2/Forex/Dunmarl/";

// The broker's disclaimer page ("ForexDisclaimer.asp" or "BullionDisclaimer.asp") in a
// language tag ("en-US", "zh-CN", "zh-TW"; any other tag gives English), as UTF-8 HTML.
// None for another page name.
std::optional<std::string> disclaimerPage(const std::string& page, const std::string& languageTag);

} // namespace brokersim
