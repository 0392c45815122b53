/*
 * Tests the building blocks under the panes: the geometry that snaps a dialog to its carrier, the
 * floating and taking out of panes, the note of a command button and the colours of the visual
 * styles. Most of these are checked as plain functions with worked rectangles and colours. The
 * tests for floating panes and for captions need a real frame from FrameRig, and floating also
 * needs a login before panes are counted. The dialog tests first compute a position and then move
 * real windows to see it followed.
 */
#include "frame/DockableDialog.h"
#include "frame/CommandButton.h"
#include "frame/PaneDialogEx.h"
#include "frame/VisualStyle.h"

#include "GlentaCtrl/ReadableText.h"
#include "frame/tests/FrameRig.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// R and B are the edges just past the rectangle, left + width and top + height; QRect::right()
// would give 499. The snapping cases below count from 500 and 400.
const QRect kCarrier(100, 100, 400, 300); // L 100, T 100, R 500, B 400

TEST(DockableDialog, SnapsWithinTwentyPixels)
{
    const QSize size(200, 150);
    // The offset is the distance along the shared side from the carrier's left or top corner. In
    // the first case 519 is 19 from the edge at 500, so x becomes 500 and the offset is 150 - 100
    // = 50. At 520 the gap is 20 and nothing snaps. In "below, aligned right" the right edge 295 +
    // 200 = 495 is 5 short of 500, so x becomes 300 and the offset 200.
    const struct { const char* name; QRect requested; int side; QRect taken; int offset; } cases[] = {
        {"19 right of the right edge", QRect(519, 150, 200, 150), DockSide::Right, QRect(500, 150, 200, 150), 50},
        {"20 right of the right edge", QRect(520, 150, 200, 150), DockSide::Free, QRect(520, 150, 200, 150), 0},
        {"left side", QRect(-110, 120, 200, 150), DockSide::Left, QRect(-100, 120, 200, 150), 20},
        {"above", QRect(150, -60, 200, 150), DockSide::Above, QRect(150, -50, 200, 150), 50},
        {"below, aligned left", QRect(110, 405, 200, 150), DockSide::Below, QRect(100, 400, 200, 150), 0},
        {"below, aligned right", QRect(295, 410, 200, 150), DockSide::Below, QRect(300, 400, 200, 150), 200},
        {"right, top aligned", QRect(505, 90, 200, 150), DockSide::Right, QRect(500, 100, 200, 150), 0},
        {"far away", QRect(900, 900, 200, 150), DockSide::Free, QRect(900, 900, 200, 150), 0},
    };
    for (const auto& c : cases) {
        const SnapResult r = SnapToCarrier(c.requested, size, kCarrier);
        EXPECT_EQ(r.side, c.side) << c.name;
        EXPECT_EQ(r.rect, c.taken) << c.name;
        EXPECT_EQ(r.offset, c.offset) << c.name;
        EXPECT_EQ(r.snapped, c.side != DockSide::Free) << c.name;
    }
    // A resize from the left edge that ends near the carrier's right edge keeps the right edge.
    const SnapResult resized = SnapToCarrier(QRect(510, 150, 190, 150), size, kCarrier);
    // The requested rectangle ends at 510 + 190 = 700. Moving the left edge to 500 and using the
    // full width of 200 ends at 700 again.
    EXPECT_EQ(resized.side, DockSide::Right);
    EXPECT_EQ(resized.rect, QRect(500, 150, 200, 150));
}

