/*
 * Drives indicators from the outside: bars or ticks go into the shared data cache, an indicator
 * bound to an instrument calculates from them, and the tests read back its range, shape points,
 * hit codes and signals. A second group follows drawing tools and reference lines through the
 * instrument's ini file under m_dir, by saving, switching instrument and loading into a fresh
 * object, or by handling the file's keys directly. SetStocks links the two groups: it binds the
 * instrument whose data is used, saves the tools of the one being left and loads those stored for
 * the new one.
 */
#include "PAidShapeMarks.h"
#include "IndexFixture.h"
#include "PIndex.h"
#include "PInstrumentFile.h"
#include "PRSIsignal.h"
#include "PTechIndex.h"
#include "platform/base/IniFile.h"
#include "platform/gdi/RecordingDC.h"

#include <chrono>
#include <cmath>
#include <fstream>

#include <sys/stat.h>

using namespace indextest;

namespace {

// A tool with a fixed hit answer, to check how the indicator packs hit codes.
class FixedHitTool : public PAidShape {
public:
    explicit FixedHitTool(int hit = 0) : m_hit(hit) {}
    int HitTest(const TPoint&) override { return m_hit; }
    // The saving tests build on this number: a tool of this class with fewer than two stored dates
    // and values counts as unfinished and is not written.
    int GetAnchorCount() const override { return 2; }
    // The id goes into the file with the tool, so a saved FixedHitTool comes back as whatever the
    // factory makes for AST_SEGLINE, not as this class.
    int GetTypeId() const override { return AST_SEGLINE; }

private:
    int m_hit;
};

class FixedHitShape : public PSimpleLine {
public:
    explicit FixedHitShape(int hit) : m_hit(hit) {}
    int HitTest(const TPoint&) override { return m_hit; }

private:
    int m_hit;
};

} // namespace

class PIndexTest : public IndexTest {};

// Small values are cut to a few significant digits, a whole 1 loses its decimals, and larger
// values take the Decimals setting, here five places. 1e-11 is treated like zero and gives the
// same "0.00".
TEST_F(PIndexTest, ValueTextTable)
{
    struct Case { float x; const char* text; };
    for (Case c : {Case{0.012345f, "0.0123"}, Case{1.0f, "1"}, Case{123.456f, "123.45600"}, Case{0.0f, "0.00"},
                   Case{-0.5f, "-0.5"}, Case{1e-11f, "0.00"}})
        EXPECT_EQ(PIndex::FormatValue(c.x), c.text) << c.x;
    wkl::PSingletonHolder<PModulePath>::Instance()->Decimals = -3; // below 0 counts as 0
    EXPECT_EQ(PIndex::FormatValue(123.456f), "123");
    // The setting lives in a singleton that outlasts this test, so it is put back to the five
    // places the table above expects.
    wkl::PSingletonHolder<PModulePath>::Instance()->Decimals = 5;
}

// The key is built as period type, period count, indicator type, while the constructor takes the
// indicator type first: (17, 4, 10) becomes "4.10.17". Stored settings are found by this key, so a
// change of its format would orphan what users have saved.
TEST_F(PIndexTest, SectionKeys)
{
    PKLine k;
    EXPECT_EQ(k.SectionKey(), "9.9");
    PIndex macd(17, 4, 10);
    EXPECT_EQ(macd.SectionKey(), "4.10.17");
    PIndex ticks(31, 1, 2);
    ticks.SetPeriod(9, 3); // a tick-period indicator keeps its type, takes the count
    EXPECT_EQ(ticks.GetPeriodType(), 1);
    EXPECT_EQ(ticks.SectionKey(), "1.3.31");
}

