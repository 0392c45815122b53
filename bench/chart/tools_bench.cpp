// The drawing tools on a 250-bar view at 1920x1080: 100 tools (every kind in turn,
// anchors spread over the view). Hit test: the mouse position against every tool, at
// points that hit none (so every tool is asked), beside a baseline of one pass over
// the tools' anchors in the same run. Paint: the 100 tools drawn offscreen, beside
// baselines of 100 plain lines of the same spans on the same surface, drawn through the
// drawing layer and straight with QPainter.
#include "ChartFixture.h"
#include "PShapeDraw.h"
#include "platform/gdi/QtDC.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace chartfixture;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kVisible = 250;
constexpr int kTools = 100;

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "tools_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* a = new QGuiApplication(argc, argv);
    return *a;
}

struct Tools {
    Tools()
    {
        app();
        // A fresh folder: the chart would otherwise load the tools a former run saved.
        folder = std::filesystem::temp_directory_path() / "vuka_tools_bench";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Settings(folder);
        client = MakeChart(TRect{0, 0, kWidth, kHeight}, kVisible, MakeTicks(1200, 2), false);
        PIdxDrawArea* pane = client->GetDrawAreas().at(0);
        price = pane->GetIndexes().at(0);
        PIdxData* data = price->GetData();
        const int first = client->GetRange().firstBar;
        const double top = pane->GetTopValue(), bottom = pane->GetBottomValue();
        std::uint64_t state = 11;
        auto rnd = [&](int n) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
        };
        for (int i = 0; i < kTools; ++i) {
            const int id = i % AST_COUNT;
            auto tool = id == AST_TEXT ? CreateAidShapeText("note " + std::to_string(i), platform::gdi::Font{}, 0x802000)
                                       : CreateAidShape(id);
            tool->SetColor(static_cast<COLORREF>(0x102030 * (id + 1)) & 0xFFFFFFu);
            const int b1 = rnd(kVisible - 40);
            const int b2 = b1 + 5 + rnd(35);
            for (int k = 0; k < tool->GetAnchorCount(); ++k) {
                tool->dates.push_back(data->GetBarDate(first + (k == 0 ? b1 : b2)));
                tool->values.push_back(static_cast<float>(bottom + (top - bottom) * (0.1 + 0.8 * rnd(1000) / 1000.0)));
            }
            price->AddAidShape(std::move(tool));
        }
        client->RecalculateAll();
        const PIndexRange r = client->GetRange();
        client->SetRange(r.firstBar, r.barWidth, r.barGap);
        tools = price->GetAidShapes();
        pane_ = price->GetRect();
        // Mouse points that no tool takes, spread over the pane.
        for (int y = pane_.Top + 5; y < pane_.Bottom && misses.size() < 16; y += 7)
            for (int x = pane_.Left + 11; x < pane_.Right && misses.size() < 16; x += 97) {
                const TPoint p{x, y};
                bool hit = false;
                for (PAidShape* t : tools)
                    hit = hit || t->HitTest(p) != kAidHitNone;
                if (!hit)
                    misses.push_back(p);
            }
    }
    std::filesystem::path folder;
    std::unique_ptr<PClientArea> client;
    PIndex* price = nullptr;
    std::vector<PAidShape*> tools;
    TRect pane_{};
    std::vector<TPoint> misses;
};

Tools& tools()
{
    static Tools t;
    return t;
}

void BM_HitTest100Tools(benchmark::State& state)
{
    Tools& t = tools();
    if (t.tools.size() != static_cast<size_t>(kTools) || t.misses.empty()) {
        state.SkipWithError("tools not placed");
        return;
    }
    size_t k = 0;
    for (auto _ : state) {
        const TPoint p = t.misses[k++ % t.misses.size()];
        int code = 0;
        for (size_t i = t.tools.size(); i-- > 0 && code == 0;)
            code = t.tools[i]->HitTest(p);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_HitTest100Tools)->Unit(benchmark::kMicrosecond);

// Baseline: the mouse against every anchor of the same tools, nothing more.
void BM_BaselineAnchorPass(benchmark::State& state)
{
    Tools& t = tools();
    size_t k = 0;
    for (auto _ : state) {
        const TPoint p = t.misses[k++ % t.misses.size()];
        int near = 0;
        for (PAidShape* tool : t.tools)
            for (int i = 0; i < tool->GetPointCount(); ++i)
                near += IsNearPoint(tool->GetPoint(i).Screen(), p);
        benchmark::DoNotOptimize(near);
    }
}
BENCHMARK(BM_BaselineAnchorPass)->Unit(benchmark::kMicrosecond);

void BM_Paint100Tools(benchmark::State& state)
{
    Tools& t = tools();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    platform::gdi::QtDC dc(img);
    for (auto _ : state) {
        for (PAidShape* tool : t.tools)
            tool->Draw(dc);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_Paint100Tools)->Unit(benchmark::kMicrosecond);

// Baseline: one plain line per tool, from its first anchor to its last, on the same
// kind of surface.
void BM_BaselinePaint100Lines(benchmark::State& state)
{
    Tools& t = tools();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    platform::gdi::QtDC dc(img);
    for (auto _ : state) {
        for (PAidShape* tool : t.tools)
            DrawLine(dc, tool->GetPoint(0).Screen(), tool->GetPoint(tool->GetPointCount() - 1).Screen(), tool->GetColor(),
                     tool->GetLineWidth());
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_BaselinePaint100Lines)->Unit(benchmark::kMicrosecond);

// Baseline: the same 100 lines drawn straight with QPainter (aliased, the tool's colour
// and width), with no drawing layer between.
void BM_BaselineQPainter100Lines(benchmark::State& state)
{
    Tools& t = tools();
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (auto _ : state) {
        for (PAidShape* tool : t.tools) {
            const TPoint a = tool->GetPoint(0).Screen(), b = tool->GetPoint(tool->GetPointCount() - 1).Screen();
            const COLORREF c = tool->GetColor();
            p.setPen(QPen(QColor::fromRgb(platform::gdi::QtDC::ToRgb(c)), tool->GetLineWidth()));
            p.drawLine(a.x, a.y, b.x, b.y);
        }
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_BaselineQPainter100Lines)->Unit(benchmark::kMicrosecond);

} // namespace
