#pragma once

#include <QDir>
#include <QWidget>

// Saves a picture of a widget when VUKA_GRAB_DIR names a folder (for looking at the
// dialogs; the pictures are not part of the tests' verdicts).
inline void grabIfAsked(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("VUKA_GRAB_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
