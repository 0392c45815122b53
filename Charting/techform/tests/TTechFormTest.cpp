// The technical chart form in its frame, offscreen, over real bars from the data cache.

#include "TTechForm.h"

#include "PIndexMenuTable.h"

#include <ChartFixture.h>
#include <frame/TMainFrame.h>
#include <service/PDataService.h>
#include <service/TFXPanel.h>

#include <PClientArea.h>
#include <PPictureStore.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>

#include <platform/base/IniFile.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {
struct Order {
    std::string symbol, price, side;
    int mode;
};

class TechForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("techform-ui-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        chartfixture::Settings(m_dir);
        m_savedFactory = TMainFrame::ViewFactory();
        TMainFrame::ViewFactory() = [](TMainFrame& frame) -> std::unique_ptr<PChartView> {
            auto form = std::make_unique<TTechForm>(frame);
            form->LoadChartLayout();
            return form;
        };
    }
    void TearDown() override
    {
        m_panel.reset();
        TMainFrame::ViewFactory() = m_savedFactory;
        fs::remove_all(m_dir);
    }

    // The control with the form shown, a contract open and `minutes` minutes of ticks.
    void Start(int minutes = 7200)
    {
        m_panel = std::make_unique<TFXPanel>();
        ASSERT_TRUE(m_panel->DataService().Start());
        m_panel->OnInputOrder = [this](const std::string& s, const std::string& p, const std::string& side, int mode) {
            m_orders.push_back({s, p, side, mode});
        };
        m_panel->resize(1100, 640);
        m_panel->show();
        QApplication::processEvents();
        ASSERT_NE(nullptr, Form());
        Frame().OpenContract("EURUSD", "Tarvell", "EURUSD", "EUR/USD", "");
        Frame().SelectContract("EURUSD", "EUR/USD");
        // The cache keeps ticks of the instruments a series uses: the chart first.
        chartfixture::LoadTicks(chartfixture::MakeTicks(minutes, 2));
        QApplication::processEvents();
    }
    TMainFrame& Frame() { return *m_panel->DataService().Frame(); }
    TTechForm* Form() { return dynamic_cast<TTechForm*>(Frame().View()); }
    std::vector<std::vector<int>> Types()
    {
        std::vector<std::vector<int>> out;
        for (PIdxDrawArea* pane : Form()->GetClientArea()->GetDrawAreas()) {
            std::vector<int> t;
            for (PIndex* i : pane->GetIndexes())
                t.push_back(i->GetType());
            out.push_back(t);
        }
        return out;
    }
    void Grab(const char* name)
    {
        // Pictures for a person to look at, only when asked for.
        vuka::test::saveShot(m_panel.get(), QString::fromUtf8(name));
    }

    fs::path m_dir;
    std::unique_ptr<TFXPanel> m_panel;
    std::vector<Order> m_orders;
    std::function<std::unique_ptr<PChartView>(TMainFrame&)> m_savedFactory;
};

// Opens the chart's menu as a user does, with a right press on the plot; the menu shown.
QMenu* openMenu(TTechForm& form)
{
    QTest::mouseClick(&form, Qt::RightButton, {}, form.PlotClip().center());
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}
} // namespace

TEST_F(TechForm, ShowsTheDefaultLayoutOnOneMinuteBarsAndSavesItWhenDestroyed)
{
    Start();
    EXPECT_EQ((std::vector<std::vector<int>>{{9, 4}, {77}, {17}, {31}}), Types());
    EXPECT_EQ(2, Form()->GetPeriodType());
    EXPECT_TRUE(Form()->IsTechnical());
    EXPECT_GT(Form()->GetClientArea()->GetDataCount(), 7000);
    ASSERT_NE(nullptr, Form()->MenuItem("MISelectIndex31"));
    EXPECT_EQ(4128, Form()->MenuItem("MISelectIndex31")->data().toInt());
    EXPECT_TRUE(Form()->MenuItem("MI_CYC_1MIN")->isChecked());
    EXPECT_TRUE(Form()->MenuItem("MIViewNumber4")->isChecked());
    // The contract menu holds the contract, checked.
    EXPECT_EQ(std::vector<std::string>{"EUR/USD"}, Form()->ContractMenuItems());
    EXPECT_EQ(0, Form()->ContractMenu().CheckedItem());
    // The read-out shows the newest bar.
    Form()->RenderView(true);
    EXPECT_NE("------", Form()->WatchLabel("LabelWPClose")->text().toStdString());
    Grab("techform.png");

    Form()->ExecuteCommand(23);
    m_panel.reset();
    platform::IniFile ini(m_dir / "Chart.ini");
    EXPECT_EQ(2, ini.readInt("ViewAreas", "counts", 0));
    EXPECT_EQ(2, ini.readInt("iMainView", "counts", 0));
}

