// An instrument file of any content, as an indicator reads its drawing tools and
// reference lines: what is read keeps to the tools' and lines' limits, and saved and
// read again it is the same tools and lines.
#include "FuzzSupport.h"

#include "PIdxShapeStyles.h"
#include "PIndex.h"
#include "PInstrumentFile.h"
#include "PModulePath.h"
#include "PTStockInfo.h"

#include <wkl/common/PSingletonHolder.h>

#include <string>
#include <vector>

namespace {

// One fixed instrument gives both the path of the file and the stock of each index, so the input
// lands where the index looks for it. A first index loads the file and its tools and lines are
// checked against their limits. They are then copied into plain values, the index is saved, and a
// second index loaded from the result must give equal copies.
PTStockInfo stock()
{
    PTStockInfo s;
    s.Code = s.Market = s.Symbol = s.Name = "EURUSD";
    s.Source = "Tarvell";
    return s;
}

// The RSI in daily periods: its sections are "9.31.AidShapes" and "9.31.RefLines".
std::unique_ptr<PIndex> loadedIndex()
{
    auto index = std::make_unique<PIndex>(31, 9, 1);
    index->SetStocks({stock()});
    return index;
}

// Holds copies, not pointers, so tools of two separate indexes can be compared by content. The
// defaulted comparison covers all four members, with the anchors compared as text.
struct SavedTool {
    int type;
    platform::gdi::COLORREF colour;
    int lineWidth;
    std::string points;
    bool operator==(const SavedTool&) const = default;
};

// Tools that are not stored complete are left out, so their loss in a save is no failure. The
// order of the others counts, since the lists are compared element by element.
std::vector<SavedTool> storedTools(const PIndex& index)
{
    std::vector<SavedTool> tools;
    for (const PAidShape* tool : index.GetAidShapes())
        if (tool->IsStoredComplete())
            tools.push_back({tool->GetTypeId(), tool->GetColor(), tool->GetLineWidth(), tool->GetPointsDataText()});
    return tools;
}

// The values are taken as text, which lets the final check name the default lines as "70" and
// "30".
std::vector<std::string> lineTexts(const PIndex& index)
{
    std::vector<std::string> texts;
    for (const PReferenceLine* line : index.GetReferenceLines())
        texts.push_back(line->GetValueText());
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto folder = vuka_fuzz::scratchFolder() / "chart";
    // This has to come before the first index is made, and with the same folder that
    // InstrumentFilePath gets, so that both mean the same file.
    wkl::PSingletonHolder<PModulePath>::Instance()->SetFolder(folder.string());
    const auto file = InstrumentFilePath(folder, stock());
    vuka_fuzz::check(file.has_value(), "the instrument has a file");
    // Opening a file for writing creates no folders, and writeFile reports no error, so without
    // this the input could be missing unnoticed.
    std::filesystem::create_directories(file->parent_path());
    vuka_fuzz::writeFile(*file, std::string_view(reinterpret_cast<const char*>(data), size));

    const auto index = loadedIndex();
    const std::vector<PAidShape*> tools = index->GetAidShapes();
    vuka_fuzz::check(tools.size() <= std::size_t(PIndex::kMaxTools), "a bounded number of tools");
    vuka_fuzz::check(index->GetReferenceLines().size() <= std::size_t(PIndex::kMaxReferenceLines),
                     "a bounded number of reference lines");
    for (const PAidShape* tool : tools) {
        vuka_fuzz::check(tool->GetLineWidth() >= 1 && tool->GetLineWidth() <= 5, "a tool's line width is 1 to 5");
        vuka_fuzz::check(tool->GetColor() <= 0xFFFFFFu, "a tool's colour is 24-bit RGB");
        // Fewer anchors than the tool takes are allowed: a tool of two anchors passes with one
        // date and one value, but not with one date and two values.
        vuka_fuzz::check(tool->dates.size() == tool->values.size() &&
                             tool->dates.size() <= std::size_t(tool->GetAnchorCount()),
                         "a tool has at most its anchors, each with a date and a value");
    }
    for (const PReferenceLine* line : index->GetReferenceLines())
        vuka_fuzz::check(line->GetValue().has_value(), "a reference line has its value");

    // Both copies are made before SaveAll, so a change that saving made to the live objects could
    // not hide a difference.
    const std::vector<SavedTool> saved = storedTools(*index);
    const std::vector<std::string> lines = lineTexts(*index);
    index->SaveAll();
    const auto again = loadedIndex();
    vuka_fuzz::check(storedTools(*again) == saved, "the tools saved read back");
    // An RSI saved without reference lines reads back with its default ones.
    const std::vector<std::string> linesAgain = lineTexts(*again);
    // The exception holds only if there were no lines before the save, and then for exactly these
    // two texts in this order. If one line was saved, that same line must come back.
    vuka_fuzz::check(linesAgain == lines || (lines.empty() && linesAgain == std::vector<std::string>{"70", "30"}),
                     "the reference lines saved read back");
    return 0;
}
