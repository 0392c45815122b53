// The terminal's chart windows over the real chart control (created by class id) and a
// core logged in to the broker simulator.
#include "app/Profile.h"
#include "app/StringTable.h"
#include "app/TerminalParts.h"
#include "charts/CChartingWnd.h"
#include "charts/CMiniCharting.h"
#include "charts/RegisterCharts.h"
#include "hub/CTaskManager.h"
#include "hub/OrderDialogs.h"

#include "core/VukaCore.h"

#include "brokersim/ClientSettings.h"
#include "brokersim/Simulator.h"

#include <Zendra_tlb.h>

#include <platform/com/ClassRegistry.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the order dialogs: it keeps each order request for the test to look at and answers
// the other dialogs as if nothing had been chosen.
class RecordingOrderDialogs : public IOrderDialogs {
public:
    bool OpenOrderDialog(const OrderRequest& r, bool) override
    {
        requests.push_back(r);
        return true;
    }
    bool RunModifyDialog(const COrder&, COrder&) override { return false; }
    bool RunTradeOption(int&, double&) override { return false; }
    std::optional<std::wstring> RunSearchAccount() override { return std::nullopt; }
    void SetAccountCodes(const std::vector<std::wstring>&) override {}
    QString CheckQuickOrder(const COrder&) override { return {}; }
    void SwitchLanguage(int) override {}
    void CloseAll() override {}
    std::vector<OrderRequest> requests;
};

// Polls a condition while running the event loop, because repaints and queued results only happen
// when events are processed. The condition is called many times, so it must bear repetition.
template <class F>
bool waitFor(F cond, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    // Asked once more after the loop, so a condition that comes true just at the time limit still
    // counts.
    return cond();
}

// Counts pixels of a colour (within a tolerance) in a picture.
int countColour(const QImage& img, QColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            // Each channel may differ by up to 7: for a green of 128, values from 121 to 135
            // count.
            if (std::abs(p.red() - c.red()) < 8 && std::abs(p.green() - c.green()) < 8 &&
                std::abs(p.blue() - c.blue()) < 8)
                ++n;
        }
    return n;
}

// Gives each test its own class registry, simulator, logged-in core and hub. The hub gets the core
// only after the login has succeeded, so tests start with a working connection.
class ChartWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        m_dir = fs::temp_directory_path() / ("vuka-charts-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("VUKA_COM_REGISTRY", (m_dir / "classes").c_str(), 1);
        // Registered before RegisterCharts runs, which then finds the class with an existing
        // module and does not search for one beside the program.
        ASSERT_EQ(platform::com::registerServer(ZENDRA_PLUGIN), platform::com::S_OK);

        brokersim::SimulatorOptions o;
        o.streamUser = "feeduser";
        o.streamPassword = "feed-pw";
        m_sim = std::make_unique<brokersim::Simulator>(o);
        m_sim->start();
        CoreSettings s = brokersim::coreSettingsFor(*m_sim, "feeduser", "feed-pw");
        CoreDependencies deps;
        deps.computerName = L"chart-desk";
        m_core = new CVukaCore(s, std::move(deps));

        m_profile = std::make_unique<Profile>(m_dir / "profile");
        TerminalParts parts;
        RegisterCharts(parts);
        // The factory hands the dialogs over to its caller and keeps only a plain pointer for the
        // tests. That pointer is null until the factory has run.
        parts.orderDialogs = [this](ITraderManager&, QMainWindow*) {
            auto d = std::make_unique<RecordingOrderDialogs>();
            m_orders = d.get();
            return std::unique_ptr<IOrderDialogs>(std::move(d));
        };
        m_hub = std::make_unique<CTaskManager>(*m_profile, std::move(parts));
        ASSERT_TRUE(m_core->Initialize(m_hub.get()));
        ASSERT_EQ(m_core->Login(L"client1", L"client123", nullptr), 0);
        m_hub->setCore(m_core);
    }
    // The order matters: the panes were built with a reference to the hub, so they go first. The
    // core logs out while the simulator still runs, and the hub lets go of the core before it is
    // released.
    void TearDown() override
    {
        for (auto* p : m_hub->allPanes()) delete p;
        m_core->Logout(nullptr);
        m_hub->setCore(nullptr);
        m_core->Release();
        m_hub.reset();
        m_sim.reset();
        ::unsetenv("VUKA_COM_REGISTRY");
        // Comes last, when the profile folder and the class registry inside it are no longer
        // needed by the steps above.
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    std::unique_ptr<brokersim::Simulator> m_sim;
    // A plain pointer, because the core is given up with Release() in TearDown and not deleted.
    CVukaCore* m_core = nullptr;
    std::unique_ptr<Profile> m_profile;
    std::unique_ptr<CTaskManager> m_hub;
    // Not owned here; it must not be used after the hub is reset.
    RecordingOrderDialogs* m_orders = nullptr;
};