TEST(DockableDialog, CarriedDialogsFollowTheirCarrier)
{
    // The offset of 30 runs down the carrier for Right and Left, giving y = 130, and across it for
    // Above and Below, giving x = 130. The other coordinate puts the dialog against the edge, for
    // example 100 - 200 = -100 on the left.
    EXPECT_EQ(CarriedPosition(kCarrier, QSize(200, 150), DockSide::Right, 30), QPoint(500, 130));
    EXPECT_EQ(CarriedPosition(kCarrier, QSize(200, 150), DockSide::Left, 30), QPoint(-100, 130));
    EXPECT_EQ(CarriedPosition(kCarrier, QSize(200, 150), DockSide::Above, 30), QPoint(130, -50));
    EXPECT_EQ(CarriedPosition(kCarrier, QSize(200, 150), DockSide::Below, 30), QPoint(130, 400));

    CDockableDialog carrier, chart;
    carrier.AttachDialog(&chart);
    // Attaching the same dialog twice must keep one entry.
    carrier.AttachDialog(&chart);
    EXPECT_EQ(carrier.carried().size(), 1u);
    // AttachDialog() fills the carrier's list, and this sets the way back from the dialog to its
    // carrier; the test sets up both.
    chart.setCarrier(&carrier);
    carrier.setGeometry(100, 100, 400, 300);
    chart.setGeometry(600, 600, 200, 150);
    carrier.show();
    chart.show();
    // Frame geometry is used because window decorations count towards the edges. The + 1 turns
    // Qt's inclusive right() into the real edge, and the further 10 pixels stay within the
    // snapping distance.
    const QRect wanted(carrier.frameGeometry().right() + 1 + 10, carrier.frameGeometry().top() + 40, chart.frameGeometry().width(),
                       chart.frameGeometry().height());
    const QRect taken = chart.SnapToHost(wanted);
    EXPECT_EQ(chart.side(), DockSide::Right);
    EXPECT_TRUE(chart.snapped());
    // SnapToHost() records the side and returns the rectangle; the move itself is made here by its
    // caller.
    chart.move(taken.topLeft());
    const QPoint before = chart.frameGeometry().topLeft();
    carrier.move(carrier.pos() + QPoint(30, 20));
    EXPECT_EQ(chart.frameGeometry().topLeft(), before + QPoint(30, 20));
    // A carried dialog that is not snapped stays where it is.
    chart.SnapToHost(QRect(2000, 2000, 200, 150));
    EXPECT_FALSE(chart.snapped());
    const QPoint away = chart.frameGeometry().topLeft();
    carrier.move(carrier.pos() + QPoint(5, 5));
    EXPECT_EQ(chart.frameGeometry().topLeft(), away);
    // Detaching takes the dialog out of the carrier's list before both go out of scope.
    carrier.DetachDialog(&chart);
    EXPECT_TRUE(carrier.carried().empty());
}

TEST(PaneInfrastructure, DefaultFloatingRectangle)
{
    // The left edge is a fifth of the width, 1920 / 5 = 384, and the top a quarter of the height,
    // 1080 / 4 = 270. The far edges are three times that, 1152 and 810, less 1 because QRect
    // corners are inclusive.
    EXPECT_EQ(PaneInfrastructure::CalcFloatRect(QRect(0, 0, 1920, 1080)), QRect(QPoint(384, 270), QPoint(1151, 809)));
    // The division rounds down before the multiplication: 1003 / 5 = 200 and 3 x 200 - 1 = 599; 7
    // / 4 = 1 and 3 x 1 - 1 = 2. Multiplying first would give other corners.
    EXPECT_EQ(PaneInfrastructure::CalcFloatRect(QRect(0, 0, 1003, 7)), QRect(QPoint(200, 1), QPoint(599, 2)));
}

TEST(PaneInfrastructure, FloatingPanesAreCountedOnlyAfterALogin)
{
    FrameRig rig;
    CMainFrame& f = *rig.frame;
    f.show();
    auto* summary = f.findChild<CPaneDialogEx*>("Summary");
    ASSERT_NE(summary, nullptr);
    summary->setFloating(true);
    EXPECT_EQ(PaneInfrastructure::floatingCount(), 0); // the layout is not ready before a login
    // The pane is docked again, so that floating it after the login is a new change that can be
    // counted.
    summary->setFloating(false);
    ASSERT_TRUE(rig.login("CLIENT1", "pw"));
    summary->setFloating(true);
    summary->show();
    EXPECT_TRUE(PaneInfrastructure::inFloatingSet(summary));
    // A docked pane that is only hidden is not taken out.
    auto* positions = f.findChild<CPaneDialogEx*>("OpenPosition");
    positions->hide();
    EXPECT_FALSE(PaneInfrastructure::inFloatingSet(positions));
    // Taken out and closed: it comes back into the frame, it is not closed.
    summary->DetachToDesktop(QRect(50, 50, 300, 200));
    EXPECT_TRUE(summary->isTakenOut());
    // A pane taken out has no parent and is a window of its own, so close() below acts on the pane
    // and not on the frame.
    EXPECT_EQ(summary->parentWidget(), nullptr);
    EXPECT_TRUE(summary->windowFlags() & Qt::WindowStaysOnTopHint);
    summary->close();
    EXPECT_FALSE(summary->isTakenOut());
    EXPECT_EQ(summary->parentWidget(), &f);
    EXPECT_TRUE(summary->isVisible());
}

