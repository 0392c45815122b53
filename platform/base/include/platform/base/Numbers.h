#pragma once

#include <optional>
#include <string>
#include <string_view>

// Number formatting and parsing that ignore the process locale (Qt calls setlocale, so
// printf, strtod and streams may use a decimal comma). Every number that is stored or
// sent goes through these.
namespace platform {

// Shortest general form with up to 15 significant digits ("%.15g"):
// 1.3521f -> "1.35210001468658", 0.5 -> "0.5", 100 -> "100". A finite value whose
// 15 digits would round past the largest double gets 17, so every finite value reads
// back through parseDouble.
std::string formatNumber(double value);
// "%.*g" with the given significant digits (default 6): 1234.567 -> "1234.57",
// -1.0 -> "-1", 1e-5 -> "1e-05".
std::string formatGeneral(double value, int significantDigits = 6);
// "%.*f": fixed decimals.
std::string formatFixed(double value, int decimals);

// Leading-number parsing as atoi/atof do it: leading blanks, an optional sign, then as
// many digits (and for doubles a point and an exponent) as there are; no digits gives 0.
// " 37x" -> 37, "x" -> 0. Integers saturate at the 64-bit range.
long long parseLeadingInt(std::string_view text);
double parseLeadingDouble(std::string_view text);

// Whole-text parsing after trimming blanks: nullopt unless the text is exactly one
// number. Integers accept decimal, "$hex" and "0x" hex with an optional sign.
std::optional<long long> parseInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

} // namespace platform
