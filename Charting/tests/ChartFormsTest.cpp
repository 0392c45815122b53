// Two chart controls in one process, each with its technical chart form and the windows
// that live beside it (palette, keyboard wizard, hot keys), reached through the chart's
// own menu and keys as a user reaches them.
#include "server/ChartWindows.h"

#include <ChartFixture.h>
#include <TFormDrawTools.h>
#include <TFormSmartKB.h>
#include <TTechForm.h>
#include <frame/TMainFrame.h>
#include <service/PDataService.h>
#include <service/TFXPanel.h>

#include <platform/base/IniFile.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include "ModalDriver.h"
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {

struct Request {
    std::string symbol, price, side;
};

// One chart control: its form shows `symbol` at the given size, over a day of one-minute
// bars, with the price decimals its first quote `bid` shows.
struct Control {
    Control(const std::string& symbol, const std::string& bid, QSize size, int seed)
    {
        panel = std::make_unique<TFXPanel>();
        EXPECT_TRUE(panel->DataService().Start());
        panel->OnInputOrder = [this](const std::string& s, const std::string& p, const std::string& side, int) {
            requests.push_back({s, p, side});
        };
        panel->resize(size);
        panel->show();
        QApplication::processEvents();
        panel->DataService().OpenSymbol(symbol, 1);
        chartfixture::LoadTicks(chartfixture::MakeTicks(1440, seed), Frame().CurrentCode());
        panel->DataService().PutQuote(Frame().HostSymbol(), bid, bid, "2011-02-16 10:00:00");
        panel->DataService().ProcessQuote();
        QApplication::processEvents();
    }
    TMainFrame& Frame() { return *panel->DataService().Frame(); }
    TTechForm* Form() { return dynamic_cast<TTechForm*>(Frame().View()); }
    TFormDrawTools* Palette()
    {
        // It sits in the frame's tool panel, above the chart.
        return dynamic_cast<TFormDrawTools*>(Frame().ToolPanel()->findChild<QWidget*>(QStringLiteral("TFormDrawTools")));
    }

    std::unique_ptr<TFXPanel> panel;
    std::vector<Request> requests;
};

// Opens the chart's menu with a right press and clicks the named item in it.
void clickMenuItem(QWidget* view, const char* name)
{
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(view->width() / 3, view->height() / 4));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu for " << name;
    QAction* item = menu->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    ASSERT_TRUE(item->isVisible()) << name;
    const QRect at = menu->actionGeometry(item);
    ASSERT_FALSE(at.isEmpty()) << name;
    vuka::test::saveShot(menu, QStringLiteral("chart-menu"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, at.center());
    QApplication::processEvents();
}

// Saves the picture through the palette's Save as a bitmap named `file`.
void saveThroughPalette(TFormDrawTools& palette, const fs::path& file)
{
    whenModal<QFileDialog>([&](QFileDialog* d) {
        d->selectNameFilter(d->nameFilters().at(1));
        typeFileName(d, QString::fromStdString(file.string()));
        static_cast<QDialog*>(d)->accept();
    });
    palette.SaveBtn->click();
}

// A click as the mouse makes it, sent to the widget whatever window lies on top.
void click(QWidget* view, QPoint at)
{
    const QPoint global = view->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

int decimalsOf(const std::string& price)
{
    const auto dot = price.find('.');
    return dot == std::string::npos ? 0 : static_cast<int>(price.size() - dot - 1);
}

class ChartForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("chart-forms-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        chartfixture::Settings(m_dir);
        InstallChartWindows();
        m_savedFactory = TMainFrame::ViewFactory();
        TMainFrame::ViewFactory() = [](TMainFrame& frame) -> std::unique_ptr<PChartView> {
            auto form = std::make_unique<TTechForm>(frame);
            form->LoadChartLayout();
            return form;
        };
    }
    void TearDown() override
    {
        m_gold.reset();
        m_euro.reset();
        TMainFrame::ViewFactory() = m_savedFactory;
        fs::remove_all(m_dir);
    }
    void OpenBoth()
    {
        m_gold = std::make_unique<Control>("XAU/USD", "1405.55", QSize(900, 560), 3);
        m_euro = std::make_unique<Control>("EUR/USD", "1.30001", QSize(640, 420), 4);
        ASSERT_NE(m_gold->Form(), nullptr);
        ASSERT_NE(m_euro->Form(), nullptr);
    }

    fs::path m_dir;
    std::unique_ptr<Control> m_gold;
    std::unique_ptr<Control> m_euro;
    std::function<std::unique_ptr<PChartView>(TMainFrame&)> m_savedFactory;
};

} // namespace

