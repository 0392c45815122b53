// The technical chart's RSI signal: the signal switch, its thresholds (stored per
// contract and set through the reference-line dialog) and the order requests it raises.
#include "PTechChart.h"

#include "PTechChartTypes.h"

#include <PClientArea.h>
#include <PIdxDrawArea.h>
#include <PIndex.h>
#include <PInstrumentFile.h>
#include <PModulePath.h>
#include <PRSIsignal.h>

#include <platform/base/IniFile.h>
#include <platform/base/Numbers.h>

#include <cmath>
#include <limits>

using namespace techchart;

namespace {

// A stored threshold as a float: a number beyond the float range becomes NaN, which
// PRSIsignal::SetThresholds refuses like any other value outside 0 to 100.
float thresholdOf(double value)
{
    // The test is written as a negation so that NaN is caught too: any comparison with NaN is
    // false, and the negation makes it true.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(value);
}

} // namespace

// Returns the upper and lower thresholds, in that order, for the current contract, or nullopt when
// there is none. Without a usable file or a stored value they are 70 and 30.
std::optional<std::pair<float, float>> PTechChart::storedThresholds() const
{
    const auto contract = m_ops.CurrentContract();
    if (!contract)
        return std::nullopt;
    const std::string folder = PModulePath::Folder();
    const auto file = InstrumentFilePath(folder, *contract);
    float upper = 70.0f, lower = 30.0f;
    // A file the indicators leave alone (too large, a FIFO or a device) is not read here
    // either: the thresholds are the defaults, as the RSI's own reference lines are.
    if (file && InstrumentFileUsable(*file)) {
        platform::IniFile ini(*file);
        // The section name starts with the period type, so each one has its own thresholds: type 5
        // reads "5.31.RefLines".
        const std::string section = std::to_string(m_ops.PeriodType()) + ".31.RefLines";
        upper = thresholdOf(ini.readDouble(section, "RefLine0", 70.0));
        lower = thresholdOf(ini.readDouble(section, "RefLine1", 30.0));
    }
    return std::make_pair(upper, lower);
}

// Passes on the result of SetThresholds, which ToggleRsiSignal uses to decide whether the RSI must
// be recalculated. False also covers a missing contract or signal object.
bool PTechChart::LoadSignalThresholds()
{
    const auto pair = storedThresholds();
    PRSIsignal* s = m_ops.Signal();
    if (!pair || s == nullptr)
        return false;
    return s->SetThresholds(pair->first, pair->second);
}

void PTechChart::SignalMenuClick()
{
    PClientArea* a = area();
    if (!m_ops.CurrentContract() || a == nullptr || a->GetDrawAreas().empty())
        return;
    PIdxDrawArea* price = a->GetDrawAreas()[0];
    bool hasKLine = false;
    for (PIndex* index : price->GetIndexes())
        hasKLine = hasKLine || index->GetType() == kKLine;
    // The signal is toggled on a price pane that has a K-line, so one is put at position 0 first
    // if needed.
    if (!hasKLine) {
        dropTools();
        price->ReplaceIndexType(0, kKLine, m_ops.Signal());
    }
    ToggleRsiSignal();
}

void PTechChart::ToggleRsiSignal()
{
    PRSIsignal* s = m_ops.Signal();
    if (s == nullptr)
        return;
    if (s->signalsOn) {
        m_rsiChecked = false;
        s->signalsOn = false;
        m_ops.Redraw();
    } else {
        // The thresholds are loaded before the switch goes on, so the recalculation below already
        // uses them.
        const bool changed = LoadSignalThresholds();
        m_rsiChecked = true;
        s->signalsOn = true;
        if (HasIndexType(kRsi)) {
            if (changed) {
                bool done = false;
                // The flag lets only the first RSI found be recalculated, across all panes.
                for (PIdxDrawArea* pane : area()->GetDrawAreas())
                    for (PIndex* index : pane->GetIndexes())
                        if (!done && index->GetType() == kRsi) {
                            index->Calculate();
                            done = true;
                        }
            }
            m_ops.Redraw();
        } else {
            // The RSI needs a lower pane, so a single-pane chart first gets a second one through
            // command 23.
            if (PaneCount() == 1)
                ExecuteCommand(23);
            ExecuteCommand(4097 + kRsi);
        }
    }
    // The flag is read back from the signal object, so the frame gets the state left after the
    // commands above.
    m_ops.SetFrameRsiFlag(s->signalsOn);
}

void PTechChart::referenceLinesCommand()
{
    PClientArea* a = area();
    if (TargetIndex() == nullptr || !m_ops.CurrentContract() || a == nullptr || !dialogs.referenceLines)
        return;
    const auto stored = storedThresholds();
    const auto texts = dialogs.referenceLines(stored ? stored->first : 70.0f, stored ? stored->second : 30.0f);
    if (!texts)
        return;
    // The lines need an RSI to belong to, so one is added if the chart has none.
    if (!HasIndexType(kRsi))
        ExecuteCommand(4097 + kRsi);
    PRSIsignal* s = m_ops.Signal();
    for (PIdxDrawArea* pane : a->GetDrawAreas()) {
        for (PIndex* index : pane->GetIndexes()) {
            if (index->GetType() != kRsi)
                continue;
            index->ClearReferenceLines();
            std::vector<float> pair;
            for (const std::string& text : *texts) {
                if (text.empty())
                    continue;
                index->AddReferenceLine(std::make_unique<PReferenceLine>(text));
                // The first two texts that are not empty become the upper and lower thresholds;
                // "80", "" and "20" give 80 and 20. Further texts become lines only.
                if (pair.size() < 2)
                    pair.push_back(static_cast<float>(platform::parseLeadingDouble(text)));
            }
            // With fewer than two texts the current thresholds stay.
            bool changed = false;
            if (s != nullptr && pair.size() == 2)
                changed = s->SetThresholds(pair[0], pair[1]);
            a->Relayout();
            m_ops.UpdateSelection();
            index->SaveReferenceLines();
            if (changed)
                index->Calculate();
            m_ops.Redraw();
            // Stops at the pane's first RSI, and the outer loop goes on to the next pane.
            break;
        }
    }
}

// Hands the signal, with the contract's code, to the signal memory, whose answer decides whether
// there is an order. Without a contract there is none, and the memory is not touched.
std::optional<PSignalOrder> PTechChart::OnRsiSignal(const signalList& signal)
{
    const auto contract = m_ops.CurrentContract();
    if (!contract)
        return std::nullopt;
    return m_signalMemory.Take(contract->Code, signal);
}
