#pragma once

#include "app/Profile.h"
#include "frame/Disclaimer.h"
#include "frame/Login.h"
#include "frame/MainFrame.h"
#include "testsupport/FakeCore.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestServices.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

// A main frame over a fake core, with a profile of its own.
struct FrameRig
{
    TempDir dir;
    Profile profile{dir.path() / "profile"};
    ScopedTestServices services;
    FakeCore* core = new FakeCore; // released (not deleted) by the frame; owned here
    std::unique_ptr<FakeCore> coreOwner{core};
    std::unique_ptr<CMainFrame> frame;

    explicit FrameRig(bool create = true)
    {
        frame = std::make_unique<CMainFrame>(profile, TerminalParts{}, TerminalSettings{},
                                             [this] { return static_cast<ITradeCore*>(core); });
        if (create) {
            EXPECT_TRUE(frame->create());
            frame->resize(1280, 800);
        }
    }
    ~FrameRig()
    {
        if (frame)
            frame->closeWithoutAsking();
        frame.reset();
    }

    // Logs in through the real login dialog and disclaimer.
    bool login(const QString& user, const QString& password, int language = 0, int userType = 1)
    {
        core->userType = userType;
        whenModal<CLogin>([=](CLogin* dialog) {
            dialog->userBox()->setEditText(user);
            dialog->passwordEdit()->setText(password);
            dialog->languageBox()->setCurrentIndex(language);
            emit dialog->languageBox()->activated(language); // as the user picks it
            whenModal<CDisclaimer>([](CDisclaimer* d) { d->acceptButton()->click(); });
            dialog->loginButton()->click();
        });
        return frame->runLoginCommand();
    }

    void logout()
    {
        frame->onCommand(Cmd::Logout);
    }
};
