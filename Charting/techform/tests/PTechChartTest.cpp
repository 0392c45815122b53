/*
 * Drives PTechChart through command numbers, mouse presses and keys, with an ops object that takes
 * the place of the form and records redraws, period, contract and signal state. Dialogs and the
 * palette are replaced by lambdas. The result is read back through Types(), which gives one list
 * of indicator types per pane, the price pane first. An indicator command is 4097 plus the type,
 * and a pane-count command is 21 plus the number of panes. Make() starts a fresh chart with three
 * panes, so a layout that outlives it has come from Chart.ini.
 */
#include "TechFixture.h"

#include "PChartLayoutFile.h"
#include "PTechChartTypes.h"

#include <PAidShape.h>
#include <PIndexCatalogue.h>
#include <PIndexParameters.h>
#include <PInstrumentFile.h>
#include <PRSIsignal.h>

#include <platform/base/IniFile.h>

#include <fstream>
#include <vector>

#include <sys/stat.h>

using Layout = std::vector<std::vector<int>>;

TEST_F(TechChartTest, CreationGivesCandlesVolumeAndMacdWithMacdActive)
{
    EXPECT_EQ(Layout({{9}, {77}, {17}}), Types());
    EXPECT_EQ(2, chart->ActivePaneNumber());
    EXPECT_TRUE(ops->area->GetDrawAreas()[2]->IsSelected());
}

// With nothing saved, loading still changes the panes made at creation: type 4 joins the candles
// and a fourth pane with type 31 appears and becomes active.
TEST_F(TechChartTest, EmptyChartIniGivesTheDefaultLayout)
{
    chart->LoadChartLayout();
    EXPECT_EQ(Layout({{9, 4}, {77}, {17}, {31}}), Types());
    EXPECT_EQ(3, chart->ActivePaneNumber());
    // An RSI pane alone does not switch the signal on; that takes SignalMenuClick.
    EXPECT_FALSE(chart->RsiChecked());
    EXPECT_EQ(4, chart->CheckedViewNumber());
}

TEST_F(TechChartTest, ChangedLayoutRoundTrips)
{
    chart->LoadChartLayout();
    chart->ExecuteCommand(4103);  // tower instead of candles
    // The order counts: this leaves the new bottom pane active, and that is why type 26 ends up in
    // pane 6.
    chart->ExecuteCommand(28);    // seven panes
    chart->ExecuteCommand(4097 + 26); // an own-pane indicator into the active (bottom) pane
    chart->ExecuteCommand(4097 + 5);  // an overlay
    chart->SaveChartLayout(false);
    const Layout saved = Types();
    ASSERT_EQ(7u, saved.size());
    EXPECT_EQ(26, saved[6][0]);

    // The new chart has three panes again, so the seven compared below can only come from the
    // file.
    Make();
    chart->LoadChartLayout();
    EXPECT_EQ(saved, Types());
    EXPECT_EQ(6, chart->ActivePaneNumber());
}

TEST_F(TechChartTest, BarChartStyleIsPartOfTheLayout)
{
    chart->LoadChartLayout();
    // The bar style is saved as a flag beside the main types, so it is checked on the signal
    // object and not in Types().
    chart->ExecuteCommand(4098);
    chart->SaveChartLayout(false);
    Make();
    chart->LoadChartLayout();
    EXPECT_TRUE(ops->signal->barChart);
}

TEST_F(TechChartTest, PaneCountCommandsAddDefaultTypesAndRemoveFromTheBottom)
{
    struct Case {
        int before;
        int command;
        std::vector<int> lowerTypes;
        int active;
    };
    // Command 23 asks for 23 - 21 = 2 panes, so two of four go and type 77 stays. Command 30 asks
    // for nine and fills the new panes with default types in the order listed. Going down to the
    // price pane alone leaves no active pane, which reads as -1.
    const std::vector<Case> cases = {
        {4, 23, {77}, 1},
        {3, 30, {77, 17, 31, 28, 23, 53, 56, 29}, 8},
        {3, 22, {}, -1},
    };
    for (const Case& c : cases) {
        Make();
        // Make() gives three panes, so only the four-pane case has to add one first.
        if (c.before == 4)
            chart->ExecuteCommand(25);
        ASSERT_EQ(c.before, chart->PaneCount());
        chart->ExecuteCommand(c.command);
        std::vector<int> lower;
        for (size_t i = 1; i < Types().size(); ++i)
            lower.push_back(Types()[i][0]);
        EXPECT_EQ(c.lowerTypes, lower) << c.command;
        EXPECT_EQ(c.active, chart->ActivePaneNumber()) << c.command;
        EXPECT_EQ(c.command - 21, chart->CheckedViewNumber());
    }
}

