/*
 * Drives the real board widget and its tiles through Qt events, inside a host pane that collects
 * the messages posted to it. Quotes enter through ReceiveWHData, and the tests call OnFlashTimer
 * by hand so that a flash advances in known steps. Results are read from tile positions, display
 * order, grabbed images and the host's message list. Tiles change the shared order through menu
 * commands and drags, and the board lays them out again from it. Posted messages and resizes take
 * effect only once events are processed, so processEvents() comes before such checks. The last
 * test adds writer threads that send quotes while the user-interface thread changes the board.
 */
#include "GlentaCtrl/GlentaMessages.h"
#include "GlentaCtrl/SymbolViewCtrl.h"

#include "ColourAssert.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace glenta;

namespace {

// The hosting pane: records the tile messages posted to it.
class Host : public QWidget {
public:
    // Holds copies of the event's values, because Qt deletes a posted event after delivery and a
    // kept pointer would dangle.
    struct Message {
        int message;
        QString key;
        int block;
    };
    std::vector<Message> messages;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == glentaEventType(WM_SYMBOL_CLICK) || event->type() == glentaEventType(WM_SYMBOL_DBLCLICK)) {
            // The cast is valid only because the event type was matched just above. Other events
            // must go on to QWidget::event, or the pane would stop handling its ordinary ones,
            // such as show and paint.
            auto* m = static_cast<CSymbolMessageEvent*>(event);
            messages.push_back({m->message(), m->key(), m->block()});
            return true;
        }
        return QWidget::event(event);
    }
};

class SymbolViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<Host>();
        host->resize(520, 400);
        board = new CSymbolViewCtrl(host.get());
        board->setGeometry(0, 0, 520, 400);
        host->show();
        // The sizes must settle before the next resize, which takes the difference between board
        // and viewport width as the space lost to the frame.
        QApplication::processEvents();
        // a viewport 500 pixels wide
        board->resize(500 + (board->width() - board->viewport()->width()), 400);
        QApplication::processEvents();
    }
    void TearDown() override { host.reset(); }

    // Delivers the event at once through sendEvent, with no queue. buttons is the state after the
    // event, so a release passes NoButton there, and a move passes NoButton as button. The global
    // position is worked out from where the widget is at the time of the call.
    static void sendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButtons buttons,
                          Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // Owns the board too, as its Qt parent: resetting it deletes the board and leaves the raw
    // pointer below dangling.
    std::unique_ptr<Host> host;
    CSymbolViewCtrl* board = nullptr;
};

} // namespace

TEST_F(SymbolViewTest, LayoutWrapsAtBoardWidth)
{
    // The positions below hold only for this width, so the test stops here if the fixture could
    // not reach it.
    ASSERT_EQ(board->viewport()->width(), 500);
    for (const char* key : {"EUR/USD", "GBP/USD", "XAU/USD"})
        board->InsertItem(QString::fromLatin1(key));
    EXPECT_EQ(board->tile("EUR/USD")->pos(), QPoint(5, 5));
    EXPECT_EQ(board->tile("GBP/USD")->pos(), QPoint(255, 5));
    EXPECT_EQ(board->tile("XAU/USD")->pos(), QPoint(5, 143));
    // With 300 more pixels the viewport is 800 wide. The third tile's right edge at 745 now fits,
    // and it moves up to the first row.
    board->resize(board->width() + 300, board->height());
    QApplication::processEvents();
    EXPECT_EQ(board->tile("XAU/USD")->pos(), QPoint(505, 5));
}

