/*
 * Carries out the sequence's requests to the desktop, handing tasks and the program's end to the
 * Qt event loop.
 */
#include "QtUpdateSystem.h"

#include "platform/base/Debug.h"
#include "platform/base/SingleInstanceLock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProcess>
#include <QStringList>

#include <exception>

namespace vukaupdate {

bool QtUpdateSystem::isLockPresent(const std::string& name)
{
    return platform::SingleInstanceLock::isHeldElsewhere(name);
}

bool QtUpdateSystem::startProgram(const std::filesystem::path& program,
                                  const std::vector<std::string>& arguments)
{
    QStringList args;
    for (const auto& a : arguments)
        args << QString::fromStdString(a);
    // The program runs on after the updater ends, with its own folder as working directory.
    return QProcess::startDetached(QString::fromStdString(program.string()), args,
                                   QString::fromStdString(program.parent_path().string()));
}

void QtUpdateSystem::post(std::function<void()> task)
{
    // Queued, so the task does not run inside post but later, on the context's thread; it is
    // dropped if the context is destroyed first.
    QMetaObject::invokeMethod(
        m_context,
        [task = std::move(task)] {
            try {
                task();
            } catch (const std::exception& e) {
                platform::debugOutput(std::string("update: ") + e.what());
            } catch (...) {
                platform::debugOutput("update: unknown error");
            }
        },
        Qt::QueuedConnection);
}

void QtUpdateSystem::endProcess(int code)
{
    // Queued because exit has no effect before the event loop runs.
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

} // namespace vukaupdate