TEST_F(TechChartTest, PaneCountThatIsAlreadyShownChangesNothing)
{
    // Counting redraws catches a needless rebuild that ends in the same panes and would pass the
    // layout check.
    const int redraws = ops->redraws;
    chart->ExecuteCommand(24);
    EXPECT_EQ(redraws, ops->redraws);
    EXPECT_EQ(Layout({{9}, {77}, {17}}), Types());
}

TEST_F(TechChartTest, MacdWhileShownDoesNothing)
{
    const int redraws = ops->redraws;
    // 4114 - 4097 is type 17, which pane 2 already shows.
    chart->ExecuteCommand(4114);
    EXPECT_EQ(redraws, ops->redraws);
    EXPECT_EQ(Layout({{9}, {77}, {17}}), Types());
}

TEST_F(TechChartTest, MacdOnAPricePaneAloneAddsAPaneForIt)
{
    chart->ExecuteCommand(22);
    ASSERT_EQ(Layout({{9}}), Types());
    // There is no lower pane to take the MACD, so one is added, made active and stored under its
    // number at once, without a call of SaveChartLayout.
    chart->ExecuteCommand(4114);
    EXPECT_EQ(Layout({{9}, {17}}), Types());
    EXPECT_EQ(1, chart->ActivePaneNumber());
    // Only the pane concerned was saved.
    EXPECT_EQ(17, chartlayout::Read(folder / "Chart.ini").paneTypes.at(1));
}

TEST_F(TechChartTest, TowerTurnsTheRsiSignalOffWhileCandlesKeepIt)
{
    ShowContract();
    chart->LoadChartLayout();
    chart->SignalMenuClick();
    ASSERT_TRUE(chart->RsiChecked());
    ASSERT_TRUE(ops->signal->signalsOn);
    ASSERT_TRUE(ops->rsiFlag);

    // 4106 asks for type 9, which is already the price chart, so the signal stays on. 4103 further
    // down puts type 6 in its place, and then the menu check, the signal object and the flag in
    // ops must all go off together.
    chart->ExecuteCommand(4106);
    EXPECT_TRUE(chart->RsiChecked());
    EXPECT_TRUE(ops->signal->signalsOn);

    chart->ExecuteCommand(4103);
    EXPECT_EQ(6, Types()[0][0]);
    EXPECT_FALSE(chart->RsiChecked());
    EXPECT_FALSE(ops->signal->signalsOn);
    EXPECT_FALSE(ops->rsiFlag);
}

TEST_F(TechChartTest, SignalOnWithoutRsiPaneOnOnePaneViewAddsOne)
{
    ShowContract();
    chart->ExecuteCommand(22);
    // The signal needs an RSI pane, so the click adds type 31 below the prices. The thresholds
    // start at the defaults, 70 and 30.
    chart->SignalMenuClick();
    EXPECT_EQ(Layout({{9}, {31}}), Types());
    EXPECT_TRUE(ops->signal->signalsOn);
    EXPECT_EQ(70.0f, ops->signal->GetUpper());
    EXPECT_EQ(30.0f, ops->signal->GetLower());
}

namespace {
// A two-anchor segment placed by two clicks on bars 2 and 5 of the price pane.
PToolPalette SegmentPalette()
{
    // The choice stays on the tool, since releaseAll does nothing here: the press after a finished
    // segment starts another one.
    PToolPalette p;
    p.choice = [] { return int(PToolPalette::kTool); };
    p.createTool = [] { return CreateAidShape(AST_SEGLINE); };
    p.releaseAll = [] {};
    return p;
}
// Gives a point in the middle of a bar, counted from 0 at the left. Bars must be 50 pixels apart
// for this to hold: bar 2 is at x 213 and bar 5 at x 363.
TPoint OnBar(int bar) { return TPoint{88 + bar * 50 + 25, 200}; }
} // namespace

