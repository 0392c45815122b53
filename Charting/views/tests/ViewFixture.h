#pragma once

// A chart view over real cached data for the view's tests and benchmarks: a frame with one
// contract, a view with candles, volume and MACD panes (the panes the technical form
// makes), ticks loaded into the data cache after the panes exist.

#include "ChartFixture.h"
#include "TDrawView.h"

#include <frame/TMainFrame.h>

#include <PTechIndex.h>
#include <PTimeFunc.h>

#include <QApplication>
#include <QPaintEvent>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace viewfixture {

// The view with the panes of the technical chart and access to what tests look at.
class TestView : public TDrawView {
public:
    TestView(TMainFrame& frame, int periodType, int periodCount) : TDrawView(frame)
    {
        m_rsiSignal = std::make_unique<PRSIsignal>();
        m_periodType = periodType;
        m_periodCount = periodCount;
        ClientArea = std::make_unique<PClientArea>(60, periodType, periodCount);
        ClientArea->SetDisplay(&m_display);
        ClientArea->SetTimeAreaMark(false);
        auto price = std::make_unique<PIdxDrawArea>(false, false, 60, periodType, periodCount, true);
        price->AddIndex(new PKLine(m_rsiSignal.get()));
        auto volume = std::make_unique<PIdxDrawArea>(false, false, 60, periodType, periodCount, false);
        volume->AddIndex(new PIndex(77, periodType, periodCount));
        auto macd = std::make_unique<PIdxDrawArea>(false, false, 60, periodType, periodCount, false);
        macd->AddIndex(new PIndex(17, periodType, periodCount));
        ClientArea->AddDrawArea(price.release());
        ClientArea->AddDrawArea(volume.release());
        ClientArea->AddDrawArea(macd.release());
        ClientArea->SetPeriod(periodType, periodCount);
        ClientArea->SetRect(TRect{0, 0, std::max(1, width()), std::max(1, height())});
        SetTechnicalView(true);
    }

    using TDrawView::DrawCursorLabels;
    using TDrawView::DrawCycleLabel;
    using TDrawView::PlotClip;

    void SetSelectedValueForTest(float v) { m_selectedValue = v; }
    void SetKeyboardMoveForTest(bool on) { m_keyboardMove = on; }
    void SetCursorInsidePlotForTest() { m_cursorOutsidePlot = false; }

    // Every region the window painted since the last Take.
    QRegion TakePainted()
    {
        QRegion r = m_painted;
        m_painted = QRegion();
        return r;
    }
    int FullRenders() const { return m_fullRenders; }
    int PartialRenders() const { return m_partialRenders; }

    void RenderView(bool full) override
    {
        ++(full ? m_fullRenders : m_partialRenders);
        TDrawView::RenderView(full);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        m_painted += e->region();
        TDrawView::paintEvent(e);
    }

private:
    QRegion m_painted;
    int m_fullRenders = 0;
    int m_partialRenders = 0;
};

// Ticks at one a minute from 2011-02-01 00:00 through the 16th (23,040 minutes), so
// that minute bars reach 2011-02-16 and daily bars cover the 1st to the 16th.
inline const std::vector<PTTickData>& SixteenDays()
{
    static const auto ticks = chartfixture::MakeTicks(16 * 1440, 1);
    return ticks;
}

// Daily bars from 2010-12-01 through 2011-02-16 (every day, a random walk near 1.35).
inline std::vector<PTTeckData> DailyBars()
{
    std::vector<PTTeckData> bars;
    double price = 1.35;
    std::uint64_t state = 11;
    auto rnd = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>((state >> 33) & 0xFFFF) / 65536.0 - 0.5;
    };
    PTDateTime day = PTDateTime::Make(2010, 12, 1);
    while (true) {
        PTTeckData b;
        b.time = day;
        b.open = price;
        price += rnd() * 0.01;
        b.close = price;
        b.high = std::max(b.open, b.close) + 0.002;
        b.low = std::min(b.open, b.close) - 0.002;
        b.volume = 1000;
        bars.push_back(b);
        if (day == PTDateTime::Make(2011, 2, 16))
            break;
        day = PTimeFunc::NextDay(day);
    }
    return bars;
}

// A temporary control folder with default settings.
class Folder {
public:
    explicit Folder(const char* name)
    {
        m_dir = std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        chartfixture::Settings(m_dir);
    }
    ~Folder() { std::filesystem::remove_all(m_dir); }
    const std::filesystem::path& Path() const { return m_dir; }

private:
    std::filesystem::path m_dir;
};

// A frame with the contract EURUSD and a bound, shown view on it.
struct Chart {
    Chart(int periodType, int periodCount, int w, int h, const std::vector<PTTickData>& ticks,
          const std::string& code = "EURUSD", const std::vector<PTTeckData>& bars = {})
    {
        frame = std::make_unique<TMainFrame>(nullptr);
        frame->OpenContract(code, "Tarvell", code, "EUR/USD", code);
        auto owned = std::make_unique<TestView>(*frame, periodType, periodCount);
        view = owned.get();
        frame->BindView(std::move(owned), 0);
        frame->resize(w, h);
        frame->show();
        QApplication::processEvents();
        if (!ticks.empty())
            chartfixture::LoadTicks(ticks, code);
        if (!bars.empty())
            PIndexDataManager::Instance()->AddTeckData(code, "Tarvell", code, bars);
        QApplication::processEvents(); // the listener's refresh
    }
    ~Chart() { frame.reset(); }

    std::unique_ptr<TMainFrame> frame;
    TestView* view = nullptr;
};

} // namespace viewfixture
