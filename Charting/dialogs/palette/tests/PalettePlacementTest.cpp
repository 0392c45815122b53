// The palette with the chart engine: tools chosen on the palette are placed on a real
// chart with the mouse, erased, cleared and saved as a picture. The surface below does
// for this what the chart form does (create on the first press, an anchor per press,
// erase what the eraser hits) and the frame's picture step (extension by filter index).
#include "TFormDrawTools.h"

#include "ChartFixture.h"
#include "ModalDriver.h"

#include <platform/gdi/QtDC.h>

#include <QFileDialog>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>
#include "testsupport/Shots.h"

namespace fs = std::filesystem;

namespace {

class ChartSurface : public QWidget {
public:
    explicit ChartSurface(TFormDrawTools& palette) : m_palette(palette)
    {
        resize(800, 480);
        // The chart rectangle matches the widget's 800 by 480, so a mouse position can go to
        // HitTest without conversion.
        m_chart = chartfixture::MakeChart(TRect{0, 0, 800, 480}, 120, chartfixture::MakeTicks(400), false);
    }

    PIndex* PriceChart() const { return m_chart->GetDrawAreas().front()->GetIndexes().front(); }
    PAidShape* Placing() const { return m_placing; }

    // Painting, saving and the pixel comparisons all go through here, so they see the same
    // picture. The image starts without defined content, so comparing two renders relies on Paint
    // covering the whole rectangle.
    QImage Render()
    {
        QImage image(size(), QImage::Format_RGB32);
        platform::gdi::QtDC dc(image);
        m_chart->Paint(dc, true);
        return image;
    }

    void ClearAll()
    {
        m_chart->ClearAidShapes();
        // The pointer refers to a tool the chart has just dropped, so it must be reset or the next
        // press would add an anchor to it.
        m_placing = nullptr;
        update();
    }

    // As the frame does it: ".jpg" for filter 1, ".bmp" otherwise, then the picture.
    bool SavePicture(const std::string& name, int filterIndex)
    {
        const bool jpeg = filterIndex == 1;
        return Render().save(QString::fromStdString(name + (jpeg ? ".jpg" : ".bmp")), jpeg ? "JPG" : "BMP");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, Render());
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const TPoint point{e->pos().x(), e->pos().y()};
        const std::uint64_t code = m_chart->HitTest(point);
        if (PClientArea::HitRegion(code) != kRegionPlot) return;
        // Places count from 1 and two of them share an area: 1 and 2 give area 0, 3 and 4 give
        // area 1. A place beyond the last area makes at() throw.
        PIdxDrawArea* area = m_chart->GetDrawAreas().at(std::size_t((PClientArea::HitPlace(code) - 1) / 2));
        const int state = m_palette.GetCursorState();
        // A new tool is made only when none is half placed, so the second press on a segment
        // continues the first one.
        if (!m_placing && state != TFormDrawTools::kCursorDefault && state != TFormDrawTools::kCursorEraser) {
            std::unique_ptr<PAidShape> tool = m_palette.CreateCurrentTool();
            if (!tool) {
                m_palette.ReleaseAll();
                return;
            }
            // The raw pointer is taken before the move, which leaves the unique_ptr empty and
            // hands ownership to the index.
            m_placing = tool.get();
            area->GetIndexes().front()->AddAidShape(std::move(tool));
        }
        // The press that created the tool also arrives here and becomes its first anchor, so a
        // segment needs two presses and not three.
        if (m_placing) {
            m_placing->AddPoint(point);
            if (m_placing->IsComplete()) m_placing = nullptr;
            update();
            return;
        }
        const std::uint32_t hit = PClientArea::HitIndexCode(code);
        // The top byte 2 marks a drawn tool and the next byte holds its number from 1. A code of
        // 0x02010000 therefore removes tool 0.
        if (state == TFormDrawTools::kCursorEraser && (hit >> 24) == 2) {
            PIndex* index = area->GetIndexes().at(std::size_t(PClientArea::HitItem(code) - 1));
            index->RemoveAidShape(int((hit >> 16) & 0xFF) - 1);
            update();
        }
    }

private:
    TFormDrawTools& m_palette;
    std::unique_ptr<PClientArea> m_chart;
    PAidShape* m_placing = nullptr;
};

// Counts exact matches of the colour with alpha masked off, so blended edge pixels are not
// included.
int PixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    return n;
}

class PalettePlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test runs that go on at the same time out of each
        // other's directory.
        m_dir = fs::temp_directory_path() / ("palette_place_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        chartfixture::Settings(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

} // namespace