// The technical chart's default theme: rising candles green, falling ones red, the bid
// tag on the right value axis red.
const QColor kBidTag(255, 0, 0);
const QColor kCandleUp(0, 128, 0);
// The same red as the bid tag, so colour alone cannot tell the two apart. That is why the tag is
// counted only in the axis strip.
const QColor kCandleDown(255, 0, 0);
constexpr int kRightAxisWidth = 60;

// Pixels of the bid tag: the colour on the chart view's right value axis.
int bidTagPixels(QWidget* view)
{
    const QImage shot = view->grab().toImage();
    // In a picture 700 wide and 400 high this looks at x from 640 to 699 and y from 0 to 379,
    // leaving out the bottom 20 rows.
    return countColour(shot.copy(shot.width() - kRightAxisWidth, 0, kRightAxisWidth, shot.height() - 20), kBidTag);
}

// A click as the mouse makes it: moved there, pressed and released.
void click(QWidget* view, QPoint at)
{
    // The button state differs by event: none for the move, left held for the press, none left for
    // the release. sendEvent delivers at once, so direct handlers have run when click returns.
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

} // namespace

// Follows one docked pane through its life: history and a live quote are painted, a click becomes
// an order request, Escape hides the pane, and opening the chart again restores the contract.
TEST_F(ChartWindows, PaneShowsHistoryAndQuotesOrdersFromThePriceLineAndReopensAfterEscape)
{
    m_hub->CreatePanes();
    auto* pane = dynamic_cast<CChartingWnd*>(m_hub->pane(PaneKind::Chart));
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->HasControl());
    EXPECT_EQ(pane->ControlId(), 3000);
    EXPECT_FALSE(pane->IsFloatingWindow());
    pane->resize(760, 460);
    pane->show();
    pane->LoadContracts();
    pane->OpenContract(L"EUR/USD");
    EXPECT_EQ(pane->windowTitle(), "EUR/USD");
    // The history work is waited for before a quote is published, so the later picture check can
    // find both.
    pane->History().WaitIdle();
    ASSERT_TRUE(m_sim->publishQuote("EUR/USD", 1.08601, 1.08621));

    // History and quotes reach the chart: candles and the bid tag are painted.
    QWidget* view = pane->findChild<QWidget*>(QStringLiteral("ChartView"));
    ASSERT_NE(view, nullptr);
    QImage shot;
    // The picture is taken anew on each try, since the candles and the tag may be painted at
    // different times. Both must show more than 50 pixels in the same try.
    ASSERT_TRUE(waitFor([&] {
        shot = view->grab().toImage();
        return bidTagPixels(view) > 50 && countColour(shot, kCandleUp) + countColour(shot, kCandleDown) > 50;
    })) << "bid tag " << bidTagPixels(view);
    vuka::test::saveShot(pane, "chart-pane.png");

    // A click on the price panel asks for an order; the hub opens the order dialog.
    click(view, QPoint(view->width() - 20, view->height() / 2));
    // The null check comes first because the dialogs may not have been made yet when polling
    // starts.
    ASSERT_TRUE(waitFor([&] { return m_orders && !m_orders->requests.empty(); }));
    const OrderRequest& r = m_orders->requests[0];
    EXPECT_EQ(r.contract, L"EUR/USD");
    EXPECT_EQ(r.kind, OrderType::Limit);
    EXPECT_EQ(r.side, 0); // the right panel sells by default
    ASSERT_TRUE(r.price.has_value());
    // The point must stand six places from the end, which means five decimals: in "1.08601" it is
    // at index 1, and the length is 7.
    EXPECT_EQ(r.price->find(L'.'), r.price->size() - 6);

    // Escape hides the docked pane and unregisters it; reopening takes the contract up again.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the chart view, where the focus would be, and still has to reach the pane.
    QApplication::sendEvent(view, &esc);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(pane->Contract(), L"");
    // The empty contract names none, so the pane must fall back on the one it had before Escape.
    EXPECT_EQ(m_hub->OpenChart(L"", 0), 0);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->Contract(), L"EUR/USD");
}