TEST_F(TechChartTest, BarChartTwiceKeepsAFreshlyDrawnTool)
{
    ShowContract();
    chart->palette = SegmentPalette();
    chart->MouseDown(true, OnBar(2));
    ASSERT_NE(nullptr, chart->ToolBeingPlaced());
    chart->MouseMove(OnBar(4));
    EXPECT_EQ(OnBar(4).x, chart->RubberBandEnd().x);
    chart->MouseDown(true, OnBar(5));
    EXPECT_EQ(nullptr, chart->ToolBeingPlaced());
    ASSERT_EQ(1u, ops->area->GetDrawAreas()[0]->GetIndexes()[0]->GetAidShapes().size());

    // Start a second tool, then change the style under it: the half-placed tool is let
    // go (a tool is kept only with all its anchors), nothing refers to the replaced
    // candles, and the finished tool survives.
    chart->MouseDown(true, OnBar(3));
    ASSERT_NE(nullptr, chart->ToolBeingPlaced());
    chart->ExecuteCommand(4098);
    EXPECT_TRUE(ops->signal->barChart);
    EXPECT_FALSE(chart->IsPlacing());
    EXPECT_EQ(nullptr, chart->ToolBeingPlaced());
    // Fetched after the command, because the style change replaces the price indicator and an
    // earlier pointer would be stale.
    PIndex* candles = ops->area->GetDrawAreas()[0]->GetIndexes()[0];
    auto tools = candles->GetAidShapes();
    ASSERT_EQ(1u, tools.size());
    EXPECT_TRUE(tools[0]->IsComplete());
    ASSERT_EQ(2u, tools[0]->dates.size());
    // The anchors keep their bars through the change: bars 2 and 5 are three minutes apart.
    EXPECT_EQ(3u, tools[0]->dates[1].minute - tools[0]->dates[0].minute);

    chart->ExecuteCommand(4098); // the second does nothing
    // The same pointer shows that the repeated command did not build the indicator again.
    EXPECT_EQ(candles, ops->area->GetDrawAreas()[0]->GetIndexes()[0]);
    EXPECT_EQ(1u, candles->GetAidShapes().size());

    // Goes to candles and back to bars, so the finished tool has to come through two more style
    // changes.
    chart->ExecuteCommand(4106);
    EXPECT_FALSE(ops->signal->barChart);
    chart->ExecuteCommand(4098);
    EXPECT_TRUE(ops->signal->barChart);
    EXPECT_EQ(1u, ops->area->GetDrawAreas()[0]->GetIndexes()[0]->GetAidShapes().size());
}

TEST_F(TechChartTest, AClickOutsideTheDataAddsNoAnchor)
{
    ShowContract();
    ops->area->SetRange(ops->area->GetDataCount() - 5, 40.0f, 10.0f); // the newest bar is fifth
    chart->palette = SegmentPalette();
    chart->MouseDown(true, OnBar(2));
    // (700 - 88) / 50 gives bar 12, while the data ends at bar 4.
    chart->MouseDown(true, TPoint{700, 200}); // right of the newest bar
    PAidShape* tool = chart->ToolBeingPlaced();
    ASSERT_NE(nullptr, tool);
    EXPECT_EQ(1, tool->GetPointCount());
    // The refused press does not become the last mouse point either; that stays at the first
    // anchor.
    EXPECT_EQ(OnBar(2).x, chart->LastMousePoint().x);
    // Bar 4 is the newest one and still counts as inside the data, so it completes the segment.
    chart->MouseDown(true, OnBar(4));
    EXPECT_FALSE(chart->IsPlacing());
    EXPECT_EQ(2, tool->GetPointCount());
}

TEST_F(TechChartTest, PeriodChangeDropsTheToolBeingPlaced)
{
    ShowContract();
    chart->palette = SegmentPalette();
    chart->MouseDown(true, OnBar(2));
    ASSERT_TRUE(chart->IsPlacing());
    // Command 39 selects period 5. A tool with one of its two anchors does not outlive the change.
    chart->ExecuteCommand(39);
    EXPECT_EQ(5, ops->period);
    EXPECT_FALSE(chart->IsPlacing());
}

