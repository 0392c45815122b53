// The chart view's indicators and overlays: creating indicators into panes, adding and
// removing overlaid contracts, and asking for older history.
#include "TDrawView.h"

#include <PTechIndex.h>
#include <wkl/common/PAssert.h>

#include <tuple>


// Builds indicators by type number and keeps the overlaid contracts in step with the first pane.
// That pane holds the main index at position 0 and one index of the same type per entry in
// m_stockIdArray after it, so overlay n sits at position n + 1. Adding or removing an overlay
// changes both lists first, then calls UpdateStocks and AttachDataListener. The history requests
// go through each index's own data object and skip those with nothing loaded yet.
std::unique_ptr<PIndex> TDrawView::CreateIndex(int typeId)
{
    std::unique_ptr<PIndex> index;
    if (typeId == 6) {
        index = std::make_unique<PTLine>();
    } else if (typeId == 9) {
        index = std::make_unique<PKLine>(m_rsiSignal.get());
    } else {
        index = std::make_unique<PIndex>(typeId, 9, 1);
        if (typeId == 4)
            index->SetRSIsignal(m_rsiSignal.get());
    }
    if (!index)
        wkl::AssertionFailed("PDrawView", 1402, "index != NULL");
    return index;
}

void TDrawView::AddIndexToPane(PIdxDrawArea* pane, int typeId)
{
    if (pane == nullptr)
        return;
    pane->AddIndex(CreateIndex(typeId));
}

void TDrawView::RemoveIndexFromPane(PIdxDrawArea* pane, int position)
{
    if (pane != nullptr)
        pane->RemoveIndex(position);
}

bool TDrawView::HasIndexType(int typeId) const
{
    if (!ClientArea)
        return false;
    for (PIdxDrawArea* pane : ClientArea->GetDrawAreas())
        for (PIndex* index : pane->GetIndexes())
            if (index->GetType() == typeId)
                return true;
    return false;
}

void TDrawView::AddOverlay(int contract)
{
    PIdxDrawArea* pane = FirstPane();
    if (pane == nullptr)
        return;
    m_stockIdArray.push_back(contract);
    auto indexes = pane->GetIndexes();
    if (!indexes.empty()) {
        const int type = indexes.front()->GetType();
        // Indexes of another type would break the position match, so they go; walking from the
        // back keeps the remaining positions valid, and position 0 stays.
        for (size_t i = indexes.size(); i-- > 1;)
            if (indexes[i]->GetType() != type)
                pane->RemoveIndex(static_cast<int>(i));
    }
    indexes = pane->GetIndexes();
    // The contract is already pushed but its index is not yet added, so the sizes must be equal
    // here: with two overlays shown, the list now has 3 entries and the pane 3 indexes. A mismatch
    // takes the contract back out.
    if (indexes.empty() || (indexes.front()->GetType() != 9 && indexes.front()->GetType() != 6) ||
        indexes.size() != m_stockIdArray.size()) {
        m_stockIdArray.pop_back();
        wkl::AssertionFailed("PDrawView", 1331,
                             "(indexArray[0]->GetTypeID() == IDX_KLine || indexArray[0]->GetTypeID() == IDX_TWR) && "
                             "ClientArea->GetIdxDrawAreaArray()[0]->GetIndexArray().size() == m_stockIdArray.size()");
    }
    AddIndexToPane(pane, indexes.front()->GetType());
    UpdateStocks();
    AttachDataListener();
}

void TDrawView::RemoveOverlay(int overlay)
{
    PIdxDrawArea* pane = FirstPane();
    if (pane == nullptr || overlay < 0 || overlay >= static_cast<int>(m_stockIdArray.size()) ||
        pane->GetIndexes().size() != m_stockIdArray.size() + 1)
        wkl::AssertionFailed("PDrawView", 1362,
                             "idxIndex >= 0 && idxIndex < (int)m_stockIdArray.size() && "
                             "ClientArea->GetIdxDrawAreaArray()[0]->GetIndexArray().size() == m_stockIdArray.size() + 1");
    m_stockIdArray.erase(m_stockIdArray.begin() + overlay);
    // Position 0 is the main index, so removing overlay 0 takes out index 1.
    pane->RemoveIndex(overlay + 1);
    UpdateStocks();
    AttachDataListener();
}

void TDrawView::RemoveAllOverlays()
{
    if (m_stockIdArray.empty())
        return;
    m_stockIdArray.clear();
    // Everything after the main index is removed, whatever its type.
    if (PIdxDrawArea* pane = FirstPane())
        for (size_t i = pane->GetIndexes().size(); i-- > 1;)
            pane->RemoveIndex(static_cast<int>(i));
    UpdateStocks();
    AttachDataListener();
}

void TDrawView::RequestMoreHistory()
{
    PIndex* index = FirstIndex();
    PIdxData* data = index ? index->GetData() : nullptr;
    if (data && data->GetTeckData())
        data->RequestMore();
}

void TDrawView::RequestOverlayHistory()
{
    if (m_currentContract < 0 || m_periodType < 2 || m_stockIdArray.empty() || !m_firstBarTime)
        return;
    PIdxDrawArea* pane = FirstPane();
    if (pane == nullptr)
        return;
    for (PIndex* index : pane->GetIndexes()) {
        PIdxData* data = index->GetData();
        if (data == nullptr || data->GetTeckData() == nullptr || data->GetBarCount() < 1)
            continue;
        const PTDateTime oldest = data->GetBar(0).time;
        const auto key = [](const PTDateTime& t) {
            return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
        };
        // Only a series that starts later than m_firstBarTime asks for more; equal times ask for
        // nothing. Tuples compare from the year down, so 31 December 2023 sorts before 1 January
        // 2024.
        if (key(*m_firstBarTime) < key(oldest))
            data->RequestMore();
    }
}
