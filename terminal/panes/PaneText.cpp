#include "PaneText.h"

#include "platform/base/Numbers.h"

namespace panes {

QString FormatThousands(const QString& input)
{
    QString text = input;
    text.remove(QLatin1Char(','));
    const int point = text.indexOf(QLatin1Char('.'));
    const int intEnd = point < 0 ? int(text.size()) : point;
    const int signPos = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (int pos = intEnd - 3; pos > signPos; pos -= 3)
        text.insert(pos, QLatin1Char(','));
    if (point < 0)
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString FormatFixed(double value, int decimals)
{
    return QString::fromStdString(platform::formatFixed(value, decimals));
}

QString FormatNumber(double value, int decimals)
{
    return FormatThousands(FormatFixed(value, decimals));
}

QString FormatInt(long long value)
{
    return QString::number(value);
}

QString OrderTypeName(int type)
{
    static const char* const kNames[] = {
        "Market Order",           "Limit Order",           "Stop Order",        "Trailing Stop Order",
        "Limit Order + Stop Loss", "Limit Order + Stop Earn", "Limit Order + OCO", "Stop Order + Stop Loss",
        "Stop Order + Stop Earn",  "Stop Order + OCO",        "OCO Order",
    };
    if (type < 0 || type > 10)
        return {};
    return QString::fromLatin1(kNames[type]);
}

namespace {
QStringList splitByDelimiter(const QString& text, const QString& delimiter)
{
    QStringList pieces;
    if (text.isEmpty() || delimiter.isEmpty())
        return pieces;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0)
            break;
        pieces.append(text.mid(from, at - from));
        from = at + delimiter.size();
    }
    return pieces;
}
} // namespace

std::vector<QStringList> SplitRecords(const QString& text)
{
    std::vector<QStringList> records;
    for (const QString& record : splitByDelimiter(text, QStringLiteral("~%~")))
        records.push_back(splitByDelimiter(record, QStringLiteral("~:~")));
    return records;
}

double ValueOf(const QString& text)
{
    return platform::parseLeadingDouble(text.toStdString());
}

long long IntOf(const QString& text)
{
    return platform::parseLeadingInt(text.toStdString());
}

QString NoTabs(const QString& text)
{
    QString copy = text;
    copy.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return copy;
}

} // namespace panes