TEST_F(TechChartTest, PeriodCommandsWrapAndKeepTheCount)
{
    struct Case {
        int period, command, expected;
    };
    // Command 7 steps the period up and 8 steps it down within 2 to 14, so 14 goes on to 2 and 2
    // goes back to 14. The count of 3 must come through the wrap as well.
    for (const Case& c : std::vector<Case>{{14, 7, 2}, {2, 8, 14}, {9, 7, 10}, {5, 8, 4}}) {
        ops->period = c.period;
        ops->count = 3;
        chart->ExecuteCommand(c.command);
        EXPECT_EQ(c.expected, ops->period);
        EXPECT_EQ(3, ops->count);
    }
}

TEST_F(TechChartTest, DayAndMinuteCountsTakeOnlyPositiveWholeNumbers)
{
    // Both lambdas capture this by reference, so a new value here changes what the next dialog
    // call returns. An empty optional means that no answer was given.
    std::optional<std::string> answer;
    chart->dialogs.askDays = [&] { return answer; };
    chart->dialogs.askMinutes = [&] { return answer; };
    for (const auto& text : std::vector<std::optional<std::string>>{std::nullopt, "0", "-3", "x", "2.5"}) {
        answer = text;
        chart->ExecuteCommand(36);
        chart->ExecuteCommand(43);
        EXPECT_EQ(9, ops->period);
    }
    answer = "7";
    chart->ExecuteCommand(36);
    // An accepted number becomes the count of a fixed period: 14 for command 36 and 4 for command
    // 43.
    EXPECT_EQ(14, ops->period);
    EXPECT_EQ(7, ops->count);
    answer = "10";
    chart->ExecuteCommand(43);
    EXPECT_EQ(4, ops->period);
    EXPECT_EQ(10, ops->count);
}

// Delete: which selections remove what.
TEST_F(TechChartTest, DeleteRules)
{
    ShowContract();
    chart->LoadChartLayout(); // candles + MA, VOL, MACD, RSI
    auto* vol = ops->area->GetDrawAreas()[1];
    // Put in directly and not by command, so that pane 1 holds two indicators and one of them may
    // be deleted.
    vol->AddIndex(PTechChart::MakeIndex(56, nullptr)); // a second indicator in the VOL pane

    // The main price chart stays.
    chart->SelectIndicator(0, 0);
    chart->KeyDelete();
    EXPECT_EQ(Layout({{9, 4}, {77, 56}, {17}, {31}}), Types());
    // The only indicator of a pane stays.
    chart->SelectIndicator(2, 0);
    chart->KeyDelete();
    EXPECT_EQ(Layout({{9, 4}, {77, 56}, {17}, {31}}), Types());
    // An overlay of the price pane goes.
    chart->SelectIndicator(0, 1);
    chart->KeyDelete();
    EXPECT_EQ(Layout({{9}, {77, 56}, {17}, {31}}), Types());
    // The selection has to go with the indicator, or later commands would work on one that has
    // left the pane.
    EXPECT_EQ(nullptr, chart->SelectedIndex());
    // One of two indicators of a lower pane goes.
    chart->SelectIndicator(1, 1);
    chart->KeyDelete();
    EXPECT_EQ(Layout({{9}, {77}, {17}, {31}}), Types());
    // Without an indicator selected, the selected tool goes.
    PIndex* candles = ops->area->GetDrawAreas()[0]->GetIndexes()[0];
    candles->AddAidShape(CreateAidShape(AST_BEELINE));
    // The numbers are pane, indicator and tool. The tool belongs to the candles, which themselves
    // stay when it is deleted.
    chart->SelectTool(0, 0, 0);
    chart->KeyDelete();
    EXPECT_TRUE(candles->GetAidShapes().empty());
    EXPECT_EQ(-1, chart->SelectedTool());
}

TEST_F(TechChartTest, DeleteWithOverlayInstrumentsRemovesThatInstrument)
{
    chart->ExecuteCommand(4097 + 4);
    // With an overlay instrument present, position 1 of the price pane stands for that instrument
    // and not for the type 4 just added. Position 0 is the main chart, so the overlay's own index
    // is 1 - 1 = 0.
    ops->overlays = 1;
    chart->SelectIndicator(0, 1);
    chart->KeyDelete();
    EXPECT_EQ(std::vector<int>{0}, ops->removedOverlays);
}