// A full last row needs no further row: three tiles that fit side by side take one row
// and a board one row high shows no scroll bar.
TEST_F(SymbolViewTest, FullLastRowNeedsNoScrollBar)
{
    // 745 is the narrowest viewport that holds three tiles in a row: 5 + 3 * 240 + 2 * 10. The
    // frame is added on both axes, so the viewport itself becomes 745 by 200.
    board->resize(745 + (board->width() - board->viewport()->width()), 200 + (board->height() - board->viewport()->height()));
    QApplication::processEvents();
    for (const char* key : {"EUR/USD", "GBP/USD", "XAU/USD"})
        board->InsertItem(QString::fromLatin1(key));
    QApplication::processEvents();
    EXPECT_EQ(board->contentHeight(), 138);
    EXPECT_EQ(board->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(board->tile("XAU/USD")->pos(), QPoint(505, 5));
    // A fourth tile opens a second row, and 2 * 138 = 276 exceeds the 200 pixel viewport. Should
    // the scroll bar narrow the viewport to two tiles per row, four tiles still take two rows.
    board->InsertItem(QStringLiteral("USD/JPY"));
    QApplication::processEvents();
    EXPECT_EQ(board->contentHeight(), 276);
    EXPECT_GT(board->verticalScrollBar()->maximum(), 0);
}

TEST_F(SymbolViewTest, BackgroundColourShows)
{
    board->InsertItem(QStringLiteral("EUR/USD"));
    for (const QColor colour : {QColor(30, 60, 90), QColor(200, 40, 40)}) {
        // The call returns the colour just set, not the previous one; the second pass tells the
        // two apart.
        EXPECT_EQ(board->SetBkColor(colour), colour);
        EXPECT_EQ(board->GetBkColor(), colour);
        const QImage image = board->viewport()->grab().toImage();
        // Left of the first tile and right of it, below the row.
        EXPECT_EQ(image.pixelColor(2, 60), colour);
        EXPECT_EQ(image.pixelColor(board->viewport()->width() - 3, board->viewport()->height() - 3), colour);
    }
}

TEST_F(SymbolViewTest, OneTilePerKeyAndMenuIdsAfterDeletion)
{
    board->InsertItem("EUR/USD");
    // A repeated key adds nothing, neither a tile nor a menu id, so the three contracts get
    // consecutive ids.
    board->InsertItem("EUR/USD");
    board->InsertItem("GBP/USD");
    board->InsertItem("XAU/USD");
    EXPECT_EQ(board->displayOrder().size(), 3u);
    auto items = board->contractMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 2001);
    EXPECT_EQ(items[1].id, 2002);
    EXPECT_EQ(items[2].id, 2003);
    // Ids belong to tiles and not to menu positions: XAU/USD moves up to second place but keeps
    // 2003, and 2002 is not handed out again.
    board->DeleteItem("GBP/USD");
    items = board->contractMenuItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "EUR/USD");
    EXPECT_EQ(items[0].id, 2001);
    EXPECT_EQ(items[1].text, "XAU/USD");
    EXPECT_EQ(items[1].id, 2003);
    board->InsertItem("GBP/USD"); // a new tile takes a new id
    EXPECT_EQ(board->contractMenuItems().back().id, 2004);
    board->DeleteAllItems();
    EXPECT_TRUE(board->contractMenuItems().empty());
    // The board answers 0 for a key without a tile, whereas SymbolBoardData::receive answers -1.
    EXPECT_EQ(board->ReceiveWHData("EUR/USD", FID_BID, "1.1"), 0);
}

TEST_F(SymbolViewTest, MenuCommandSwapsTiles)
{
    for (const char* key : {"A", "B", "C"})
        board->InsertItem(QString::fromLatin1(key));
    CSymbolItem* a = board->tile("A");
    a->OnMenuCommand(a->controlId() + 1); // its own contract: nothing
    EXPECT_EQ(board->displayOrder(), (std::vector<QString>{"A", "B", "C"}));
    // A tile's menu command is its control id plus one. The command exchanges the two tiles and
    // leaves B where it is, and the focus goes to the chosen tile C, not to A, which received the
    // command.
    a->OnMenuCommand(board->tile("C")->controlId() + 1);
    EXPECT_EQ(board->displayOrder(), (std::vector<QString>{"C", "B", "A"}));
    EXPECT_EQ(board->focusedItem(), board->tile("C"));
    EXPECT_EQ(board->tile("C")->pos(), QPoint(5, 5));
    board->DeleteItem("C");
    a->OnMenuCommand(2003); // the deleted tile's command: nothing
    EXPECT_EQ(board->displayOrder(), (std::vector<QString>{"B", "A"}));
}

TEST_F(SymbolViewTest, PriceChangeFlashesThenShowsArrow)
{
    board->InsertItem("EUR/USD");
    CSymbolItem* tile = board->tile("EUR/USD");
    board->ReceiveWHData("EUR/USD", FID_BID, "1.23450");
    // Runs out the flash of the first price, so that the next one shows only the rise from 1.23450
    // to 1.23456.
    board->OnFlashTimer();
    board->OnFlashTimer();
    board->ReceiveWHData("EUR/USD", FID_BID, "1.23456");
    board->ReceiveWHData("EUR/USD", FID_OFFER, "1.23476");
    // The time has to come last, since the spread is recomputed only when it arrives.
    board->ReceiveWHData("EUR/USD", FID_TIME, "10:15:42");
    EXPECT_EQ(board->quote("EUR/USD")->spread, "2.0");
    // One tick takes the flash from pending to shown, the only stage in which the block is painted
    // blue. The second tick below returns it to neutral while the arrow stays.
    board->OnFlashTimer();
    QImage image = tile->grab().toImage();
    const QPoint blockPoint = CSymbolItem::SellBlockRect().topLeft() + QPoint(100, 10); // clear of the texts
    const QColor flash = image.pixelColor(blockPoint);
    EXPECT_GT(flash.blue(), flash.red() + 60) << flash.name().toStdString(); // blue block
    board->OnFlashTimer();
    image = tile->grab().toImage();
    const QColor after = image.pixelColor(blockPoint);
    EXPECT_LT(std::abs(after.blue() - after.red()), 40) << after.name().toStdString(); // neutral block
    EXPECT_EQ(ArrowOf(board->quote("EUR/USD")->bidChange, board->quote("EUR/USD")->bidLast), 1);
}