TEST_F(ChartForms, EachChartsMenuOpensItsOwnPaletteWhichSavesThatChartsPicture)
{
    OpenBoth();
    TTechForm* gold = m_gold->Form();
    TTechForm* euro = m_euro->Form();
    ASSERT_NE(gold->size(), euro->size());

    clickMenuItem(gold, "MIDrawTools");
    TFormDrawTools* goldPalette = m_gold->Palette();
    ASSERT_NE(goldPalette, nullptr);
    EXPECT_TRUE(goldPalette->isVisible());
    EXPECT_EQ(gold->mapTo(&m_gold->Frame(), QPoint()).y(), m_gold->Frame().ToolPanel()->height()); // below it
    EXPECT_TRUE(gold->MenuItem("MIDrawTools")->isChecked());
    EXPECT_EQ(m_euro->Palette(), nullptr); // the other chart's palette is not made
    vuka::test::saveShot(m_gold->panel.get(), QStringLiteral("chart-with-palette"));

    clickMenuItem(euro, "MIDrawTools");
    TFormDrawTools* euroPalette = m_euro->Palette();
    ASSERT_NE(euroPalette, nullptr);
    EXPECT_NE(euroPalette, goldPalette);
    EXPECT_TRUE(euroPalette->isVisible());

    // Each palette saves the picture of its own chart.
    const struct {
        TFormDrawTools* palette;
        TTechForm* form;
        const char* name;
    } cases[] = {{goldPalette, gold, "gold.bmp"}, {euroPalette, euro, "euro.bmp"}};
    for (const auto& c : cases) {
        saveThroughPalette(*c.palette, m_dir / c.name);
        const QImage saved(QString::fromStdString((m_dir / c.name).string()));
        ASSERT_FALSE(saved.isNull()) << c.name;
        EXPECT_EQ(saved.size(), c.form->size()) << c.name;
    }

    // The item closes the palette again and is unchecked.
    clickMenuItem(gold, "MIDrawTools");
    EXPECT_FALSE(goldPalette->isVisible());
    EXPECT_EQ(gold->mapTo(&m_gold->Frame(), QPoint()).y(), 0);
    EXPECT_FALSE(gold->MenuItem("MIDrawTools")->isChecked());
    EXPECT_TRUE(euroPalette->isVisible());
}

TEST_F(ChartForms, AfterOneChartClosesTheOtherKeepsItsPaletteWizardHotKeysAndRsiOrders)
{
    // F2 zooms in (command 12).
    platform::IniFile(m_dir / "Chart.ini").writeInt("HotKeys", "HotKey12", 113);
    OpenBoth();
    // The newer chart uses its windows first, then goes.
    clickMenuItem(m_euro->Form(), "MIDrawTools");
    QTest::keyClick(m_euro->Form(), Qt::Key_F2);
    m_euro.reset();
    QApplication::processEvents();

    TTechForm* gold = m_gold->Form();
    clickMenuItem(gold, "MIDrawTools");
    ASSERT_NE(m_gold->Palette(), nullptr);
    EXPECT_TRUE(m_gold->Palette()->isVisible());

    const int pitch = gold->GetStepPitch();
    QTest::keyClick(gold, Qt::Key_F2);
    EXPECT_NE(gold->GetStepPitch(), pitch) << "the Chart.ini hot key zooms in";

    TFormSmartKB* wizard = nullptr;
    whenModal<TFormSmartKB>([&](TFormSmartKB* w) {
        wizard = w;
        w->reject();
    });
    QTest::keyClick(gold, Qt::Key_Z);
    ASSERT_NE(wizard, nullptr) << "a typed letter opens the keyboard wizard";
    EXPECT_EQ(wizard->parentWidget(), gold);

    // The RSI signal's order request reaches this chart's host.
    signalList signal;
    signal.price = 1405.5f;
    signal.side = 1;
    signal.year = 2011;
    signal.month = 2;
    signal.day = 16;
    signal.hour = 10;
    ASSERT_TRUE(gold->GetRSIsignal()->callback);
    gold->GetRSIsignal()->callback(signal);
    ASSERT_EQ(m_gold->requests.size(), 1u);
    EXPECT_EQ(m_gold->requests[0].symbol, "XAU/USD");
    EXPECT_EQ(m_gold->requests[0].side, "A");
    EXPECT_EQ(m_gold->requests[0].price, "1405.50");
}

