/*
 * Lets the panes use the core's wide-text helpers with QString. Formatting and splitting convert
 * the argument, call the global helper and convert the result back through Q, while number reading
 * and FormatFixed go to the platform routines. No function here keeps state.
 */
#include "PaneText.h"

#include "app/Formatting.h"

#include "platform/base/Numbers.h"

namespace panes {

QString FormatThousands(const QString& text)
{
    // The leading :: picks the global helper; without it the name would resolve to this function
    // in panes.
    return Q(::FormatThousands(text.toStdWString()));
}

QString FormatFixed(double value, int decimals)
{
    return QString::fromStdString(platform::formatFixed(value, decimals));
}

QString FormatNumber(double value, int decimals)
{
    return Q(::FormatNumber(value, decimals));
}

QString FormatInt(long long value)
{
    return Q(::FormatInt(value));
}

QString OrderTypeName(int type)
{
    return Q(::OrderTypeName(type));
}

std::vector<QStringList> SplitRecords(const QString& text)
{
    std::vector<QStringList> records;
    for (const auto& fields : ::SplitRecords(text.toStdWString())) {
        QStringList record;
        record.reserve(static_cast<qsizetype>(fields.size()));
        for (const auto& field : fields)
            record.append(Q(field));
        records.push_back(std::move(record));
    }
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