TEST_F(PIndexTest, DefaultRangeShowsTheNewestBars)
{
    PKLine k;
    // The instrument is set before the bars are added because the cache keeps bars only for
    // instruments that a series uses.
    k.SetStocks({Stock("EURUSD")});
    std::vector<double> closes(1000);
    for (size_t i = 0; i < closes.size(); ++i)
        closes[i] = 100 + std::sin(i / 10.0);
    AddBars("EURUSD", DailyBars(closes, 100));
    k.SetRect(TRect{0, 0, 300, 200});
    k.Recalculate();
    ASSERT_EQ(k.GetDataCount(), 1000);
    const PIndexRange r = k.GetRange();
    // A bar takes 4 pixels plus a gap of 1, so 300 pixels hold 300 / 5 = 60 bars and the range
    // starts at 1000 - 60 = 940. lastBar is 1000, one past the newest bar's position 999.
    EXPECT_EQ(r.firstBar, 940);
    EXPECT_EQ(r.lastBar, 1000);
    EXPECT_EQ(r.barWidth, 4.0f);
    EXPECT_EQ(r.barGap, 1.0f);
    EXPECT_EQ(k.GetIdxShapes().front()->GetPointCount(), 4000); // four points per bar
    PKLine narrow;
    narrow.SetStocks({Stock("EURUSD")});
    narrow.SetRect(TRect{0, 0, 5, 200});
    // Five pixels hold exactly one bar, so only the newest is shown: 1000 - 1 = 999.
    EXPECT_EQ(narrow.GetRange().firstBar, 999);
}

TEST_F(PIndexTest, FlatScaleFailsAndIsUnset)
{
    PIndex idx(0, 9, 1);
    idx.SetRange(0, 4, 1);
    idx.SetRect(TRect{0, 0, 100, 100});
    try {
        idx.SetValueRange(2.0f, 2.0f);
        // Reached only if the call above did not throw; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "PIndex::SetRects error: too small height of IndexRect");
    }
    // The object stays usable after the failed call: a range from 3 to 1 has a height and is
    // accepted.
    EXPECT_NO_THROW(idx.SetValueRange(3.0f, 1.0f));
}

// The code holds the kind in bits 24 and up, the one-based position in bits 16 to 23 and the part
// in the low 16 bits. One-based positions keep a hit on the first item apart from no position at
// all.
TEST_F(PIndexTest, HitCodePacksKindPositionAndPart)
{
    PIndex idx(0, 9, 1);
    idx.AddAidShape(std::make_unique<FixedHitTool>(0));
    idx.AddAidShape(std::make_unique<FixedHitTool>(0));
    idx.AddAidShape(std::make_unique<FixedHitTool>(5));
    // The first two tools answer 0, which means a miss, so the search goes on to the third. Its
    // position is 3, and the result is 2 * 16777216 + 3 * 65536 + 5 = 33751045.
    EXPECT_EQ(idx.HitTest({1, 1}), (2 << 24) | (3 << 16) | 5);
    idx.ClearAidShapes();
    idx.AddShape(std::make_unique<FixedHitShape>(12));
    EXPECT_EQ(idx.HitTest({1, 1}), (1 << 24) | (1 << 16) | 12);
    idx.ClearShapes();
    // 70000 is above 65535, the most 16 bits can hold. Packed as it is, it would spill into the
    // position bits and turn position 1 into another one; the hit itself is still reported, with
    // part 0.
    idx.AddShape(std::make_unique<FixedHitShape>(70000)); // part too wide: 0
    EXPECT_EQ(idx.HitTest({1, 1}), (1 << 24) | (1 << 16));
    idx.RemoveAidShape(7); // out of range: nothing
}

TEST_F(PIndexTest, TowerPointsAndCandleCounts)
{
    PTLine t;
    t.SetStocks({Stock("TWR")});
    AddBars("TWR", DailyBars({12, 11, 9, 13}, 10));
    t.Recalculate();
    PIdxShape* shape = t.GetIdxShapes().front();
    // Three points per bar, 4 * 3 = 12. The first of each three is the bar's close: 12, 11, 9 and
    // 13 stand at points 0, 3, 6 and 9.
    ASSERT_EQ(shape->GetPointCount(), 12);
    const float expected[] = {12, 10, 10, 11, 10, 12, 9, 10, 12, 13, 10, 9};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(shape->GetPoint(i).Data().value, expected[i]) << i;
}