TEST_F(ChartForms, OrderPricesKeepTheirOwnChartsDecimals)
{
    OpenBoth();
    struct Case {
        Control* control;
        int decimals;
    };
    for (const Case& c : {Case{m_gold.get(), 2}, Case{m_euro.get(), 5}, Case{m_gold.get(), 2}}) {
        TTechForm* form = c.control->Form();
        EXPECT_EQ(form->Display().Decimals, c.decimals);
        // A click on the right price panel asks for an order at the price there.
        const QPoint at(form->width() - 20, form->height() / 3);
        click(form, at);
        ASSERT_FALSE(c.control->requests.empty());
        const std::string price = c.control->requests.back().price;
        EXPECT_EQ(decimalsOf(price), c.decimals) << price;
    }
}

// The host sees every character typed into the chart first: what its handler leaves is
// what the chart acts on, and a character it sets to 0 does nothing.
TEST_F(ChartForms, TheHostsKeyPressHandlerChangesOrSuppressesTheTypedCharacter)
{
    OpenBoth();
    TTechForm* gold = m_gold->Form();
    struct Case {
        std::int16_t replacement;
        const char* wizardText; // null: no wizard
    } const cases[] = {{'k', "K"}, {0, nullptr}, {-1, "A"}}; // the wizard shows codes in capitals
    for (const Case& c : cases) {
        m_gold->panel->OnKeyPress = [&c](std::int16_t& key) {
            if (c.replacement >= 0)
                key = c.replacement;
        };
        QString shown;
        bool opened = false;
        whenModal<TFormSmartKB>(
            [&](TFormSmartKB* w) {
                opened = true;
                shown = w->findChild<QLineEdit*>(QStringLiteral("EditCode"))->text();
                w->reject();
            },
            500);
        QTest::keyClick(gold, Qt::Key_A);
        QTest::qWait(600); // the helper's polls outlive a wizard that never comes
        EXPECT_EQ(opened, c.wizardText != nullptr) << c.replacement;
        if (c.wizardText != nullptr) {
            EXPECT_EQ(shown.toStdString(), c.wizardText) << c.replacement;
        }
    }
}

// A quote through the real data service sets the chart's bid and offer and delivers its
// tick: each chart renders once for all of it, with both price lines where the quote's
// prices lie, and the other chart not at all.
TEST_F(ChartForms, AQuoteRendersItsOwnChartOnceWithBothPriceLines)
{
    OpenBoth();
    for (Control* control : {m_euro.get(), m_gold.get()}) {
        Control* other = control == m_euro.get() ? m_gold.get() : m_euro.get();
        TTechForm* form = control->Form();
        const int renders = form->FullRenderCount();
        const int otherRenders = other->Form()->FullRenderCount();
        const double bid = form->GetRSIsignal()->bidPrice;
        const std::string quoteBid = control == m_euro.get() ? "1.30011" : "1405.65";
        const std::string quoteOffer = control == m_euro.get() ? "1.30031" : "1405.95";
        control->panel->DataService().PutQuote(control->Frame().HostSymbol(), quoteBid, quoteOffer,
                                               "2011-02-16 10:00:05");
        control->panel->DataService().ProcessQuote();
        QApplication::processEvents();
        EXPECT_EQ(form->FullRenderCount(), renders + 1);
        EXPECT_EQ(other->Form()->FullRenderCount(), otherRenders);
        const PRSIsignal& signal = *form->GetRSIsignal();
        EXPECT_NE(signal.bidPrice, bid);
        EXPECT_DOUBLE_EQ(signal.bidPrice, std::stod(quoteBid));
        EXPECT_DOUBLE_EQ(signal.offerPrice, std::stod(quoteOffer));
        // The offer lies above the bid: its line is not lower on the screen.
        ASSERT_GT(signal.bidY, 0);
        ASSERT_GT(signal.offerY, 0);
        EXPECT_LE(signal.offerY, signal.bidY);
    }
}
