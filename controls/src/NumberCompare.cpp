/*
 * Tests text for the shape of a number and compares two texts by value once their commas are
 * removed, so "1,200" ranks above "999".
 */
#include "GlentaCtrl/NumberCompare.h"

#include <platform/base/Numbers.h>

namespace glenta {

// A minus passes only as the first character and a point only once, while commas pass at any
// position. Empty text has no character to fail on and returns true.
bool IsNumber(const QString& text)
{
    bool pointSeen = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= u'0' && c <= u'9')
            continue;
        if (c == u',')
            continue;
        if (c == u'-' && i == 0)
            continue;
        if (c == u'.' && !pointSeen) {
            pointSeen = true;
            continue;
        }
        return false;
    }
    return true;
}

double TextToDouble(const QString& text)
{
    return platform::parseLeadingDouble(text.toStdString());
}

int CompareNumber(const QString& a, const QString& b)
{
    QString x = a;
    QString y = b;
    x.remove(u',');
    y.remove(u',');
    const double da = TextToDouble(x);
    const double db = TextToDouble(y);
    if (da > db)
        return 1;
    if (db > da)
        return -1;
    return 0;
}

int DigitsAfterPoint(const QString& text)
{
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return static_cast<int>(text.size());
    return static_cast<int>(text.size() - point - 1);
}

} // namespace glenta
