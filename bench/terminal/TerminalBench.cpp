// The terminal's shell: start to a logged-in main window with the first streamed quote,
// against the broker simulator on loopback (baseline: the core alone, same run); and the
// language switch of the whole shell (baseline: loading the language table alone).
#include "app/Profile.h"
#include "app/StringTable.h"
#include "frame/Disclaimer.h"
#include "frame/Login.h"
#include "frame/MainFrame.h"
#include "hub/UiServices.h"
#include "testsupport/FakeCore.h"
#include "testsupport/ModalDriver.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestServices.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"
#include "core/CoreSettings.h"
#include "platform/base/Text.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "terminal_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* created = new QApplication(argc, argv);
        LanguageModule::setFolder(VUKA_TERMINAL_LANG_SOURCE_DIR);
        return created;
    }();
    return *a;
}

struct Broker
{
    brokersim::Simulator sim{[] {
        brokersim::SimulatorOptions o;
        o.streamUser = "feeduser";
        o.streamPassword = "feed-pw";
        o.extraListeners = false;
        o.quoteWalk = true;
        o.quoteRate = 200.0;
        o.seed.users = {brokersim::User{"CLIENT1", "client-pw", brokersim::kClient, "", {"A1001"}, false, {}}};
        return o;
    }()};
    Broker() { sim.start(); }
    CoreSettings settings() const
    {
        return brokersim::coreSettingsFor(sim, "feeduser", "feed-pw");
    }
};

Broker& broker()
{
    static Broker b;
    return b;
}

struct FirstQuote : IWHClientAdapter
{
    std::atomic<bool> seen{false};
    int ReceiveWHData(const CFidData*) override
    {
        seen = true;
        return 0;
    }
};

bool waitForQuote(ITradeCore* core, FirstQuote& quote)
{
    core->AddAdapter(&quote, L"EUR/USD", 0);
    const bool ok = waitUntil([&] { return quote.seen.load(); }, 10000);
    core->RemoveAdapter(&quote, 0);
    return ok;
}

// Baseline: the core alone logs in and receives its first quote.
void BM_CoreLoginToFirstQuote(benchmark::State& state)
{
    app();
    Broker& b = broker();
    for (auto _ : state) {
        ITradeCore* core = CreateTradeCore(b.settings());
        struct : ITraderGui
        {
            void OnNetStatusChange(int, int) override {}
            void OnOrderHistory(int, COrder&) override {}
            void OnOrderStatusChange(int, COrder&) override {}
            void OnOpenPositionChange(CPosition*) override {}
            void OnSummaryChange(CSummary*) override {}
        } gui;
        core->Initialize(&gui);
        if (core->Login(L"CLIENT1", L"client-pw", nullptr) != 0)
            state.SkipWithError("login failed");
        FirstQuote quote;
        if (!waitForQuote(core, quote))
            state.SkipWithError("no quote");
        state.PauseTiming();
        core->Logout(nullptr);
        core->Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CoreLoginToFirstQuote)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The terminal: main frame created, login through the real dialog (disclaimer accepted
// at once), the main window up with its layout, and the first quote.
void BM_StartToLoggedInMainWindow(benchmark::State& state)
{
    app();
    Broker& b = broker();
    ScopedTestServices services;
    for (auto _ : state) {
        TempDir dir;
        Profile profile(dir.path() / "profile");
        TerminalSettings t; // no disclaimer site: the page is empty and accepted at once
        const CoreSettings s = b.settings();
        auto frame = std::make_unique<CMainFrame>(profile, TerminalParts{}, t, [s] { return CreateTradeCore(s); });
        frame->create();
        frame->show();
        whenModal<CLogin>([](CLogin* d) {
            d->userBox()->setEditText("CLIENT1");
            d->passwordEdit()->setText("client-pw");
            whenModal<CDisclaimer>([](CDisclaimer* x) { x->acceptButton()->click(); }, 10000);
            d->loginButton()->click();
        }, 10000);
        if (!frame->runLoginCommand())
            state.SkipWithError("login failed");
        FirstQuote quote;
        if (!waitForQuote(frame->hub().GetTradeCore(), quote))
            state.SkipWithError("no quote");
        state.PauseTiming();
        frame->onCommand(Cmd::Logout);
        frame->closeWithoutAsking();
        frame.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToLoggedInMainWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Baseline: the language table alone.
void BM_LoadLanguageTable(benchmark::State& state)
{
    app();
    int language = 1;
    for (auto _ : state) {
        LanguageModule::load(language);
        language = language == 1 ? 2 : 1;
    }
    LanguageModule::load(0);
}
BENCHMARK(BM_LoadLanguageTable)->Unit(benchmark::kMicrosecond);

// Every caption of the shell: ribbon, status bar tips, panes, message log.
void BM_SwitchLanguageOfTheShell(benchmark::State& state)
{
    app();
    ScopedTestServices services;
    TempDir dir;
    Profile profile(dir.path() / "profile");
    FakeCore core;
    auto frame = std::make_unique<CMainFrame>(profile, TerminalParts{}, TerminalSettings{},
                                              [&core] { return static_cast<ITradeCore*>(&core); });
    frame->create();
    frame->AddAccountPanel();
    frame->show();
    QApplication::processEvents();
    int language = 1;
    for (auto _ : state) {
        frame->hub().SwitchLanguageAll(language);
        QApplication::processEvents(); // the relabelled shell is laid out and painted
        language = (language + 1) % 3;
    }
    frame->hub().SwitchLanguageAll(0);
    frame->closeWithoutAsking();
}
BENCHMARK(BM_SwitchLanguageOfTheShell)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