// The tile picture is light in every style: its texts (contract, time, low, high and
// their labels) read in a dark style, whose text colour is near-white, as in a light one.
TEST_F(SymbolViewTest, TileTextsReadInLightAndDarkStyles)
{
    board->InsertItem("EUR/USD");
    CSymbolItem* tile = board->tile("EUR/USD");
    board->ReceiveWHData("EUR/USD", FID_BID, "1.23456");
    board->ReceiveWHData("EUR/USD", FID_OFFER, "1.23476");
    board->ReceiveWHData("EUR/USD", FID_TIME, "10:15:42");
    board->ReceiveWHData("EUR/USD", FID_LOW, "1.23001");
    board->ReceiveWHData("EUR/USD", FID_HIGH, "1.23999");
    // The boxes of the contract, the time and the low and high lines.
    const QRect boxes[] = {QRect(10, 4, 70, 16), QRect(130, 4, 60, 16), QRect(2, 28, 28, 22)};
    // A dark and then a near-white text colour is set on the host and reaches the tile through
    // Qt's palette inheritance. A tile that painted with it directly would lose its texts in the
    // second pass.
    for (const QColor text : {QColor(21, 38, 66), QColor(235, 235, 235)}) {
        QPalette palette = host->palette();
        palette.setColor(QPalette::WindowText, text);
        host->setPalette(palette);
        const QImage image = tile->grab().toImage();
        for (const QRect& box : boxes) {
            // The bottom left pixel of each box stands for its background, so a box must be placed
            // with that corner clear of text.
            const QColor fill = image.pixelColor(box.left(), box.bottom());
            EXPECT_GE(strongestContrast(image, box, fill), 3.0) << text.name().toStdString() << " " << box.left();
        }
    }
}

TEST_F(SymbolViewTest, ClickPostsKeyByValueEvenWhenTileIsDeleted)
{
    board->InsertItem("EUR/USD");
    CSymbolItem* tile = board->tile("EUR/USD");
    QSignalSpy clicks(board, &CSymbolViewCtrl::symbolClicked);
    QTest::mouseClick(tile, Qt::LeftButton, {}, CSymbolItem::BuyBlockRect().center());
    QTest::mouseDClick(tile, Qt::LeftButton, {}, CSymbolItem::SellBlockRect().center());
    // The signal has already arrived, while the host's messages still wait in the event queue. It
    // fires for the single click only; the double click reaches the host as a message of its own.
    // Block 1 is buy and block 0 is sell.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toString(), "EUR/USD");
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 1);
    board->DeleteItem("EUR/USD"); // before the host reads its messages
    QApplication::processEvents();
    ASSERT_EQ(host->messages.size(), 2u);
    EXPECT_EQ(host->messages[0].message, WM_SYMBOL_CLICK);
    EXPECT_EQ(host->messages[0].key, "EUR/USD");
    EXPECT_EQ(host->messages[0].block, 1);
    EXPECT_EQ(host->messages[1].message, WM_SYMBOL_DBLCLICK);
    EXPECT_EQ(host->messages[1].block, 0);
}

