#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `act` on the first modal widget of type T that shows up (while the caller sits in
// a modal loop), polling every 20 ms for at most `timeoutMs`.
template <typename T>
void whenModal(std::function<void(T*)> act, int timeoutMs = 20000, T* skip = nullptr)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs, skip] {
        T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal && modal != skip && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            act(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
        }
    });
    timer->start(20);
}

// Processes events until `done` holds or `timeoutMs` passed; whether it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Names a file in a shown (non-native) file dialog as a user does: goes to the file's
// folder and types the name into the name field, which has the focus. selectFile is no
// way to do this: it leaves the name field alone while the field has the keyboard focus,
// and a shown dialog's field gets it whenever its window is activated, early in a fast
// build and late in a slow one.
inline void typeFileName(QFileDialog* dialog, const QString& path)
{
    const QFileInfo info(path);
    dialog->setDirectory(info.absolutePath());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
        dialog->selectFile(path);
        return;
    }
    name->setFocus();
    name->setText(info.fileName());
}
