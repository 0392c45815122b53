/*
 * Runs the terminal from start to exit code. Settings are read first because the update check
 * needs the index URL, and that check can end the program before any Qt application object or
 * window exists. After it come the profile, the registered parts and the main frame, and the login
 * is queued to run once the event loop has started.
 */
#include "app/VukaApp.h"

#include "app/Profile.h"
#include "app/StringTable.h"
#include "app/TerminalParts.h"
#include "app/TerminalSettings.h"
#include "app/UpdateCheck.h"
#include "frame/MainFrame.h"

#include "core/CoreSettingsLoader.h"
#include "platform/base/ModulePath.h"
#include "platform/base/SingleInstanceLock.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QProcess>
#include <QTimer>

#include <iostream>

namespace {

// Leaves out argv[0]. The update check compares the whole text, so "/updated" matches only as the
// sole argument.
std::string joinArguments(int argc, char* argv[])
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

} // namespace

int RunVukaApp(int argc, char* argv[])
{
    const std::filesystem::path folder = platform::executablePath().parent_path();
    TerminalSettings settings = LoadTerminalSettings();
    CoreSettings core = LoadCoreSettings();
    if (settings.caFile.empty())
        settings.caFile = core.http.caFile;

    UpdateCheckInput check;
    check.programFolder = folder;
    check.commandLine = joinArguments(argc, argv);
    check.updateIndexUrl = settings.updateIndexUrl;
    check.startUpdater = [](const std::filesystem::path& updater, const std::string& argument) {
        return QProcess::startDetached(QString::fromStdString(updater.string()),
                                       {QString::fromStdString(argument)},
                                       QString::fromStdString(updater.parent_path().string()));
    };
    check.report = [](const std::string& message) { std::cerr << "VUKA: " << message << "\n"; };
    // Keep this object until the function returns: it may own the running lock. Being declared
    // before app and frame, it is destroyed after them.
    UpdateCheckResult update = CheckForUpdate(check);
    if (!update.startTerminal)
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VUKA"));
    // Off during start-up, so a window closing before the loop runs doesn't ask the application to
    // quit; it is switched on just before exec.
    QApplication::setQuitOnLastWindowClosed(false);
    LanguageModule::setFolder(folder);

    Profile profile;
    profile.setRegistryBase(std::string(Profile::kDefaultBase));
    TerminalParts parts;
    RegisterAllParts(parts);
    CMainFrame frame(profile, std::move(parts), settings, [core] { return CreateTradeCore(core); });
    if (!frame.create()) {
        std::cerr << "VUKA: the trading core cannot be created; check the settings in "
                  << DefaultCoreSettingsFile().string() << "\n";
        return 1;
    }
    frame.showMaximized();
    int exitCode = 0;
    QObject::connect(&frame, &QObject::destroyed, &app, [] { QApplication::quit(); });
    // Exit ends the program, whatever other window is still open.
    QObject::connect(&frame, &CMainFrame::closed, &app, [] { QApplication::quit(); }, Qt::QueuedConnection);
    // A zero timer fires only once exec is running. Quitting after a failed login depends on that,
    // since quit has no effect before the loop starts.
    QTimer::singleShot(0, &frame, [&frame, &app] {
        if (!frame.runLoginCommand())
            app.quit();
    });
    // The program ends when the frame has closed.
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&frame, &app] {
        if (!frame.isVisible())
            app.quit();
    });
    QApplication::setQuitOnLastWindowClosed(true);
    exitCode = QApplication::exec();
    return exitCode;
}