TEST_F(PIndexTest, RsiSignalPriceIsTheCloseOfItsBar)
{
    PRSIsignal signal;
    PIndex rsi(31, 9, 1);
    // The signal object is attached before Recalculate, since the calculation is what fills its
    // list.
    rsi.SetRSIsignal(&signal);
    rsi.SetStocks({Stock("RSIX")});
    // A climb, a fall, a climb: the RSI leaves the band above and below and comes back.
    std::vector<double> closes;
    double c = 100;
    for (int i = 0; i < 120; ++i) {
        const int phase = (i / 20) % 3;
        // Phases of 20 bars: up 1 a bar, down 1.2 a bar, then 0.3 down and up in turn, which adds
        // up to nothing. The close goes from 100 to 120, to 96, stays near 96, and the cycle
        // repeats from there, ending near 92.
        c += phase == 0 ? 1.0 : (phase == 1 ? -1.2 : 0.3 * ((i % 2) ? 1 : -1));
        closes.push_back(c);
    }
    AddBars("RSIX", DailyBars(closes, 100));
    rsi.Recalculate();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(signal.GetSignals().empty());
    PIdxData* data = rsi.GetData();
    for (const signalList& s : signal.GetSignals()) {
        // A signal carries its time as separate fields down to the minute. The date rebuilt from
        // them must name an existing bar exactly, or the price would be compared with the close of
        // a neighbour.
        const PTDateTime date = PTDateTime::Make(s.year, s.month, s.day, s.hour, s.minute);
        const int pos = data->FindBarOfDate(date);
        ASSERT_GE(pos, 0);
        EXPECT_EQ(data->GetBarDate(pos), date);
        EXPECT_FLOAT_EQ(s.price, static_cast<float>(data->GetBar(pos).close)) << s.bar;
    }
    // RSI1 skips its first N - 2 points; the reference lines default to 70 and 30.
    ASSERT_EQ(rsi.GetReferenceLines().size(), 2u);
    EXPECT_EQ(rsi.GetReferenceLines()[0]->GetValueText(), "70");
}

