#pragma once

#include "PaneFakes.h"

#include "app/Profile.h"
#include "app/TerminalParts.h"
#include "hub/CTaskManager.h"
#include "frame/PaneDialogEx.h"
#include "panes/RegisterPanes.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace pane_test {

// The real hub with the registered panes (no frame), a fake core and recording dialogs.
struct PaneHarness
{
    PaneHarness()
        : profile(std::filesystem::path(dir.path().toStdString()) / "profile.ini")
    {
        TerminalParts parts;
        RegisterPanes(parts);
        parts.orderDialogs = [this](ITraderManager&, QMainWindow*) {
            return std::make_unique<FakeOrderDialogs>(&requests);
        };
        hub = std::make_unique<CTaskManager>(profile, std::move(parts));
        hub->setCore(&core);
        hub->CreatePanes();
    }
    ~PaneHarness()
    {
        for (CPaneDialogEx* p : hub->allPanes())
            delete p;
    }
    template <typename T> T* pane(PaneKind kind) { return dynamic_cast<T*>(hub->pane(kind)); }
    // Lets posted quotes through (they are applied in batches of 25 ms).
    static void pump()
    {
        QTest::qWait(60);
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    Profile profile;
    FakeCore core;
    std::vector<OrderRequest> requests;
    std::unique_ptr<CTaskManager> hub;
};

} // namespace pane_test
