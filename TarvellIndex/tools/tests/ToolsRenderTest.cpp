// One tool of each kind on a real chart painted offscreen: each tool's figure shows in
// its own colour where its anchors put it.
#include "ChartFixture.h"
#include "PAidShapeCurves.h"
#include "PIdxData.h"
#include "platform/gdi/QtDC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <unistd.h>

using namespace chartfixture;
using namespace platform::gdi;

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 900;
constexpr int kVisible = 120;

// Where a tool goes: anchors as (visible bar, fraction of the pane's value range).
struct Placement {
    int id;
    COLORREF colour;
    std::vector<std::pair<int, double>> anchors;
};

const Placement kPlacements[] = {
    {AST_BEELINE, RGB(0, 0, 255), {{5, 0.95}, {25, 0.85}}},
    {AST_SEGLINE, RGB(255, 0, 255), {{30, 0.92}, {50, 0.75}}},
    {AST_PARLINE, RGB(0, 160, 160), {{60, 0.93}, {75, 0.88}}},
    {AST_SINLINE, RGB(200, 100, 0), {{80, 0.78}, {88, 0.86}}},
    {AST_ARCLINE, RGB(120, 0, 200), {{95, 0.55}, {110, 0.72}}},
    {AST_RECTANGLE, RGB(0, 0, 128), {{5, 0.58}, {25, 0.42}}},
    {AST_GUNSLINE, RGB(128, 64, 0), {{30, 0.28}, {45, 0.45}}},
    {AST_SRLINE, RGB(0, 128, 64), {{55, 0.3}, {70, 0.52}}},
    {AST_TEXT, RGB(180, 0, 60), {{75, 0.48}}},
    {AST_UPARROW, 0, {{86, 0.42}}},
    {AST_DOWNARROW, 0, {{91, 0.6}}},
    {AST_GOLDLINE, RGB(160, 120, 0), {{5, 0.02}, {20, 0.32}}},
    {AST_PERLINE, RGB(90, 90, 200), {{100, 0.25}, {115, 0.45}}},
    {AST_CYCLELINE, RGB(255, 128, 0), {{40, 0.14}, {55, 0.14}}},
    {AST_FABCYCLELINE, RGB(0, 100, 0), {{60, 0.1}}},
    {AST_LRZONE, RGB(200, 0, 0), {{20, 0.5}, {50, 0.5}}},
    {AST_LRCHANNEL, RGB(0, 90, 180), {{70, 0.5}, {105, 0.5}}},
};

unsigned qrgbOf(COLORREF c) { return static_cast<unsigned>(qRgb(GetRValue(c), GetGValue(c), GetBValue(c))) & 0xFFFFFFu; }

// Pixels of the colour within `reach` of the point.
int colourNear(const QImage& img, TPoint p, COLORREF c, int reach = 2)
{
    int n = 0;
    for (int y = p.y - reach; y <= p.y + reach; ++y)
        for (int x = p.x - reach; x <= p.x + reach; ++x)
            if (img.rect().contains(x, y) && (img.pixel(x, y) & 0xFFFFFFu) == qrgbOf(c))
                ++n;
    return n;
}

// Pixels that differ between two pictures within the rectangle.
int changedIn(const QImage& a, const QImage& b, const TRect& r)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