// Saves two lines, reads them back in order, then overwrites the file with values out of range and
// checks that loading skips or limits them.
TEST_F(PIndexTest, ReferenceLinesRoundTripAndHostileFilesLoadClamped)
{
    {
        PIndex rsi(31, 9, 1);
        rsi.SetStocks({Stock("EURUSD")});
        // Setting the instrument has already put in the default lines, so they are cleared first;
        // otherwise the file would hold four lines instead of two.
        rsi.ClearReferenceLines();
        rsi.AddReferenceLine(std::make_unique<PReferenceLine>("80"));
        rsi.AddReferenceLine(std::make_unique<PReferenceLine>("20.5"));
        rsi.SaveAll();
    }
    const auto file = m_dir / "Tarvell" / "EURUSD" / "EURUSD.ini";
    {
        platform::IniFile ini(file);
        // The section for type 31 with period type 9 and count 1 is "9.31", with no count part,
        // unlike the three-part keys in SectionKeys.
        EXPECT_EQ(ini.readString("9.31.RefLines", "RefLine1"), "20.5");
    }
    PIndex again(31, 9, 1);
    again.SetStocks({Stock("EURUSD")});
    ASSERT_EQ(again.GetReferenceLines().size(), 2u);
    EXPECT_EQ(again.GetReferenceLines()[1]->GetValueText(), "20.5");

    {
        platform::IniFile ini(file);
        // The largest int as a count: a loader that reserved or looped by this number would run
        // out of memory or time, which the clock at the end would show.
        ini.writeString("9.31.RefLines", "count", "2147483647");
        // 1e39 is a valid number but lies beyond the largest float, about 3.4e38, so it has to be
        // refused as well as plain text like "abc".
        ini.writeString("9.31.RefLines", "RefLine0", "1e39");
        ini.writeString("9.31.RefLines", "RefLine1", "abc");
        ini.writeString("9.31.RefLines", "RefLine2", "55");
        ini.writeString("9.9.AidShapes", "count", "2147483647");
        ini.writeString("9.9.AidShapes.0", "ID", "1");
        ini.writeString("9.9.AidShapes.0", "line width", "1000000");
        // The leading number promises 9999 anchors while a single date and value follow. The dates
        // must come from what is really there, hence at most one below.
        ini.writeString("9.9.AidShapes.0", "points data", "9999 20110215093000000 1.5");
        ini.writeString("9.9.AidShapes.1", "ID", "99");
    }
    const auto start = std::chrono::steady_clock::now();
    PIndex hostile(31, 9, 1);
    hostile.SetStocks({Stock("EURUSD")});
    ASSERT_EQ(hostile.GetReferenceLines().size(), 1u); // "1e39" and "abc" skipped
    EXPECT_EQ(hostile.GetReferenceLines()[0]->GetValueText(), "55");
    PKLine k;
    k.SetStocks({Stock("EURUSD")});
    // The limits hold for whichever tools were loaded; the test does not demand that the damaged
    // ones be kept or dropped.
    for (PAidShape* tool : k.GetAidShapes()) {
        EXPECT_LE(tool->GetLineWidth(), 5);
        EXPECT_LE(tool->dates.size(), 1u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// With no bars there is no position to turn back into a date, so saving has to write the dates the
// tool already holds instead of working them out from the chart.
TEST_F(PIndexTest, ToolsSavedWithoutDataKeepTheirDates)
{
    PKLine k;
    k.SetStocks({Stock("NODATA")}); // no history has arrived
    auto tool = std::make_unique<FixedHitTool>();
    tool->dates = {PTDateTime::Make(2011, 2, 15, 9, 30), PTDateTime::Make(2011, 2, 16, 15, 0)};
    tool->values = {1.5f, 1.25f};
    tool->SetColor(255);
    k.AddAidShape(std::move(tool));
    k.SaveAidShapes();
    platform::IniFile ini(m_dir / "Tarvell" / "NODATA" / "NODATA.ini");
    EXPECT_EQ(ini.readInt("9.9.AidShapes", "count", -1), 1);
    // The text is the number of anchors, then a date and a value for each, with a blank after
    // every item, the last included. The date is year to milliseconds in 17 digits: 15 February
    // 2011, 9:30 becomes 20110215093000000.
    EXPECT_EQ(ini.readString("9.9.AidShapes.0", "points data"), "2 20110215093000000 1.5 20110216150000000 1.25 ");
    EXPECT_EQ(ini.readInt("9.9.AidShapes.0", "color", -1), 255);
}

// What counts is the stored dates and values, not the anchors on screen. Five tools go in, two
// have full lists, and the colour numbers 1 to 5 tell which of them reached the file.
TEST_F(PIndexTest, OnlyToolsWithAllTheirAnchorsAreSaved)
{
    PKLine k;
    k.SetStocks({Stock("NODATA")});
    auto tool = [](std::vector<float> values, COLORREF colour) {
        auto t = std::make_unique<FixedHitTool>();
        for (size_t i = 0; i < values.size(); ++i)
            t->dates.push_back(PTDateTime::Make(2011, 2, 15, 9, static_cast<int>(i)));
        // The values are moved only after the loop, which still needs their number to make one
        // date per value, a minute apart.
        t->values = std::move(values);
        t->SetColor(colour);
        return t;
    };
    k.AddAidShape(tool({1.5f}, 1));             // being placed: one of two anchors
    k.AddAidShape(tool({1.5f, 1.25f}, 2));      // loaded, not drawn yet: kept
    k.AddAidShape(tool({}, 3));                 // nothing placed yet
    k.AddAidShape(tool({2.0f, 2.5f}, 4));
    auto placedButUndated = tool({}, 5);        // anchors on screen, lists not yet filled
    placedButUndated->SetDataRect(PTDataRect{0, 100.0f, 100, 0.0f});
    placedButUndated->SetScreenRect(TRect{0, 0, 100, 100});
    placedButUndated->AddPoint(TPoint{1, 1});
    placedButUndated->AddPoint(TPoint{2, 2});
    // Confirms that the tool is complete on screen, so its absence from the file can only come
    // from its empty lists.
    ASSERT_TRUE(placedButUndated->IsComplete());
    k.AddAidShape(std::move(placedButUndated));
    k.SaveAidShapes();
    platform::IniFile ini(m_dir / "Tarvell" / "NODATA" / "NODATA.ini");
    // The saved tools are numbered without gaps: colours 2 and 4 become entries 0 and 1, and no
    // entry 2 is left behind.
    EXPECT_EQ(ini.readInt("9.9.AidShapes", "count", -1), 2);
    EXPECT_EQ(ini.readInt("9.9.AidShapes.0", "color", -1), 2);
    EXPECT_EQ(ini.readInt("9.9.AidShapes.1", "color", -1), 4);
    EXPECT_FALSE(ini.sectionExists("9.9.AidShapes.2"));

    // A file with more anchors than the tool takes loads the first ones.
    ini.writeString("9.9.AidShapes.1", "points data", "3 20110215093000000 1 20110216093000000 2 20110217093000000 3");
    PKLine again;
    again.SetStocks({Stock("NODATA")});
    const auto tools = again.GetAidShapes();
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[1]->values, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_TRUE(tools[1]->IsStoredComplete());
}

// Code, market and source come from outside and become parts of a path. Separators and blanks turn
// into "_", so "a/../../x" is one file name and its dots no longer climb. A part that is empty,
// "." or ".." gives no path at all.
TEST_F(PIndexTest, InstrumentFilesStayInsideTheFolder)
{
    struct Case { std::string code; bool usable; std::string name; };
    const Case cases[] = {{"EURUSD", true, "EURUSD.ini"}, {"..", false, ""}, {".", false, ""}, {"", false, ""},
                          {"a\\b", true, "a_b.ini"}, {"a/../../x", true, "a_.._.._x.ini"}, {"XAU USD", true, "XAU_USD.ini"}};
    for (const Case& c : cases) {
        PTStockInfo s = Stock(c.code);
        s.Source = "Tarvell";
        s.Market = "M";
        const auto p = InstrumentFilePath(m_dir, s);
        EXPECT_EQ(p.has_value(), c.usable) << c.code;
        if (p) {
            EXPECT_EQ(p->filename().string(), c.name);
            EXPECT_EQ(p->parent_path(), m_dir / "Tarvell" / "M");
        }
    }
    PTStockInfo evil = Stock("X");
    evil.Market = "..";
    // The market is a folder name and follows the same rule as the code: ".." would lead out of
    // the source's folder.
    EXPECT_FALSE(InstrumentFilePath(m_dir, evil));
    // An indicator on a refused code neither writes nor reads.
    PKLine k;
    k.SetStocks({Stock("..")});
    k.SaveAll();
    // Also shows that working out a path creates no folder, since valid paths were asked for
    // above.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));
}

TEST_F(PIndexTest, RealToolsSurviveRoundTripAndInstrumentSwitch)
{
    // The factories return null when the tools are not linked in; the test is then skipped,
    // because the pointers below are used without a check.
    if (!CreateAidShape(AST_SEGLINE) || !CreateAidShapeText("x", {}, 0))
        GTEST_SKIP() << "drawing tools are not built in";
    auto segment = CreateAidShape(AST_SEGLINE);
    segment->dates = {PTDateTime::Make(2011, 1, 4), PTDateTime::Make(2011, 1, 8)};
    segment->values = {101.5f, 103.25f};
    segment->SetColor(0x00FF00);
    segment->SetLineWidth(2);
    platform::gdi::Font font;
    font.faceName = "DejaVu Sans";
    font.size = 12;
    font.bold = true;
    auto text = CreateAidShapeText("note", font, 0xFF);
    text->dates = {PTDateTime::Make(2011, 1, 5)};
    text->values = {102.0f};
    {
        PKLine k;
        k.SetStocks({Stock("AAA")});
        k.AddAidShape(std::move(segment));
        k.AddAidShape(std::move(text));
        // The tools were moved into the indicator, so after this switch they exist only in AAA's
        // file, and the next switch back must rebuild them from it.
        k.SetStocks({Stock("BBB")}); // saves AAA's tools, loads BBB's (none)
        EXPECT_TRUE(k.GetAidShapes().empty());
        k.SetStocks({Stock("AAA")});
        ASSERT_EQ(k.GetAidShapes().size(), 2u);
        EXPECT_EQ(k.GetAidShapes()[0]->GetTypeId(), AST_SEGLINE);
        EXPECT_EQ(k.GetAidShapes()[0]->values, (std::vector<float>{101.5f, 103.25f}));
        EXPECT_EQ(k.GetAidShapes()[0]->GetLineWidth(), 2);
        EXPECT_EQ(k.GetAidShapes()[1]->GetTypeId(), AST_TEXT);
        EXPECT_EQ(k.GetAidShapes()[1]->dates.front(), PTDateTime::Make(2011, 1, 5));
    }
}

// Gives each kind its own colour, width and first value derived from its id, so a mix-up between
// entries or fields shows. The second half works out the same numbers again and compares.
TEST_F(PIndexTest, EveryToolKindRoundTripsThroughTheInstrumentFile)
{
    std::vector<int> ids;
    {
        PKLine k;
        k.SetStocks({Stock("ALL")});
        for (int id = 0; id < AST_COUNT; ++id) {
            auto tool = CreateAidShape(id);
            if (!tool)
                continue;
            // Kinds the factory returns null for are left out, and this list tells the second half
            // which id to expect at which place.
            ids.push_back(id);
            tool->dates = {PTDateTime::Make(2011, 1, 4), PTDateTime::Make(2011, 1, 8)};
            tool->values = {100.0f + static_cast<float>(id), 50.5f};
            // Fits the two sample anchors to the kind: one that takes a single anchor drops the
            // second, one that takes more is filled up with default dates and zeros. The expected
            // values below are resized in the same way.
            tool->dates.resize(static_cast<size_t>(tool->GetAnchorCount()));
            tool->values.resize(static_cast<size_t>(tool->GetAnchorCount()));
            tool->SetColor(0x010203u * static_cast<unsigned>(id + 1));
            // Stays within 1 to 5, the widths loading accepts; id 7 gives 1 + 7 % 5 = 3.
            tool->SetLineWidth(1 + id % 5);
            k.AddAidShape(std::move(tool));
        }
        platform::gdi::Font font;
        font.faceName = "DejaVu Serif";
        font.charset = 204;
        font.size = 200; // a large size the font dialog allows
        font.italic = true;
        font.underline = true;
        font.strikeOut = true;
        // The text holds characters with a meaning in an ini file: "=", quotes and blanks at the
        // ends, which a plain reader would trim.
        auto text = CreateAidShapeText(" \"a=b c\"  ", font, 0x123456); // outer blanks and quotes kept
        text->dates = {PTDateTime::Make(2011, 1, 5)};
        text->values = {7.25f};
        k.AddAidShape(std::move(text));
        k.SetStocks({Stock("OTHER")});
    }
    PKLine k;
    k.SetStocks({Stock("ALL")});
    const auto tools = k.GetAidShapes();
    // One more than the list because the text tool was added last, which is also why it is taken
    // from the back below.
    ASSERT_EQ(tools.size(), ids.size() + 1);
    for (size_t i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        EXPECT_EQ(tools[i]->GetTypeId(), id);
        EXPECT_EQ(tools[i]->GetColor(), 0x010203u * static_cast<unsigned>(id + 1)) << id;
        EXPECT_EQ(tools[i]->GetLineWidth(), 1 + id % 5) << id;
        std::vector<float> values{100.0f + static_cast<float>(id), 50.5f};
        values.resize(static_cast<size_t>(tools[i]->GetAnchorCount()));
        EXPECT_EQ(tools[i]->values, values) << id;
        EXPECT_EQ(tools[i]->dates.size(), values.size()) << id;
    }
    const auto* text = dynamic_cast<const PAidShapeText*>(tools.back());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), " \"a=b c\"  ");
    EXPECT_EQ(text->GetFont().faceName, "DejaVu Serif");
    EXPECT_EQ(text->GetFont().charset, 204);
    EXPECT_EQ(text->GetFont().size, 200);
    EXPECT_FALSE(text->GetFont().bold);
    EXPECT_TRUE(text->GetFont().italic && text->GetFont().underline && text->GetFont().strikeOut);
    EXPECT_EQ(text->GetFontColor(), 0x123456u);
    EXPECT_EQ(text->values, (std::vector<float>{7.25f}));
}

TEST_F(PIndexTest, IntradayTimeLineHasOnePositionPerMinuteOfTheSession)
{
    PTimeLine line;
    line.SetPeriod(1, 1);
    line.SetStocks({Stock("DAY")});
    std::vector<PTTickData> ticks;
    // One tick every seven minutes from 0:00 to 9:55, 86 in all, so most minutes have none.
    for (int m = 0; m < 600; m += 7) {
        PTTickData t;
        t.time = PTDateTime::Make(2011, 2, 15, static_cast<unsigned>(m / 60), static_cast<unsigned>(m % 60), 0, 1);
        t.price = 1.3;
        t.volume = 1;
        ticks.push_back(t);
    }
    PIndexDataManager::Instance()->AddTickData("DAY", "Tarvell", "DAY", ticks);
    line.Recalculate();
    ASSERT_EQ(line.GetIdxShapes().size(), 1u);
    // 24 * 60 = 1440 positions, set by the length of the session and not by the number of ticks.
    EXPECT_EQ(line.GetIdxShapes().front()->GetPointCount(), 1440);
    EXPECT_EQ(line.GetDataCount(), 1440);
    line.SaveAll(); // the time line writes no file
    EXPECT_TRUE(std::filesystem::is_empty(m_dir));
}

// Takes a copy of the points after the first calculation, calculates again on the same data and
// expects equal points. A Calculate that did not empty its shapes first would double the counts.
TEST_F(PIndexTest, CalculateAgainReplacesThePointsInsteadOfAddingToThem)
{
    std::vector<std::pair<const char*, std::unique_ptr<PIndex>>> cases;
    cases.emplace_back("candles", std::make_unique<PKLine>());
    cases.emplace_back("tower", std::make_unique<PTLine>());
    cases.emplace_back("MA", std::make_unique<PIndex>(4, 9, 1));
    // The cache keeps bars of instruments a series uses: the indicators first.
    for (auto& c : cases)
        c.second->SetStocks({Stock("AGN")});
    AddBars("AGN", DailyBars({12, 11, 9, 13, 14, 12, 10, 15, 16, 13, 12, 11}, 10));
    for (auto& [name, index] : cases) {
        SCOPED_TRACE(name);
        index->Recalculate();
        std::vector<std::vector<std::pair<int, float>>> before;
        for (PIdxShape* s : index->GetIdxShapes()) {
            before.emplace_back();
            for (int i = 0; i < s->GetPointCount(); ++i)
                before.back().emplace_back(s->GetPoint(i).Data().index, s->GetPoint(i).Data().value);
        }
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(before.front().empty());
        index->Calculate();
        const auto shapes = index->GetIdxShapes();
        // Must stop the test on a difference, since the loop uses positions in the new list to
        // index the old copy; the size check inside it guards the points likewise.
        ASSERT_EQ(before.size(), shapes.size());
        for (size_t k = 0; k < shapes.size(); ++k) {
            ASSERT_EQ(static_cast<int>(before[k].size()), shapes[k]->GetPointCount()) << "shape " << k;
            for (int i = 0; i < shapes[k]->GetPointCount(); ++i)
                EXPECT_EQ(before[k][static_cast<size_t>(i)],
                          std::make_pair(shapes[k]->GetPoint(i).Data().index, shapes[k]->GetPoint(i).Data().value));
        }
    }
}

// An instrument file too large to read on the user-interface thread, or a path that is
// no regular file (a FIFO would block the reader), is neither read nor rewritten.
TEST_F(PIndexTest, InstrumentFilesBeyondTheLimitOrNotRegularAreLeftAlone)
{
    const auto folder = m_dir / "Tarvell" / "BIG";
    std::filesystem::create_directories(folder);
    const auto file = folder / "BIG.ini";
    {
        std::ofstream out(file, std::ios::binary);
        // A valid start with one complete tool and a reference line of 55. If the file were read
        // in spite of its size, these would show up in the checks below.
        out << "[9.9.AidShapes]\ncount=1\n[9.9.AidShapes.0]\nID=0\npoints data=2 20110215093000000 1.5 "
               "20110216150000000 1.25\n[9.31.RefLines]\ncount=1\nRefLine0=55\n";
        const std::string filler(1 << 16, 'x');
        // Adds comment lines of 64 KiB until the file is past the limit; the "<=" makes sure it
        // does not end exactly on it.
        while (out.tellp() <= static_cast<std::streamoff>(kMaxInstrumentFileBytes))
            out << ";" << filler << "\n";
    }
    const auto size = std::filesystem::file_size(file);
    {
        PKLine k;
        k.SetStocks({Stock("BIG")});
        EXPECT_TRUE(k.GetAidShapes().empty());
        auto tool = std::make_unique<FixedHitTool>();
        tool->dates = {PTDateTime::Make(2011, 2, 15, 9, 30), PTDateTime::Make(2011, 2, 16, 15, 0)};
        tool->values = {1.5f, 1.25f};
        // This tool has both its anchors and would normally be written, so an unchanged file size
        // means that saving held back, not that there was nothing to save.
        k.AddAidShape(std::move(tool));
        k.SaveAll();
        PIndex rsi(31, 9, 1);
        rsi.SetStocks({Stock("BIG")});
        ASSERT_EQ(rsi.GetReferenceLines().size(), 2u); // the defaults, not the file's
        EXPECT_EQ(rsi.GetReferenceLines()[0]->GetValueText(), "70");
        rsi.SaveAll();
    }
    EXPECT_EQ(std::filesystem::file_size(file), size);

    const auto fifoFolder = m_dir / "Tarvell" / "PIPE";
    std::filesystem::create_directories(fifoFolder);
    // Opening a FIFO for reading waits until some process opens it for writing. None does here, so
    // a loader that opened it without looking at its type would hang the test.
    ASSERT_EQ(::mkfifo((fifoFolder / "PIPE.ini").c_str(), 0600), 0);
    PKLine k;
    k.SetStocks({Stock("PIPE")}); // returns: nothing waits for a writer
    EXPECT_TRUE(k.GetAidShapes().empty());
    k.SaveAll();
    // Saving must not replace the FIFO with a regular file either, as writing a new file and
    // renaming it over the old one would do.
    EXPECT_EQ(std::filesystem::status(fifoFolder / "PIPE.ini").type(), std::filesystem::file_type::fifo);
}
