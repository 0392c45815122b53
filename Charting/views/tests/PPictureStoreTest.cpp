#include "ViewFixture.h"

#include "PPictureStore.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace viewfixture;

namespace {

QImage filledPicture(QSize size, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

void moveMouse(QWidget* w, int x, int y)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The picture after the crosshair went to one point and then to another: the second move
// is a partial render, which puts back the strips the full render kept.
QImage pictureAfterTwoMoves(TestView& v)
{
    moveMouse(&v, 400, 200);
    QApplication::processEvents();
    const int full = v.FullRenders();
    moveMouse(&v, 430, 250);
    QApplication::processEvents();
    EXPECT_EQ(v.FullRenders(), full);
    return v.Bitmap().copy();
}

class PictureStore : public ::testing::Test {
protected:
    void SetUp() override { PPictureStore::Instance().Clear(); }
    void TearDown() override { PPictureStore::Instance().Clear(); }
};

} // namespace

TEST_F(PictureStore, HandsBackTheKeptPictureOnlyWhenItFitsAndNobodyElseHoldsIt)
{
    struct Case {
        const char* name;
        QSize kept;
        QImage::Format format;
        bool sharedElsewhere;
        QSize asked;
        bool reused;
    };
    const Case cases[] = {
        {"same size", {300, 200}, QImage::Format_RGB32, false, {300, 200}, true},
        {"other width", {300, 200}, QImage::Format_RGB32, false, {301, 200}, false},
        {"other height", {300, 200}, QImage::Format_RGB32, false, {300, 199}, false},
        {"other format", {300, 200}, QImage::Format_ARGB32, false, {300, 200}, false},
        {"held elsewhere", {300, 200}, QImage::Format_RGB32, true, {300, 200}, false},
    };
    PPictureStore& store = PPictureStore::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.Clear();
        QImage kept = filledPicture(c.kept, 0xFF123456u, c.format);
        const uchar* bits = kept.constBits();
        QImage other = c.sharedElsewhere ? kept : QImage();
        store.Keep(std::move(kept));
        EXPECT_GT(store.KeptBytes(), 0);
        QImage taken = store.Take(c.asked);
        EXPECT_EQ(taken.size(), c.asked);
        EXPECT_EQ(taken.format(), QImage::Format_RGB32);
        EXPECT_EQ(taken.constBits() == bits, c.reused);
        // Taken, it is no longer kept; otherwise it stays for a later view.
        EXPECT_EQ(store.KeptBytes() == 0, c.reused);
        // Writing the new picture leaves any other holder's pixels alone.
        taken.fill(0xFF000000u);
        if (c.sharedElsewhere) {
            EXPECT_EQ(other.pixel(0, 0), 0xFF123456u);
        }
    }
    store.Clear();
    store.Keep(QImage());
    EXPECT_EQ(store.KeptBytes(), 0);
}

TEST_F(PictureStore, AStripsBufferWithoutMemoryKeepsNothingAndAnotherReplacesTheKeptOne)
{
    PPictureStore& store = PPictureStore::Instance();
    std::vector<QRgb> first(64, 0xFF010203u);
    const QRgb* firstBits = first.data();
    store.KeepStrips(std::move(first));
    // A view closed a second time has no buffer left to give.
    store.KeepStrips({});
    std::vector<QRgb> emptied;
    emptied.reserve(0);
    store.KeepStrips(std::move(emptied));
    std::vector<QRgb> taken = store.TakeStrips();
    EXPECT_EQ(taken.data(), firstBits);
    EXPECT_TRUE(store.TakeStrips().empty()); // taken, it is no longer kept
    // A buffer with memory replaces the kept one, even one cleared of its pixels.
    store.KeepStrips(std::move(taken));
    std::vector<QRgb> second(8, 0u);
    second.clear();
    const QRgb* secondBits = second.data();
    store.KeepStrips(std::move(second));
    EXPECT_EQ(store.TakeStrips().data(), secondBits);
}

TEST_F(PictureStore, AViewClosedLeavesItsPictureAndTheNextViewPaintsAllOfTheOneItTakes)
{
    Folder folder("zendra_picture_store");
    const auto ticks = chartfixture::MakeTicks(2 * 1440, 4);
    QImage first;
    {
        Chart chart(2, 1, 900, 560, ticks, "KEEP");
        first = chart.view->Bitmap().copy();
    }
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(PPictureStore::Instance().KeptBytes(), first.sizeInBytes());
    // Whatever the taken picture held before, the chart drawn into it is the same.
    for (QRgb garbage : {0xFFFF00FFu, 0xFF000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(garbage);
        QImage left = filledPicture(first.size(), garbage);
        const uchar* bits = left.constBits();
        PPictureStore::Instance().Keep(std::move(left));
        Chart chart(2, 1, 900, 560, ticks, "KEEP");
        const QImage& picture = chart.view->Bitmap();
        EXPECT_EQ(picture.constBits(), bits);
        EXPECT_TRUE(picture == first);
    }
}

TEST_F(PictureStore, AViewTakesTheStripsBufferLeftAndStillPutsBackItsOwnStrips)
{
    Folder folder("zendra_picture_store_strips");
    const auto ticks = chartfixture::MakeTicks(2 * 1440, 4);
    QImage expected;
    {
        Chart chart(2, 1, 1000, 640, ticks, "STRIPS");
        expected = pictureAfterTwoMoves(*chart.view);
    }
    ASSERT_FALSE(expected.isNull());
    struct Case {
        const char* name;
        size_t pixels;
        bool reused;
    };
    // Whatever size and pixels the buffer left holds, the strips put back are this view's.
    const Case cases[] = {{"none", 0, false}, {"too small", 16, false}, {"large enough", 1000 * 640, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PPictureStore::Instance().Clear();
        std::vector<QRgb> left(c.pixels, 0xFFFF00FFu);
        const QRgb* bits = left.data();
        PPictureStore::Instance().KeepStrips(std::move(left));
        {
            Chart chart(2, 1, 1000, 640, ticks, "STRIPS");
            EXPECT_TRUE(pictureAfterTwoMoves(*chart.view) == expected);
        }
        // The closed view left the buffer for the next one.
        const std::vector<QRgb> kept = PPictureStore::Instance().TakeStrips();
        EXPECT_FALSE(kept.empty());
        EXPECT_EQ(kept.data() == bits, c.reused);
    }
}
