#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Pictures of windows for looking at them: when VUKA_SHOTS names a folder, tests save what
// they show there. The pictures are never part of a test's verdict.
namespace vuka::test {

// Saves `image` as <VUKA_SHOTS>/<name>.png (a name that already ends with ".png" keeps it).
inline void saveShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("VUKA_SHOTS");
    if (dir.isEmpty() || image.isNull())
        return;
    QDir().mkpath(dir);
    const QString file = name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".png");
    image.save(dir + QLatin1Char('/') + file);
}

inline void saveShot(QWidget* widget, const QString& name)
{
    if (widget && !qEnvironmentVariableIsEmpty("VUKA_SHOTS"))
        saveShot(widget->grab().toImage(), name);
}

} // namespace vuka::test