TEST_F(TechChartTest, ParametersOfAnIndicatorWithoutParametersSayso)
{
    std::vector<std::string> messages;
    chart->dialogs.message = [&](const std::string& m) { messages.push_back(m); };
    int edits = 0;
    // Reports a change at once, as if the user had edited and confirmed.
    chart->dialogs.editParameters = [&](PIndex&, std::function<void()> changed) {
        ++edits;
        changed();
    };
    // Without a selection neither the message nor the editor appears. The candles then give the
    // message, and only the MACD reaches the editor, so a single edit is counted.
    chart->ExecuteCommand(20); // nothing selected
    chart->SelectIndicator(0, 0);
    chart->ExecuteCommand(20);
    EXPECT_EQ(std::vector<std::string>{"This index has no param."}, messages);
    chart->SelectIndicator(2, 0); // MACD
    chart->ExecuteCommand(20);
    EXPECT_EQ(1, edits);
}

TEST_F(TechChartTest, UnknownIndicatorTypesFromAFileChangeNothing)
{
    // Type 5000 lies above the highest id accepted, 4096; type 2 lies within the range and must
    // still leave the panes alone.
    chart->ExecuteCommand(4097 + 5000);
    chart->ExecuteCommand(4097 + 2);
    EXPECT_EQ(Layout({{9}, {77}, {17}}), Types());
}

TEST_F(TechChartTest, IndicatorTypesBeyondAnyCommandInChartIniArePassedOver)
{
    {
        std::ofstream out(chart->layoutFile);
        // Adding 4097 to 2147483647 would overflow an int, so such a type has to be dropped before
        // it becomes a command. The good entries beside it still count: type 4 joins the candles
        // and type 17 fills pane 2, while pane 1 keeps its 77.
        out << "[iMainView]\ncounts=3\nIdxTypeID0=2147483647\nIdxTypeID1=4\nIdxTypeID2=-2147483648\n"
               "[ViewAreas]\ncounts=3\nIdxTypeID1=2147483647\nIdxTypeID2=17\n";
    }
    chart->LoadChartLayout();
    EXPECT_EQ(Layout({{9, 4}, {77}, {17}}), Types());
}

TEST_F(TechChartTest, RsiThresholdsComeFromTheInstrumentFileWhenUsable)
{
    ShowContract();
    const auto file = InstrumentFilePath(folder, chartfixture::Stock());
    ASSERT_TRUE(file);
    std::filesystem::create_directories(file->parent_path());
    struct Case {
        const char* upper;
        const char* lower;
        float expectedUpper;
        float expectedLower;
    };
    // A value beyond any float is refused like one outside 0 to 100: nothing changes.
    const std::string huge = "1" + std::string(40, '0');
    const std::string minusHuge = "-" + huge;
    // The cases share one chart, so their order matters: after 80 and 20 are taken, the three
    // refused pairs must leave exactly those values. A pair is taken whole or not at all; the
    // usable 25 is not applied beside a bad upper value.
    for (const Case& c : {Case{"80", "20", 80.0f, 20.0f}, Case{huge.c_str(), "25", 80.0f, 20.0f},
                          Case{"75", minusHuge.c_str(), 80.0f, 20.0f}, Case{"150", "25", 80.0f, 20.0f},
                          Case{"65", "35", 65.0f, 35.0f}}) {
        // Each case starts without a file, so no line of an earlier pair can be read.
        std::filesystem::remove(*file);
        platform::IniFile ini(*file);
        // The section belongs to type 31, the RSI, with the upper threshold first and the lower
        // one second.
        ini.writeString("2.31.RefLines", "RefLine0", c.upper);
        ini.writeString("2.31.RefLines", "RefLine1", c.lower);
        chart->LoadSignalThresholds();
        EXPECT_EQ(c.expectedUpper, ops->signal->GetUpper()) << c.upper << " " << c.lower;
        EXPECT_EQ(c.expectedLower, ops->signal->GetLower()) << c.upper << " " << c.lower;
    }

    // A FIFO in the file's place is not opened (that would wait for a writer): defaults.
    std::filesystem::remove(*file);
    ASSERT_EQ(0, ::mkfifo(file->c_str(), 0600));
    // The last pair in force was 65 and 35, so reading 70 and 30 below shows that the defaults
    // were really set and not just left in place.
    EXPECT_TRUE(chart->LoadSignalThresholds());
    EXPECT_EQ(70.0f, ops->signal->GetUpper());
    EXPECT_EQ(30.0f, ops->signal->GetLower());
}

