// The lines of the chart's indicators over real minute bars made from ticks: what the
// shapes hold against the formulas evaluated one by one over the same series.
#include "IndexFixture.h"
#include "PIdxData.h"
#include "PIndex.h"
#include "PRSIsignal.h"
#include "PTechIndex.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

using namespace indextest;

namespace {

// The types the tests run through: the default layout's and the bands and DMI.
constexpr int kMa = 4, kDmi = 13, kMacd = 17, kKdj = 28, kRsi = 31, kBoll = 40, kVol = 77;
const int kFormulaTypes[] = {kMa, kDmi, kMacd, kKdj, kRsi, kBoll, kVol};

// One-minute bars (period 2, count 1) of an instrument fed tick by tick: ticks in the
// newest minute, ticks that open the next minute and ticks that open the next day.
class TickFeed {
public:
    explicit TickFeed(std::string code, std::uint32_t seed = 7) : m_code(std::move(code)), m_random(seed)
    {
        m_tick.time = PTDateTime::Make(2013, 6, 3, 9, 0, 10, 1);
        m_tick.price = 1300.0;
        m_tick.volume = 1;
    }

    const std::string& Code() const { return m_code; }

    // `minutes` minutes of two ticks each, in one call to the cache.
    void AddHistory(int minutes)
    {
        std::vector<PTTickData> ticks;
        for (int m = 0; m < minutes; ++m) {
            for (int s : {10, 40}) {
                step();
                m_tick.time.second = static_cast<unsigned>(s);
                ticks.push_back(m_tick);
            }
            PTimeFunc::AddUnit(m_tick.time, PTimeFunc::Minute);
        }
        // Back to the newest minute's last tick.
        m_tick = ticks.back();
        PIndexDataManager::Instance()->AddTickData(m_code, "Tarvell", m_code, ticks);
    }

    void SameBar() { send(m_tick.time); }
    void NewBar()
    {
        PTDateTime t = m_tick.time;
        PTimeFunc::AddUnit(t, PTimeFunc::Minute);
        t.second = 5;
        send(t);
    }
    void NewDay()
    {
        PTDateTime t = m_tick.time;
        PTimeFunc::AddUnit(t, PTimeFunc::Day);
        t.hour = 9;
        t.minute = 0;
        t.second = 5;
        send(t);
    }
    std::mt19937& Random() { return m_random; }

private:
    void step()
    {
        m_tick.price += std::uniform_real_distribution<double>(-0.6, 0.6)(m_random);
        m_tick.volume = 1 + std::uniform_int_distribution<int>(0, 15)(m_random);
    }
    void send(const PTDateTime& time)
    {
        step();
        m_tick.time = time;
        m_tick.time.millisecond = 1;
        PIndexDataManager::Instance()->AddTickData(m_code, "Tarvell", m_code, {m_tick});
    }

    std::string m_code;
    std::mt19937 m_random;
    PTTickData m_tick;
};

std::unique_ptr<PIndex> makeIndex(int type, const std::string& code, PRSIsignal* signal)
{
    std::unique_ptr<PIndex> index;
    if (type == 9)
        index = std::make_unique<PKLine>(signal);
    else
        index = std::make_unique<PIndex>(type, 2, 1);
    index->SetPeriod(2, 1);
    if (type == kRsi)
        index->SetRSIsignal(signal);
    index->SetStocks({Stock(code)});
    return index;
}

using Points = std::vector<std::pair<int, std::uint32_t>>; // bar and the value's bits

Points pointsOf(const PIdxShape& shape)
{
    Points out;
    for (int i = 0; i < shape.GetPointCount(); ++i) {
        const PTPoint::PTIndexPoint d = shape.GetPoint(i).Data();
        out.emplace_back(d.index, std::bit_cast<std::uint32_t>(d.value));
    }
    return out;
}

class PIndexLinesTest : public IndexTest {};

// Every drawn line holds the points of its formula evaluated over the bar series in a
// context of its own (named lines offered to the lines after them), the RSI lines from
// their (N - 2)th point on and the volume sticks negative under falling bars.
TEST_F(PIndexLinesTest, ShapesHoldTheLinesEvaluatedOverTheData)
{
    TickFeed feed("LINES");
    std::vector<std::unique_ptr<PIndex>> indexes;
    for (int type : kFormulaTypes)
        indexes.push_back(makeIndex(type, feed.Code(), nullptr));
    feed.AddHistory(600);
    for (auto& index : indexes) {
        SCOPED_TRACE(index->GetType());
        index->Recalculate();
        PIdxData& data = *index->GetData();
        PIndexParameters record(index->GetType());
        PFuncContext& context = record.GetContext();
        for (const auto& [name, param] : index->GetParameters().GetParams())
            context[name] = PValue(param.m_value);
        context["DATE"] = data.GetDateSeries();
        context["OPEN"] = data.GetOpenSeries();
        context["HIGH"] = data.GetHighSeries();
        context["LOW"] = data.GetLowSeries();
        context["CLOSE"] = data.GetCloseSeries();
        context["VOL"] = data.GetVolSeries();
        const auto& params = index->GetParameters().GetParams();
        for (size_t i = 0; i < record.GetLines().size(); ++i) {
            PIndexParameter& line = record.GetLines()[i];
            ASSERT_TRUE(line.m_formula->Evaluate(context, false)) << line.m_name;
            const PValue& value = *line.m_formula->GetResult();
            if (!line.m_name.empty())
                context[line.m_name] = value;
            const PIdxShape* shape = index->GetLineShape(i);
            if (shape == nullptr || !value.IsPointArray())
                continue;
            size_t skip = 0;
            if (index->GetType() == kRsi && line.m_name.size() == 4 && line.m_name.compare(0, 3, "RSI") == 0)
                skip = static_cast<size_t>(std::max(0, params[static_cast<size_t>(line.m_name[3] - '1')].second.m_value - 2));
            Points expected;
            const auto& points = value.GetPointArray();
            for (size_t k = skip; k < points.size(); ++k) {
                float v = points[k].value;
                if (line.m_style == kVolumeStick) {
                    const PTTeckData bar = data.GetBar(data.FindBarPos(points[k].index));
                    if (bar.open > bar.close)
                        v = -v;
                }
                expected.emplace_back(points[k].index, std::bit_cast<std::uint32_t>(v));
            }
            ASSERT_GT(expected.size(), 500u) << line.m_name;
            EXPECT_EQ(pointsOf(*shape), expected) << line.m_name;
        }
    }
}

} // namespace
