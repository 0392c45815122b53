#pragma once

// The broker simulator and the whole terminal against it: the real main frame with every
// part, the hub and the real core, and the chart control created by class id as the
// terminal creates it. The end-to-end suites build their scenes on it.

#include "app/Profile.h"
#include "app/TerminalParts.h"
#include "frame/Disclaimer.h"
#include "frame/Login.h"
#include "frame/MainFrame.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestServices.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"
#include "platform/com/ClassRegistry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

struct SimTerminal
{
    TempDir dir;
    brokersim::Simulator sim;
    Profile profile{dir.path() / "profile"};
    ScopedTestServices services;
    std::unique_ptr<CMainFrame> frame;

    explicit SimTerminal(const brokersim::SimulatorOptions& options) : sim(options)
    {
        ::setenv("VUKA_COM_REGISTRY", (dir.path() / "classes").c_str(), 1);
        EXPECT_EQ(platform::com::registerServer(ZENDRA_PLUGIN), platform::com::S_OK);
        sim.start();
        const CoreSettings s = brokersim::coreSettingsFor(sim, options.streamUser, options.streamPassword);
        TerminalSettings t;
        t.disclaimerSite = sim.disclaimerSite();
        t.caFile = sim.caFile().string();
        TerminalParts parts;
        RegisterAllParts(parts);
        frame = std::make_unique<CMainFrame>(profile, std::move(parts), t, [s] { return CreateTradeCore(s); });
        EXPECT_TRUE(frame->create());
        frame->resize(1280, 800);
        frame->show();
    }
    // A scene that ends the frame its own way resets `frame` first.
    ~SimTerminal()
    {
        if (frame)
            frame->closeWithoutAsking();
        frame.reset();
        sim.stop();
    }

    // Logs in through the login dialog and accepts the disclaimer once its page has loaded.
    bool login(const QString& user, const QString& password)
    {
        whenModal<CLogin>([=](CLogin* dialog) {
            dialog->userBox()->setEditText(user);
            dialog->passwordEdit()->setText(password);
            whenModal<CDisclaimer>([](CDisclaimer* d) {
                EXPECT_TRUE(waitUntil([d] { return !d->browser()->loading(); }, 15000));
                d->acceptButton()->click();
            });
            dialog->loginButton()->click();
        });
        return frame->runLoginCommand() && core() && core()->IsOnline();
    }

    ITradeCore* core() { return frame->hub().GetTradeCore(); }
};