TEST_F(PalettePlacementTest, ChooseToolColourAndWidthPlaceEraseClearAndSave)
{
    TFormDrawTools palette;
    ChartSurface chart(palette);
    palette.SetClearHandler([&] { chart.ClearAll(); });
    palette.SetSaveHandler([&](const std::string& name, int index) { EXPECT_TRUE(chart.SavePicture(name, index)); });
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));

    // Choose a segment in a colour the chart does not use, 3 px wide.
    palette.SpeedButtonSegLine->click();
    palette.SetColor(platform::gdi::RGB(17, 200, 133));
    palette.SpeedButtonLineWidth->setText("3");
    // This render is the baseline: the zero count below makes later matches belong to the tool,
    // and the cleared chart and saved bitmap must equal it.
    const QImage before = chart.Render();
    EXPECT_EQ(PixelsOf(before, qRgb(17, 200, 133)), 0);

    // Two presses place it.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(300, 200));
    ASSERT_NE(chart.Placing(), nullptr);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(560, 120));
    EXPECT_EQ(chart.Placing(), nullptr);
    auto tools = chart.PriceChart()->GetAidShapes();
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0]->GetTypeId(), AST_SEGLINE);
    EXPECT_TRUE(tools[0]->IsComplete());
    EXPECT_EQ(tools[0]->GetColor(), platform::gdi::RGB(17, 200, 133));
    EXPECT_EQ(tools[0]->GetLineWidth(), 3);
    EXPECT_EQ(tools[0]->GetOwner(), chart.PriceChart());
    const QImage drawn = chart.Render();
    // The presses are 260 px apart across and 80 px down, which is about 272 px. Three pixels of
    // width give roughly 800 matches, while a 1-px line could not reach 500.
    EXPECT_GT(PixelsOf(drawn, qRgb(17, 200, 133)), 2 * 250); // a 3-px line about 270 px long
    vuka::test::saveShot(drawn, "palette_chart");

    // The button stays down: two more presses place a second segment.
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(250, 80));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(450, 90));
    ASSERT_EQ(chart.PriceChart()->GetAidShapes().size(), 2u);

    // The eraser removes the one it hits.
    palette.SpeedButtonEraser->click();
    EXPECT_EQ(palette.GetCursorState(), 1);
    PAidShape* first = chart.PriceChart()->GetAidShapes()[0];
    // The midpoint of the stored anchors lies on the first segment, near (430, 160), and well
    // below the second one, which runs between y 80 and 90.
    const TPoint a = first->GetPoint(0).Screen(), b = first->GetPoint(1).Screen();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
    tools = chart.PriceChart()->GetAidShapes();
    ASSERT_EQ(tools.size(), 1u);
    // The erased tool's pointer is only compared as an address here and must not be dereferenced.
    EXPECT_NE(tools[0], first);

    // Another kind, then Clear removes every tool.
    palette.SpeedButtonRectangle->click();
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(320, 60));
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(420, 160));
    ASSERT_EQ(chart.PriceChart()->GetAidShapes().size(), 2u);
    EXPECT_EQ(chart.PriceChart()->GetAidShapes()[1]->GetTypeId(), AST_RECTANGLE);
    palette.SpeedButtonClear->click();
    EXPECT_TRUE(chart.PriceChart()->GetAidShapes().empty());
    EXPECT_EQ(chart.Render(), before);

    // Save: the picture of the chart as a bitmap under the chosen name.
    for (int filter : {2, 1}) {
        // The driver is set up before the click because the click does not return until the modal
        // dialog closes. Filters count from 1 and the list from 0, so filter 2 is entry 1.
        whenModal<QFileDialog>([&](QFileDialog* d) {
            d->selectNameFilter(d->nameFilters().at(filter - 1));
            typeFileName(d, QString::fromStdString((m_dir / "picture").string()));
            static_cast<QDialog*>(d)->accept();
        });
        palette.SaveBtn->click();
        const fs::path file = m_dir / (filter == 1 ? "picture.jpg" : "picture.bmp");
        if (filter == 1 && !QImageReader::supportedImageFormats().contains("jpg")) continue;
        ASSERT_TRUE(fs::exists(file)) << file;
        const QImage saved(QString::fromStdString(file.string()));
        EXPECT_EQ(saved.size(), chart.size()) << file;
        // Only the bitmap is compared pixel by pixel, since JPEG is lossy. The conversion brings
        // the loaded image to the format of the baseline.
        if (filter == 2) {
            EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), before);
        }
    }
}

// The text is asked for on the first press on the chart, so the rejecting driver is set up between
// the button click and that press. The missing tool makes the surface call ReleaseAll.
TEST_F(PalettePlacementTest, ACancelledTextReleasesTheButtonsAndPlacesNothing)
{
    TFormDrawTools palette;
    ChartSurface chart(palette);
    chart.show();
    palette.SpeedButtonTextShape->click();
    whenModal<QDialog>([](QDialog* d) { d->reject(); });
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_TRUE(chart.PriceChart()->GetAidShapes().empty());
    EXPECT_EQ(palette.GetCursorState(), 0);
    EXPECT_FALSE(palette.SpeedButtonTextShape->isChecked());
}