TEST(PaneInfrastructure, CaptionWithTheAccount)
{
    FrameRig rig;
    auto* pane = rig.frame->findChild<CPaneDialogEx*>("WorkingOrder");
    pane->relabelCaption(L"A1001");
    EXPECT_EQ(pane->windowTitle(), "Working Order (A1001)");
    // The caption is built anew on each call, so the account from the previous call must not
    // remain in it.
    pane->relabelCaption(L"");
    EXPECT_EQ(pane->windowTitle(), "Working Order");
}

TEST(CommandButton, NoteInACallersBuffer)
{
    CCommandButton button("Send", "to the broker");
    EXPECT_EQ(button.noteLength(), 13);
    // The size is passed in and out and includes the terminating character. The note has 13
    // characters, so 13 is too small: the call fails and sets the size to 14, with which the
    // second call succeeds.
    int size = 13;
    std::u16string buffer;
    EXPECT_FALSE(button.getNote(size, buffer));
    EXPECT_EQ(size, 14);
    EXPECT_TRUE(button.getNote(size, buffer));
    EXPECT_EQ(buffer, u"to the broker");
}

// Every visual style's own pairs of colours read: text on the base and on the window,
// button text on buttons, links and selected text.
TEST(VisualStyles, EveryStyleReads)
{
    for (int command = 211; command <= 222; ++command) {
        const QPalette p = VisualStyle::paletteOf(command);
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::Text, QPalette::Base},          {QPalette::WindowText, QPalette::Window},
            {QPalette::ButtonText, QPalette::Button},  {QPalette::Link, QPalette::Base},
            {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::ToolTipText, QPalette::ToolTipBase}};
        // These are the pairs that are drawn on top of each other; the contrast is taken within
        // the same palette, and 3.0 is the lowest ratio accepted.
        for (const auto& [fore, back] : pairs)
            EXPECT_GE(glenta::ContrastRatio(p.color(fore), p.color(back)), 3.0)
                << command << " roles " << fore << " on " << back;
    }
}

TEST(StyleAzure, CaptionColours)
{
    QPalette system;
    system.setColor(QPalette::Highlight, QColor(0, 0, 200));
    system.setColor(QPalette::HighlightedText, Qt::white);
    const QColor base(204, 217, 231);
    // With both flags true and 1 as the third argument the caption is a gradient between two
    // greys, and the system's highlight colour is not used.
    auto active = CStyleAzure::captionColours(true, true, 1, base, system);
    EXPECT_TRUE(active.gradient);
    EXPECT_EQ(active.fill, QColor(113, 113, 113));
    EXPECT_EQ(active.fill2, QColor(83, 83, 83));
    // Only the third argument differs from the call before: with 0 the fill is flat and comes from
    // the system palette's Highlight.
    auto nonStandard = CStyleAzure::captionColours(true, true, 0, base, system);
    EXPECT_FALSE(nonStandard.gradient);
    EXPECT_EQ(nonStandard.fill, QColor(0, 0, 200));
    auto inactive = CStyleAzure::captionColours(false, true, 1, base, system);
    EXPECT_EQ(inactive.fill, QColor(177, 188, 200));
    EXPECT_EQ(inactive.text, QColor(Qt::black));
    EXPECT_TRUE(inactive.framed);
    // The text of an inactive caption depends on the base colour: black on the light base above,
    // white on this darker one.
    auto dark = CStyleAzure::captionColours(false, true, 1, QColor(100, 100, 100), system);
    EXPECT_EQ(dark.text, QColor(Qt::white));
    auto plain = CStyleAzure::captionColours(true, false, 1, base, system);
    EXPECT_FALSE(plain.gradient);
}

} // namespace