TEST_F(SymbolViewTest, TearOffDropOutsideThenDockOnAnotherTile)
{
    for (const char* key : {"A", "B", "C"})
        board->InsertItem(QString::fromLatin1(key));
    CSymbolItem* a = board->tile("A");
    const QPoint grip(60, 35); // between the header texts and the blocks
    sendMouse(a, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // The target is kept in global coordinates and mapped into the tile again for each event,
    // because the tile moves and becomes a window during the drag. A local point worked out once
    // would soon refer to another place on the screen.
    const QPoint outside = board->mapToGlobal(QPoint(board->width() + 400, 50));
    sendMouse(a, QEvent::MouseMove, a->mapFromGlobal(outside), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(a->dockState(), CSymbolItem::TornOff);
    EXPECT_TRUE(a->isWindow());
    EXPECT_TRUE(a->windowFlags() & Qt::WindowStaysOnTopHint);
    sendMouse(a, QEvent::MouseButtonRelease, a->mapFromGlobal(outside), Qt::NoButton);
    EXPECT_EQ(a->dockState(), CSymbolItem::Floating);
    EXPECT_EQ(board->tile("B")->pos(), QPoint(5, 5)); // floating tiles leave the layout
    // HitTest takes a global position and must also find tiles that float outside the board.
    EXPECT_EQ(board->HitTest(a->mapToGlobal(QPoint(10, 10))), a);

    // drag it onto C: it takes C's place
    sendMouse(a, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // This is the middle of C, a 240 by 128 tile, so the release falls clearly on it.
    const QPoint target = board->tile("C")->mapToGlobal(QPoint(120, 64));
    sendMouse(a, QEvent::MouseMove, a->mapFromGlobal(target), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(a->dockState(), CSymbolItem::FloatingDragged);
    sendMouse(a, QEvent::MouseButtonRelease, a->mapFromGlobal(target), Qt::NoButton);
    EXPECT_EQ(a->dockState(), CSymbolItem::Docked);
    EXPECT_FALSE(a->isWindow());
    // A floating tile goes just before its target. A docked A dragged from in front of C would go
    // after it instead, giving B, C, A.
    EXPECT_EQ(board->displayOrder(), (std::vector<QString>{"B", "A", "C"}));
    EXPECT_EQ(a->pos(), QPoint(255, 5));
}

TEST_F(SymbolViewTest, LanguagesAndDockButton)
{
    board->SwitchLanguage(1);
    EXPECT_EQ(CSymbolViewCtrl::BuyLabel(board->language()), QStringLiteral(u"\u4e70"));
    board->SwitchLanguage(2);
    EXPECT_EQ(CSymbolViewCtrl::SellLabel(board->language()), QStringLiteral(u"\u8ce3"));
    // An unknown language number is ignored, and the 2 set above stays in force.
    board->SwitchLanguage(7);
    EXPECT_EQ(board->language(), 2);
    board->InsertItem("A");
    CSymbolItem* a = board->tile("A");
    sendMouse(a, QEvent::MouseMove, CSymbolItem::DockButtonRect().center(), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a->dockButtonState(), CSymbolItem::ButtonHover);
    sendMouse(a, QEvent::MouseMove, QPoint(60, 35), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a->dockButtonState(), CSymbolItem::ButtonNormal);
    // Floats the tile without a drag, so the button press and release that follow have something
    // to dock. As the only tile, it returns to the first place at (5, 5).
    a->tearOff();
    sendMouse(a, QEvent::MouseButtonPress, CSymbolItem::DockButtonRect().center(), Qt::LeftButton);
    EXPECT_EQ(a->dockButtonState(), CSymbolItem::ButtonPressed);
    sendMouse(a, QEvent::MouseButtonRelease, CSymbolItem::DockButtonRect().center(), Qt::NoButton);
    EXPECT_EQ(a->dockState(), CSymbolItem::Docked);
    EXPECT_EQ(a->pos(), QPoint(5, 5));
}

// Quote threads write while the user-interface thread ticks, paints, adds and deletes.
TEST_F(SymbolViewTest, ConcurrentReceiveTicksAndDeletion)
{
    // The list is const because several threads index it: on a non-const QStringList, operator[]
    // may detach the shared data and cause a race.
    const QStringList keys{"EUR/USD", "GBP/USD", "USD/JPY", "XAU/USD", "XAG/USD", "AUD/USD"};
    for (const QString& key : keys)
        board->InsertItem(key);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // t is captured by value, since the loop changes it while earlier writers run. It also shifts
    // each writer's starting key, so with equal n the three write to different contracts.
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&, t] {
            int n = 0;
            while (!stop.load()) {
                const QString& key = keys[(n + t) % keys.size()];
                // The bid climbs from 1.20000 to 1.20490 in steps of 0.0001 and then starts over,
                // so successive writes carry different prices. The offer stays 0.0003 above it,
                // and the time field sent after both triggers the spread calculation.
                board->ReceiveWHData(key, FID_BID, QString::number(1.2 + (n % 50) * 0.0001, 'f', 5));
                board->ReceiveWHData(key, FID_OFFER, QString::number(1.2003 + (n % 50) * 0.0001, 'f', 5));
                board->ReceiveWHData(key, FID_TIME, QStringLiteral("1"));
                ++n;
            }
        });
    for (int round = 0; round < 40; ++round) {
        board->OnFlashTimer();
        const QString& key = keys[round % keys.size()];
        // Writers keep sending quotes for this key while its tile is gone, and the board is
        // painted in that gap. Inserting the key again ends each round with all six tiles present.
        board->DeleteItem(key);
        QApplication::processEvents();
        board->grab();
        board->InsertItem(key);
    }
    // The writers use locals of this test and the board by reference or pointer, so they must be
    // stopped and joined before the test returns and TearDown deletes the board.
    stop = true;
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(board->displayOrder().size(), static_cast<size_t>(keys.size()));
}