TEST_F(TechForm, IndicatorItemsAreMadeOnceWhenTheMenuOpensOrOneIsLookedUp)
{
    Start();
    const auto entries = techmenu::IndexMenuEntries();
    ASSERT_FALSE(entries.empty());
    // Each indicator item once, in its group, with its command.
    auto check = [&](TTechForm& form) {
        size_t items = 0;
        for (int g = 1; g <= 7; ++g) {
            auto* group = form.PopupMenu()->findChild<QMenu*>(QStringLiteral("IndexType%1").arg(g));
            ASSERT_NE(nullptr, group);
            items += static_cast<size_t>(group->actions().size());
        }
        EXPECT_EQ(entries.size(), items);
        for (const PIndexMenuEntry& e : entries) {
            const QString name = QString::fromStdString(e.name);
            const auto found = form.PopupMenu()->findChildren<QAction*>(name);
            ASSERT_EQ(1, found.size()) << e.name;
            EXPECT_EQ(e.tag, found.front()->data().toInt()) << e.name;
            EXPECT_EQ(QStringLiteral("IndexType%1").arg(e.group), found.front()->parent()->objectName()) << e.name;
            EXPECT_FALSE(found.front()->text().isEmpty()) << e.name;
        }
    };
    struct Case {
        const char* name;
        std::function<void(TTechForm&)> first;
    };
    const Case cases[] = {
        {"menu opened", [](TTechForm& f) { emit f.PopupMenu()->aboutToShow(); }},
        {"item looked up", [](TTechForm& f) { ASSERT_NE(nullptr, f.MenuItem("MISelectIndex31")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTechForm form(Frame());
        c.first(form);
        check(form);
        // The other way in, and the first again, add nothing.
        emit form.PopupMenu()->aboutToShow();
        EXPECT_NE(nullptr, form.MenuItem("MISelectIndex4"));
        check(form);
    }
}

TEST_F(TechForm, FormItemsSitInTheMenuBeforeTheViewsSeparatorAndFollowTheChart)
{
    Start();
    TTechForm& form = *Form();
    QMenu* menu = openMenu(form);
    ASSERT_EQ(form.PopupMenu(), menu);
    // The form's items, in their order, between the view's items and its separator N1.
    const QList<QAction*> top = menu->actions();
    const auto at = [&](const char* name) {
        for (qsizetype i = 0; i < top.size(); ++i)
            if (top[i]->objectName() == QLatin1String(name))
                return i;
        return qsizetype{-1};
    };
    const qsizetype first = at("MIDrawTools") + 1;
    const qsizetype separator = at("N1");
    ASSERT_GT(first, 0);
    QStringList names;
    for (qsizetype i = first; i <= separator; ++i)
        names << top[i]->objectName();
    EXPECT_EQ((QStringList{"MIFXContract", "MIDownload", "MIZoom", "MILeftPanel", "BGGrid", "", "AlertPrice",
                           "OrderSettings", "MISignal_RSI1", "MISignal_RSI1_RefLine", "MITPOMenu", "", "N1"}),
              names);
    // Over the plot the price alert is hidden; the contract menu holds the contract.
    EXPECT_FALSE(form.MenuItem("AlertPrice")->isVisible());
    EXPECT_TRUE(form.MenuItem("OrderSettings")->isVisible());
    ASSERT_EQ(1, form.MenuItem("MIFXContract")->menu()->actions().size());
    EXPECT_EQ(QStringLiteral("EUR/USD"), form.MenuItem("MIFXContract")->menu()->actions().front()->text());
    EXPECT_TRUE(form.MenuItem("MIFXContract")->menu()->actions().front()->isChecked());
    menu->close();
    // Each is found by name, captioned, under the menu.
    for (const char* name : {"MIFXContract", "MIDownload", "MIMin_1", "MIDay_10", "MIZoom", "ZoomIn", "AutoAdjust",
                             "MILeftPanel", "BGGrid", "AlertPrice", "OrderSettings", "MISignal_RSI1",
                             "MISignal_RSI1_RefLine", "MITPO"}) {
        QAction* a = form.MenuItem(name);
        ASSERT_NE(nullptr, a) << name;
        EXPECT_FALSE(a->text().isEmpty()) << name;
    }
    // Their check marks follow the chart, and the price alert shows only over the axis.
    for (int click = 0; click < 2; ++click) {
        form.BGGridClick();
        form.MILeftPanelClick();
        EXPECT_EQ(click == 1, form.MenuItem("BGGrid")->isChecked());
        EXPECT_EQ(click == 1, form.MenuItem("MILeftPanel")->isChecked());
    }
}

TEST_F(TechForm, RsiReportsBecomeOrdersAfterThePaintOncePerBar)
{
    Start(600);
    signalList s;
    s.price = 1.3512f;
    s.side = 0;
    s.current = 1;
    s.year = 2011;
    s.month = 2;
    s.day = 1;
    s.hour = 9;
    s.minute = 58;
    PRSIsignal* signal = Form()->GetRSIsignal();
    ASSERT_NE(nullptr, signal);
    for (int repaint = 0; repaint < 3; ++repaint) {
        const size_t before = m_orders.size();
        signal->QueueReport(s);
        Form()->RenderView(true);
        EXPECT_EQ(before, m_orders.size()); // nothing while painting
        EXPECT_TRUE(Form()->DeliveryPosted());
        QApplication::processEvents();
    }
    ASSERT_EQ(1u, m_orders.size());
    EXPECT_EQ("EUR/USD", m_orders[0].symbol);
    EXPECT_EQ("B", m_orders[0].side);
    EXPECT_EQ("1.35120", m_orders[0].price);
    EXPECT_EQ(1, m_orders[0].mode);

    s.minute = 59;
    signal->QueueReport(s);
    Form()->RenderView(true);
    QApplication::processEvents();
    EXPECT_EQ(2u, m_orders.size());
}

TEST_F(TechForm, APriceChangeOfFrameOrContractDropsThePlacedTool)
{
    Start(600);
    PToolPalette palette;
    palette.choice = [] { return int(PToolPalette::kTool); };
    palette.createTool = [] { return CreateAidShape(AST_SEGLINE); };
    Form()->Chart().palette = palette;
    const QRect plot = Form()->PlotClip();
    Form()->FormMouseDown(Qt::LeftButton, Qt::NoModifier, plot.left() + 100, plot.top() + 120);
    ASSERT_TRUE(Form()->Chart().IsPlacing());
    Form()->FormMouseMove(Qt::NoModifier, plot.left() + 200, plot.top() + 150);
    Grab("techform-placing.png");
    Frame().SetCycle(5);
    EXPECT_EQ(5, Form()->GetPeriodType());
    EXPECT_FALSE(Form()->Chart().IsPlacing());
}

TEST_F(TechForm, LoadingEvaluatesAndReloadsEachIndicatorOnceAndRendersOnce)
{
    // The frame's way of opening a chart: the form made and its layout restored while
    // hidden, the period and the contract chosen, then shown; 7,200 minutes of bars are
    // in the cache before. Each step used to evaluate, reload and render on its own.
    auto holder = chartfixture::MakeChart(TRect{0, 0, 800, 400}, 100, chartfixture::MakeTicks(7200, 2));
    TMainFrame frame(nullptr);
    frame.OpenContract("EURUSD", "Tarvell", "EURUSD", "EUR/USD", "");
    TTechForm form(frame);
    form.resize(1100, 640);
    form.FormResize();
    form.LoadChartLayout();
    form.ExecuteCommand(37);
    form.SelectStock(0, frame.Contracts().front());
    EXPECT_EQ(0, form.FullRenderCount()); // nothing is seen yet
    const QImage picture = form.grab().toImage();
    EXPECT_EQ(1, form.FullRenderCount());
    EXPECT_GT(form.GetClientArea()->GetDataCount(), 7000);

    std::vector<PIndex*> indicators{form.GetClientArea()->GetTimeArea().TimeLine()};
    for (PIdxDrawArea* pane : form.GetClientArea()->GetDrawAreas())
        for (PIndex* index : pane->GetIndexes())
            indicators.push_back(index);
    ASSERT_EQ(6u, indicators.size()); // time line, candles, MA, VOL, MACD, RSI
    for (PIndex* index : indicators) {
        ASSERT_NE(nullptr, index);
        EXPECT_EQ(1, index->EvaluationCount()) << index->GetType();
        EXPECT_EQ(1, index->ReloadCount()) << index->GetType();
    }
    // The picture is the chart: the candles' pane holds more than its background.
    const QRect plot = form.PlotClip().intersected(picture.rect());
    std::set<QRgb> colours;
    for (int y = plot.top(); y < plot.top() + plot.height() / 3; ++y)
        for (int x = plot.left(); x < plot.right(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 3u);

    // Shown, it renders as before; later changes render at once.
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(2, form.FullRenderCount());
    form.RenderView(true);
    const int shown = form.FullRenderCount();
    form.hide();
    form.RenderView(true);
    EXPECT_EQ(shown + 1, form.FullRenderCount()); // once shown, a hidden form still renders
}

// A closed form leaves its picture and the buffer of its crosshair strips for the next
// form (the form's own close and the view's both hand them over: the second, with
// nothing left to give, must not drop what the first left).
TEST_F(TechForm, AClosedFormLeavesItsPictureAndStripsBufferForTheNextOne)
{
    PPictureStore::Instance().Clear();
    Start();
    Form()->RenderView(true);
    ASSERT_GT(Form()->FullRenderCount(), 0);
    m_panel.reset();
    EXPECT_GT(PPictureStore::Instance().KeptBytes(), 0);
    EXPECT_FALSE(PPictureStore::Instance().TakeStrips().empty());
    PPictureStore::Instance().Clear();
}

// A contract with one quote and no history: the price pane's scale lies around the
// quote's price and its bar is drawn, not an empty scale from 0 to 1.
TEST_F(TechForm, OneQuoteWithoutHistoryShowsAScaleAroundItsPriceAndItsBar)
{
    Start(0);
    PDataService& service = m_panel->DataService();
    service.OpenSymbol("XAU/USD", 1);
    service.PutQuote("XAU/USD", "1405.5", "1406.0", "2011-02-16 10:00:00");
    service.ProcessQuote();
    // One-minute, hourly and daily bars (the running day's bar).
    for (const int command : {37, 42, 31}) {
        SCOPED_TRACE(command);
        Frame().View()->DoCommand(command);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        PClientArea* area = Form()->GetClientArea();
        ASSERT_GE(area->GetDataCount(), 1);
        const PIdxDrawArea* price = area->GetDrawAreas().front();
        EXPECT_GT(price->GetTopValue(), 1405.5f);
        EXPECT_LT(price->GetBottomValue(), 1405.5f);
        EXPECT_LT(price->GetTopValue() - price->GetBottomValue(), 1405.5f * 0.05f);
        const PIndex* candles = price->GetIndexes().front();
        ASSERT_FALSE(candles->GetIdxShapes().empty());
        EXPECT_GE(candles->GetIdxShapes().front()->GetPointCount(), 4); // one bar: open, high, low, close
        Grab(("one-quote-no-history-" + std::to_string(command)).c_str());
    }
}

// The menu's items are made when it first opens: a menu made after the chart changed
// shows what a menu made before the changes shows (items, order, captions in the form's
// language, check marks, hidden items), and so does the price read-out made late.
TEST_F(TechForm, AMenuMadeLateShowsWhatAMenuMadeAtOnceShows)
{
    Start();
    auto* resources = PChartStringResource::Instance();
    resources->SetFolder(ZENDRA_LANG_DIR);
    resources->LoadLanguages({}, 134);
    TTechForm early(Frame());
    TTechForm late(Frame());
    TTechForm looked(Frame()); // its menu made by a lookup, never opened
    for (TTechForm* form : {&early, &late, &looked}) {
        form->resize(900, 600);
        form->LoadChartLayout();
    }
    ASSERT_NE(nullptr, early.MenuItem("BGGrid"));
    ASSERT_NE(nullptr, early.WatchLabel("Label1"));
    EXPECT_TRUE(late.PopupMenu()->actions().isEmpty()) << "made before it was needed";
    EXPECT_TRUE(late.DataWindow()->findChildren<QLabel*>().isEmpty()) << "made before it was needed";
    struct Step {
        const char* name;
        std::function<void(TTechForm&)> run;
    };
    const Step steps[] = {
        {"English", [](TTechForm& f) { f.ApplyLanguage(0); }},
        {"one-minute bars", [](TTechForm& f) { f.ExecuteCommand(37); }},
        {"two panes", [](TTechForm& f) { f.MIViewNumberClick(2); }},
        {"no grid", [](TTechForm& f) { f.BGGridClick(); }},
        {"no left panel", [](TTechForm& f) { f.MILeftPanelClick(); }},
        {"vertical cursor", [](TTechForm& f) { f.SetCursorType(2); }},
        {"no data window", [](TTechForm& f) { f.ShowDataWindow(false); }},
        {"contract", [](TTechForm& f) { f.AddContractMenuItem("EUR/USD"); f.SetContractMenu("EUR/USD"); }},
    };
    for (const Step& step : steps)
        for (TTechForm* form : {&early, &late, &looked})
            step.run(*form);

    // Every item of each menu, in order, as a user sees it.
    auto shown = [](QMenu* root) {
        QStringList out;
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& indent) {
            for (QAction* a : menu->actions()) {
                out << QStringLiteral("%1%2 [%3] %4%5%6")
                           .arg(indent, a->objectName(), a->text())
                           .arg(a->isVisible() ? "" : " hidden")
                           .arg(a->isCheckable() ? " checkable" : "")
                           .arg(a->isChecked() ? " checked" : "");
                if (a->menu() != nullptr)
                    walk(a->menu(), indent + QStringLiteral("  "));
            }
        };
        walk(root, QString());
        return out;
    };
    for (TTechForm* form : {&early, &late}) {
        form->show();
        QApplication::processEvents();
        QMenu* menu = openMenu(*form);
        ASSERT_EQ(form->PopupMenu(), menu);
        menu->close();
    }
    EXPECT_EQ(shown(early.PopupMenu()).join('\n').toStdString(), shown(late.PopupMenu()).join('\n').toStdString());
    // The steps show: the marks follow the chart, the captions are English.
    const struct {
        const char* name;
        bool checked;
        const char* text;
    } marks[] = {{"MI_CYC_1MIN", true, nullptr},           {"MI_CYC_DAY", false, nullptr},
                 {"MIViewNumber2", true, nullptr},         {"MIViewNumber3", false, nullptr},
                 {"BGGrid", false, "Grid"},                {"MILeftPanel", false, nullptr},
                 {"PerpendicularCursor", true, nullptr},   {"CrossCursor", false, nullptr},
                 {"MIDataWindow", false, "Data window"},   {"English", true, nullptr}};
    for (TTechForm* form : {&late, &looked}) {
        for (const auto& m : marks) {
            QAction* a = form->MenuItem(m.name);
            ASSERT_NE(nullptr, a) << m.name;
            EXPECT_EQ(m.checked, a->isChecked()) << m.name;
            if (m.text != nullptr) {
                EXPECT_EQ(m.text, a->text().toStdString()) << m.name;
            }
        }
        EXPECT_FALSE(form->MenuItem("MILanguage")->isVisible());
    }

    // The read-out, hidden when the form was shown, is made when it shows.
    EXPECT_TRUE(late.DataWindow()->findChildren<QLabel*>().isEmpty());
    auto labels = [](TTechForm& f) {
        QStringList out;
        for (QLabel* l : f.DataWindow()->findChildren<QLabel*>())
            out << QStringLiteral("%1 [%2] %3 %4 %5")
                       .arg(l->objectName(), l->text())
                       .arg(l->isVisible())
                       .arg(l->font().family())
                       .arg(l->geometry().top());
        return out;
    };
    for (TTechForm* form : {&early, &late}) {
        form->ShowDataWindow(true);
        form->RenderView(true);
    }
    EXPECT_EQ(21, labels(late).size());
    EXPECT_EQ(labels(early).join('\n').toStdString(), labels(late).join('\n').toStdString());
    EXPECT_EQ("Open", late.WatchLabel("Label1")->text().toStdString());
    EXPECT_FALSE(late.WatchLabel("LabelWPClose")->text().isEmpty());
}
