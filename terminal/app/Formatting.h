#pragma once

#include <string>
#include <vector>

// Formatting helpers of every window. Locale-free; safe on any thread.
std::wstring FormatInt(long long value);                // "%d"
std::wstring FormatPrice(double value);                 // "%.5f"
std::wstring FormatNumber(double value, int decimals);  // fixed decimals, then FormatThousands
// Groups the integer part by three with ",", drops trailing zeros after the point (and a
// point left bare). "1234567.50" -> "1,234,567.5"; "-1234" -> "-1,234".
std::wstring FormatThousands(const std::wstring& text);
// English name of an order type 0..10; empty for any other code.
std::wstring OrderTypeName(int orderType);
// Pieces each ended by the delimiter; text after the last delimiter is not a piece.
std::vector<std::wstring> SplitByDelimiter(const std::wstring& text, const std::wstring& delimiter);
// The broker's list text: records ended by "~%~", fields ended by "~:~".
std::vector<std::vector<std::wstring>> SplitRecords(const std::wstring& text);

// Local time now as "%d/%m/%Y %H:%M:%S".
std::wstring LocalTimeString();