TPoint mid(TPoint a, TPoint b) { return TPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

class ToolsRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("toolsrender_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        Settings(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

} // namespace

TEST_F(ToolsRenderTest, EveryToolKindDrawsWhereItsAnchorsAre)
{
    static const auto ticks = MakeTicks(600);
    auto chart = MakeChart(TRect{0, 0, kWidth, kHeight}, kVisible, ticks, false);
    QImage plain(kWidth, kHeight, QImage::Format_RGB32);
    {
        QtDC dc(plain);
        chart->Paint(dc, true);
    }
    PIdxDrawArea* pricePane = chart->GetDrawAreas().at(0);
    PIndex* price = pricePane->GetIndexes().at(0);
    PIdxData* data = price->GetData();
    ASSERT_NE(data, nullptr);
    const int first = chart->GetRange().firstBar;
    const double top = pricePane->GetTopValue(), bottom = pricePane->GetBottomValue();
    ASSERT_GT(top, bottom);

    std::vector<PAidShape*> tools;
    for (const Placement& p : kPlacements) {
        std::unique_ptr<PAidShape> tool;
        if (p.id == AST_TEXT) {
            Font font;
            font.size = 11;
            font.bold = true;
            tool = CreateAidShapeText("Breakout", font, p.colour);
        } else {
            tool = CreateAidShape(p.id);
        }
        ASSERT_NE(tool, nullptr) << p.id;
        tool->SetColor(p.colour);
        for (const auto& [bar, fraction] : p.anchors) {
            tool->dates.push_back(data->GetBarDate(first + bar));
            tool->values.push_back(static_cast<float>(bottom + fraction * (top - bottom)));
        }
        tools.push_back(tool.get());
        price->AddAidShape(std::move(tool));
    }
    ASSERT_EQ(tools.size(), static_cast<size_t>(AST_COUNT));
    chart->RecalculateAll();
    const PIndexRange range = chart->GetRange();
    chart->SetRange(range.firstBar, range.barWidth, range.barGap);

    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    {
        QtDC dc(img);
        chart->Paint(dc, true);
    }
    if (const char* out = std::getenv("VUKA_TOOLS_PNG"))
        img.save(out);

    const TRect pane = price->GetRect();
    for (size_t i = 0; i < tools.size(); ++i) {
        PAidShape* t = tools[i];
        const Placement& p = kPlacements[i];
        ASSERT_EQ(t->GetPointCount(), t->GetAnchorCount()) << p.id;
        const TPoint a = t->GetPoint(0).Screen();
        const TPoint b = t->GetPointCount() > 1 ? t->GetPoint(1).Screen() : a;
        ASSERT_TRUE(pane.Contains(a)) << p.id;
        // The point of the figure that is checked: on the line through both anchors
        // for the straight figures, on the curve for the curves.
        TPoint probe = mid(a, b);
        switch (p.id) {
        case AST_SINLINE:
            probe = TPoint{(a.x + 3 * b.x) / 4, dynamic_cast<PAidShapeSinLine*>(t)->GetWave().YAt((a.x + 3 * b.x) / 4)};
            break;
        case AST_ARCLINE: {
            const HalfEllipse& e = *dynamic_cast<PAidShapeArcLine*>(t)->GetEllipse();
            probe = TPoint{e.Centre().x + static_cast<int>(e.RadiusX() * 0.7071),
                           e.Centre().y + static_cast<int>(e.RadiusY() * 0.7071)};
            break;
        }
        case AST_RECTANGLE: probe = TPoint{(a.x + b.x) / 2, a.y}; break;           // top side
        case AST_GOLDLINE:
        case AST_PERLINE: probe = TPoint{(a.x + b.x) / 2 + 40, a.y}; break;        // level 0
        case AST_CYCLELINE:
        case AST_FABCYCLELINE: probe = TPoint{a.x, pane.Top + pane.Height() / 3}; break; // the first line
        default: break;
        }
        if (p.id == AST_UPARROW || p.id == AST_DOWNARROW) {
            EXPECT_GT(changedIn(plain, img, TRect{a.x - 8, a.y - 20, a.x + 9, a.y + 21}), 20) << p.id;
            continue;
        }
        if (p.id == AST_TEXT) {
            EXPECT_GT(colourNear(img, TPoint{a.x + 25, a.y + 7}, p.colour, 25), 30) << p.id;
            continue;
        }
        EXPECT_GT(colourNear(img, probe, p.colour), 0) << p.id << " at " << probe.x << "," << probe.y;
        EXPECT_NE(t->HitTest(probe), kAidHitNone) << p.id;
        // Nothing in the tool's colour where the plain chart had it not: the colours
        // are the tools' own.
        EXPECT_EQ(colourNear(plain, probe, p.colour), 0) << p.id;
    }
    // Outside the price pane nothing changed (the tools stay in their pane).
    const TRect below{0, pane.Bottom + 2, kWidth, kHeight};
    EXPECT_EQ(changedIn(plain, img, below), 0);
}

// Anchors a scroll has taken far off the pane give ellipses and waves of screen-limit
// size; painting them must finish (a hang shows as the test's time-out) and leave the
// surface usable.
TEST_F(ToolsRenderTest, CurvesWithFarAnchorsPaintWithoutHanging)
{
    const int big = 1 << 30;
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QtDC dc(img);
    const TRect pane{0, 0, 400, 300};
    for (auto anchors : {std::pair<TPoint, TPoint>{{-big, 150}, {big, -big}}, std::pair<TPoint, TPoint>{{200, 150}, {big, -big}},
                         std::pair<TPoint, TPoint>{{100, 100}, {big, big}}}) {
        PAidShapeArcLine arc;
        PAidShapeSinLine sine;
        for (PAidShape* t : {static_cast<PAidShape*>(&arc), static_cast<PAidShape*>(&sine)}) {
            t->SetDataRect(PTDataRect{0, 100.0f, 100, 0.0f});
            t->SetScreenRect(pane);
            t->AddPoint(anchors.first);
            t->AddPoint(anchors.second);
            EXPECT_TRUE(t->Draw(dc)) << anchors.first.x;
        }
    }
    dc.SetPixel(5, 5, RGB(255, 0, 0));
    EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFFu, 0xFF0000u);
}