TEST_F(TechChartTest, RsiSignalRaisesOneRequestPerBarAndContract)
{
    ops->contract = chartfixture::Stock("XAUUSD");
    signalList s;
    s.price = 1.25f;
    s.side = 1;
    s.year = 2011;
    s.month = 2;
    s.day = 16;
    s.hour = 9;
    s.minute = 5;
    auto first = chart->OnRsiSignal(s);
    ASSERT_TRUE(first);
    EXPECT_EQ("A", first->side);
    EXPECT_FALSE(chart->OnRsiSignal(s)); // the next repaint reports it again
    // The current contract comes from ops at the time of the call, so the same signal without one
    // has nothing to be raised for.
    ops->contract.reset();
    EXPECT_FALSE(chart->OnRsiSignal(s)); // no contract, no request
}

TEST_F(TechChartTest, DraggingAToolOutOfTheDataPutsItBackWhereItLastLayInside)
{
    ShowContract();
    const int n = ops->area->GetDataCount();
    // Positions 0 to 7 then hold data, which leaves the segment on 1 and 3 room to move two bars
    // but not seven.
    ops->area->SetRange(n - 8, 40.0f, 10.0f); // the newest bar is the eighth
    chart->palette = SegmentPalette();
    chart->MouseDown(true, OnBar(1));
    chart->MouseDown(true, OnBar(3));
    PIndex* candles = ops->area->GetDrawAreas()[0]->GetIndexes()[0];
    ASSERT_EQ(1u, candles->GetAidShapes().size());
    PAidShape* tool = candles->GetAidShapes()[0];
    ASSERT_TRUE(tool->IsComplete());

    // Grab the body at the middle of the segment.
    chart->palette.choice = [] { return int(PToolPalette::kNone); };
    const TPoint a = tool->GetPoint(0).Screen();
    const TPoint b = tool->GetPoint(1).Screen();
    const TPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // With kNone chosen, a press grabs what lies under it instead of placing an anchor. The
    // midpoint is a whole bar away from either anchor, so the hit is the body and the tool moves
    // as one.
    chart->MouseDown(true, mid);
    ASSERT_EQ(tool, chart->GrabbedTool());
    ASSERT_EQ(kAidHitBody, chart->GrabCode());

    const int firstBar = tool->GetPoint(0).Data().index;
    chart->MouseMove(TPoint{mid.x + 100, mid.y}); // two bars right: inside
    EXPECT_EQ(firstBar + 2, tool->GetPoint(0).Data().index);
    const auto datesInside = tool->dates;
    // 350 pixels from the grab point are seven bars, so the anchors would land on positions 8 and
    // 10, past the last one, 7. The tool keeps 3 and 5, its last place inside, and does not return
    // to 1 and 3, where the drag began.
    chart->MouseMove(TPoint{mid.x + 350, mid.y}); // the second anchor would pass the newest bar
    EXPECT_EQ(firstBar + 2, tool->GetPoint(0).Data().index);
    EXPECT_EQ(datesInside, tool->dates);

    // The next press lets go.
    chart->MouseDown(true, TPoint{mid.x, mid.y + 100});
    EXPECT_EQ(nullptr, chart->GrabbedTool());
}

TEST_F(TechChartTest, EraserRemovesTheToolUnderTheMouse)
{
    ShowContract();
    chart->palette = SegmentPalette();
    chart->MouseDown(true, OnBar(1));
    chart->MouseDown(true, OnBar(3));
    PIndex* candles = ops->area->GetDrawAreas()[0]->GetIndexes()[0];
    ASSERT_EQ(1u, candles->GetAidShapes().size());
    const TPoint a = candles->GetAidShapes()[0]->GetPoint(0).Screen();
    chart->palette.choice = [] { return int(PToolPalette::kEraser); };
    // The press hits one anchor, yet the whole tool goes.
    chart->MouseDown(true, a);
    EXPECT_TRUE(candles->GetAidShapes().empty());
}

