#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Saves a picture of a widget to $VUKA_GRAB_DIR/<name>.png when that folder is set (for
// looking at the windows); does nothing otherwise.
inline void grabTo(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("VUKA_GRAB_DIR");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The window frame is not part of an offscreen grab; the title goes into the file name.
