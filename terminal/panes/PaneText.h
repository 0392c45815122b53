#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The terminal's formatting helpers (app/Formatting.h) for the panes' Qt texts, and the
// locale-free reading of the broker's numbers.
namespace panes {

// Regroups the integer part with "," (a leading "-" kept) and trims trailing zeros and
// a trailing "." after a decimal point: "1234567.50" -> "1,234,567.5", "100.00" -> "100".
QString FormatThousands(const QString& text);
// "%.<decimals>f" without the process locale, then FormatThousands.
QString FormatNumber(double value, int decimals);
// "%.<decimals>f" without the process locale.
QString FormatFixed(double value, int decimals);
// "%d".
QString FormatInt(long long value);
// The English name of an order type code 0..10; empty for any other code.
QString OrderTypeName(int type);
// The broker list text: records each ended by "~%~", fields each ended by "~:~".
// Text after the last separator is not a piece.
std::vector<QStringList> SplitRecords(const QString& text);
// The leading number of a text as atof/atoi read it ("" and "x" give 0).
double ValueOf(const QString& text);
long long IntOf(const QString& text);
// Broker texts go into tab-separated tree rows: a tab becomes a blank.
QString NoTabs(const QString& text);
// The core's wide texts.
inline QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

} // namespace panes
