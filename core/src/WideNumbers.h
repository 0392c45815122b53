#pragma once

#include <string>
#include <string_view>

// Locale-independent numbers on wide text (the records keep wide strings).
namespace core_detail {

// Leading decimal integer as atoi reads it, kept within the signed 32-bit range.
int leadingInt32(std::wstring_view text);
// Leading decimal number as atof reads it.
double leadingDouble(std::wstring_view text);
// Decimal digits of an integer.
std::wstring intText(long long value);

} // namespace core_detail
