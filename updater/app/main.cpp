#include "CUpdateApp.h"
#include "CUpdateDlg.h"
#include "CodeSignature.h"

#include "platform/base/ModulePath.h"
#include "platform/base/ProfileStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>

using namespace vukaupdate;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // The terminal passes one argument text; several arguments are read as one text.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }

    CUpdateApp updateApp;
    switch (updateApp.InitInstance(commandLine)) {
    case CUpdateApp::StartResult::BadParameters:
        QMessageBox::information(nullptr, "VUKAupdate", QString::fromStdString(std::string(CUpdateApp::kBadParametersText)));
        return 0;
    case CUpdateApp::StartResult::AlreadyRunning:
        return 0;
    case CUpdateApp::StartResult::Run:
        break;
    }

    updateApp.setOwnPath(platform::executablePath());

    platform::ProfileStore profile(platform::ProfileStore::defaultFile("TarvelSecurities"));
    UpdateSequenceConfig config;
    config.programKey = updateApp.programKey();
    config.programToRestart = updateApp.programToRestart();
    config.runningMutex = updateApp.runningMutex();
    config.indexUrl = updateApp.indexUrl();
    config.promptName = updateApp.promptName();
    config.ownPath = updateApp.ownPath();
    // The publisher CA installed beside the updater is the only trust anchor of code
    // signatures; without it no program is installed or run.
    config.publisherCa = CCodeSignature::defaultCaFile(updateApp.ownPath().parent_path());
    config.profile = &profile;

    CUpdateDlg dialog(std::move(config));
    dialog.show();
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.OnInitDialog(); });
    return QApplication::exec();
}