TEST_F(TechChartTest, ParameterChangeRedrawsTheLineOfTheNewParameterOncePerBar)
{
    chart->LoadChartLayout(); // candles and MA on the price pane
    ShowContract();
    chart->SelectIndicator(0, 1);
    PIndex* ma = chart->SelectedIndex();
    ASSERT_NE(nullptr, ma);
    ASSERT_EQ(4, ma->GetType());
    constexpr int n = 30;
    chart->dialogs.editParameters = [&](PIndex& index, std::function<void()> changed) {
        index.GetParameters().GetParams().front().second.m_value = n; // P1 of MA1
        changed();
    };
    chart->ExecuteCommand(20);

    const auto& closes = ma->GetData()->GetCloseSeries().GetPointArray();
    // An average over 30 bars needs at least 30 closes; with fewer the line would be empty and the
    // loop below would check nothing.
    ASSERT_GT(closes.size(), static_cast<size_t>(n));
    const PIdxShape* line = ma->GetLineShape(0);
    ASSERT_NE(nullptr, line);
    // The first average is complete at bar 29, so the line has 29 points fewer than there are
    // closes. Points left over from the old parameter would make it longer.
    ASSERT_EQ(static_cast<int>(closes.size()) - (n - 1), line->GetPointCount());
    for (int k = 0; k < line->GetPointCount(); ++k) {
        double sum = 0;
        for (int j = k; j < k + n; ++j)
            sum += closes[static_cast<size_t>(j)].value;
        const PTPoint::PTIndexPoint p = line->GetPoint(k).Data();
        // Point k averages closes k to k + 29 and sits on the last of them: point 0 covers bars 0
        // to 29 and carries the index of bar 29.
        ASSERT_EQ(closes[static_cast<size_t>(k + n - 1)].index, p.index) << "point " << k;
        ASSERT_NEAR(sum / n, p.value, 1e-4 * std::fabs(sum / n) + 1e-6) << "point " << k;
    }
}

// New RSI thresholds recalculate the RSI lines (for the signal): each keeps one point
// per bar instead of gaining a second copy.
TEST_F(TechChartTest, NewReferenceLinesRecalculateTheRsiWithoutDoublingIt)
{
    chart->LoadChartLayout(); // RSI in the fourth pane
    ShowContract();
    chart->SelectIndicator(3, 0);
    PIndex* rsi = chart->SelectedIndex();
    ASSERT_NE(nullptr, rsi);
    ASSERT_EQ(31, rsi->GetType());
    auto counts = [rsi] {
        std::vector<int> n;
        for (PIdxShape* s : rsi->GetIdxShapes())
            n.push_back(s->GetPointCount());
        return n;
    };
    const std::vector<int> before = counts();
    ASSERT_FALSE(before.empty());
    ASSERT_GT(before.front(), 0);
    ASSERT_LE(before.front(), ops->area->GetDataCount());
    // Takes the place of the dialog behind command 19. The two numbers handed in are ignored, and
    // the texts returned become the reference lines.
    chart->dialogs.referenceLines = [](float, float) -> std::optional<std::vector<std::string>> {
        return std::vector<std::string>{"80", "20"};
    };
    chart->ExecuteCommand(19);
    ASSERT_EQ(2u, rsi->GetReferenceLines().size());
    // A recalculation that appended instead of replacing would give about twice as many points in
    // each line.
    EXPECT_EQ(before, counts());
}

TEST(TechChartTypes, KnownTypesAreTheNamedCatalogueTypesWithLines)
{
    // Every catalogue type and ids around and beyond them, against the parameters the
    // type builds.
    std::vector<int> ids = PIndexCatalogue::TypeIds();
    for (int id = -1; id <= 300; ++id)
        ids.push_back(id);
    // 4096 is the last id in range and 4097 the first beyond it, so a limit that is off by one
    // shows here.
    for (int id : {4095, 4096, 4097, 100000})
        ids.push_back(id);
    for (int id : ids) {
        SCOPED_TRACE(id);
        bool expected = false;
        // Ids outside this range are expected to be unknown without building parameters for them.
        // Id 1 is outside too: its command, 4098, is the bar style of the price chart.
        if (id > 1 && id <= 4096) {
            const PIndexParameters p(id);
            // Candles and tower are known whatever their parameters hold; another type needs both
            // a name and at least one line.
            expected = id == techchart::kKLine || id == techchart::kTower || (!p.GetName().empty() && !p.GetLines().empty());
        }
        EXPECT_EQ(expected, PTechChart::IsKnownType(id));
    }
}