TEST_F(ChartWindows, FurtherWindowsAndContractSwitchesFeedTheCurrentContract)
{
    m_hub->CreatePanes();
    auto* pane = dynamic_cast<CChartingWnd*>(m_hub->pane(PaneKind::Chart));
    ASSERT_NE(pane, nullptr);
    // A second contract while the first download may still run: both results arrive,
    // the control keeps the current one.
    pane->OpenContract(L"EUR/USD");
    pane->OpenContract(L"XAU/USD");
    pane->History().WaitIdle();
    EXPECT_EQ(pane->Contract(), L"XAU/USD");
    platform::com::Variant cur;
    // Asks the control itself, since the window's own Contract() would not show that the control
    // had stayed on another one.
    ASSERT_EQ(platform::com::getProperty(pane->Control()->dispatch(), Zendra::DISPID_CurContract, cur),
              platform::com::S_OK);
    EXPECT_EQ(platform::com::toUtf8(cur.bstrValue()), "XAU/USD");
    // The control's request for daily history comes back as daily data.
    pane->OnDownloadData(L"XAU/USD", L"2011-01-01 00:00", L"2011-02-16 14:05", 1);
    // The simulator keeps the requests it was sent, so an entry here shows that the call went all
    // the way to the broker side.
    EXPECT_FALSE(m_sim->requests("GetChartDataByInterval").empty());
}

TEST_F(ChartWindows, MiniChartSetsTheSideOfNonMarketOrders)
{
    // Captured by reference below, so changing it between two clicks changes what the chart is
    // told about the order.
    int orderType = 1;
    std::vector<int> sides;
    // The first function tells the chart the current order type; the second receives the side
    // chosen by a click.
    CMiniCharting mini(*m_hub, {[&] { return orderType; }, [&](int s) { sides.push_back(s); }});
    ASSERT_TRUE(mini.HasControl());
    mini.show();
    mini.SetContract(L"XAU/USD");
    ASSERT_TRUE(m_sim->publishQuote("XAU/USD", 1401.5, 1402.0));
    QWidget* view = mini.findChild<QWidget*>(QStringLiteral("ChartView"));
    ASSERT_NE(view, nullptr);
    // The tag must be there before the click, as it shows that a price has arrived.
    EXPECT_TRUE(waitFor([&] { return bidTagPixels(view) > 30; }));
    vuka::test::saveShot(&mini, "mini-chart.png");
    const QPoint at(view->width() - 20, view->height() / 2);
    click(view, at);
    EXPECT_EQ(sides, (std::vector<int>{0}));
    orderType = 0; // a market order: nothing
    click(view, at);
    // The count stays at the one entry from the first click; the same click with order type 0 must
    // add nothing.
    EXPECT_EQ(sides.size(), 1u);
    // Escape unregisters before the window closes.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view, &esc);
    EXPECT_EQ(mini.Contract(), L"");
    EXPECT_FALSE(mini.isVisible());
}

namespace {

// Opens the chart's menu with a right press, as the mouse does; the menu shown.
QMenu* openMenu(QWidget* view)
{
    // A third across and a quarter down stays in the plot, away from the right axis, where a click
    // means an order. In a view of 600 by 400 this is (200, 100).
    const QPoint at(view->width() / 3, view->height() / 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    // Null when no popup is open or when the open one is not a QMenu, so callers must check it.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Opens the chart's menu and clicks the named item.
void clickMenuItem(QWidget* view, const char* name)
{
    QMenu* menu = openMenu(view);
    // A failed ASSERT leaves only this helper; the calling test goes on, so its own checks must
    // notice the missing effect.
    ASSERT_NE(menu, nullptr) << name;
    // Looked up by object name and not by caption, so it works in each language.
    QAction* item = menu->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isVisible()) << name;
    // The item's place is in the menu's own coordinates, as the mouse events sent to the menu need
    // it.
    const QRect r = menu->actionGeometry(item);
    QMouseEvent itemPress(QEvent::MouseButtonPress, r.center(), menu->mapToGlobal(r.center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &itemPress);
    QMouseEvent itemRelease(QEvent::MouseButtonRelease, r.center(), menu->mapToGlobal(r.center()), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu, &itemRelease);
    // Lets work queued by the click run before the caller looks at the result.
    QApplication::processEvents();
}

// The palette of a chart window: in the tool panel above its chart.
QWidget* paletteOf(QWidget* window) { return window->findChild<QWidget*>(QStringLiteral("TFormDrawTools")); }

// The caption of a menu item as the opened menu shows it.
std::string menuText(QWidget* view, const char* name)
{
    QMenu* menu = openMenu(view);
    // The two bracketed texts differ, so a failed comparison tells whether the menu or only the
    // item was absent.
    if (menu == nullptr)
        return "(no menu)";
    QAction* a = menu->findChild<QAction*>(QString::fromLatin1(name));
    const std::string text = a ? a->text().toStdString() : std::string("(no item)");
    // Closed after the caption is copied, so that no popup is left open for the next call.
    menu->close();
    return text;
}

} // namespace

// Checks that the palette belongs to one chart window: opening, showing and hiding it in the pane
// must not touch the further window, and the other way round.
TEST_F(ChartWindows, PaneAndWindowOpenEachTheirOwnPaletteFromTheirMenu)
{
    m_hub->CreatePanes();
    auto* pane = dynamic_cast<CChartingWnd*>(m_hub->pane(PaneKind::Chart));
    ASSERT_NE(pane, nullptr);
    pane->resize(900, 560);
    pane->show();
    pane->LoadContracts();
    pane->OpenContract(L"XAU/USD");
    // Lives on the stack without a parent, so it is gone before TearDown resets the hub it refers
    // to.
    CChartingWnd window(*m_hub, 2, nullptr);
    ASSERT_TRUE(window.HasControl());
    window.resize(640, 420);
    window.show();
    window.LoadContracts();
    window.OpenContract(L"EUR/USD");
    pane->History().WaitIdle();
    window.History().WaitIdle();
    QWidget* paneView = pane->findChild<QWidget*>(QStringLiteral("ChartView"));
    QWidget* windowView = window.findChild<QWidget*>(QStringLiteral("ChartView"));
    ASSERT_NE(paneView, nullptr);
    ASSERT_NE(windowView, nullptr);

    clickMenuItem(paneView, "MIDrawTools");
    ASSERT_NE(paletteOf(pane), nullptr);
    EXPECT_TRUE(paletteOf(pane)->isVisible());
    // The search covers only this window's children. Null here means that no palette exists yet,
    // not merely a hidden one.
    EXPECT_EQ(paletteOf(&window), nullptr);
    vuka::test::saveShot(pane, "pane-palette.png");

    clickMenuItem(windowView, "MIDrawTools");
    ASSERT_NE(paletteOf(&window), nullptr);
    EXPECT_TRUE(paletteOf(&window)->isVisible());
    // Two different objects, not one palette moved from the pane to the window.
    EXPECT_NE(paletteOf(&window), paletteOf(pane));

    // The item hides the pane's palette again; the window's stays.
    clickMenuItem(paneView, "MIDrawTools");
    // The hidden palette still exists and is found; only its visibility has changed.
    EXPECT_FALSE(paletteOf(pane)->isVisible());
    EXPECT_TRUE(paletteOf(&window)->isVisible());
}

TEST_F(ChartWindows, ChartsFollowTheTerminalsLanguageIncludingThoseOpenedLater)
{
    // Set before the first switch, so that the texts are read from the source folder.
    LanguageModule::setFolder(VUKA_TERMINAL_LANG_SOURCE_DIR);
    m_hub->CreatePanes();
    auto* pane = dynamic_cast<CChartingWnd*>(m_hub->pane(PaneKind::Chart));
    ASSERT_NE(pane, nullptr);
    pane->show();
    QWidget* paneView = pane->findChild<QWidget*>(QStringLiteral("ChartView"));
    ASSERT_NE(paneView, nullptr);
    // Both languages run through the same hub and pane, so the second pass also proves a switch
    // away from a language already shown.
    const struct {
        int language;
        const char* caption;
    } cases[] = {{0, "Colours..."}, {2, "顏色配置"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        m_hub->SwitchLanguageAll(c.language);
        // The pane was open before the switch, so this covers a chart that has to change its texts
        // while running.
        EXPECT_EQ(menuText(paneView, "MIConfiguration"), c.caption);
        // A chart window and an order dialog's chart made after the switch.
        CChartingWnd window(*m_hub, 2, nullptr);
        window.show();
        QWidget* windowView = window.findChild<QWidget*>(QStringLiteral("ChartView"));
        ASSERT_NE(windowView, nullptr);
        EXPECT_EQ(menuText(windowView, "MIConfiguration"), c.caption);
        // Order type 1 and an ignored side are enough, as only the menu's caption is read.
        CMiniCharting mini(*m_hub, {[] { return 1; }, [](int) {}});
        mini.show();
        QWidget* miniView = mini.findChild<QWidget*>(QStringLiteral("ChartView"));
        ASSERT_NE(miniView, nullptr);
        EXPECT_EQ(menuText(miniView, "MIConfiguration"), c.caption);
    }
    // The order dialog passes the switch on to its chart.
    CMiniCharting mini(*m_hub, {[] { return 1; }, [](int) {}});
    mini.show();
    // The loop ended with language 2, so going to 0 is a real change for this chart. The hub is
    // not switched here.
    mini.SwitchLanguage(0);
    EXPECT_EQ(menuText(mini.findChild<QWidget*>(QStringLiteral("ChartView")), "MIConfiguration"), "Colours...");
    // Drops the loaded texts so that they do not carry over into later tests of this process.
    LanguageModule::unload();
}
