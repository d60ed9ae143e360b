/*
 * Deals out view IDs in fixed-size batches and tells which player an ID belongs to. A server
 * records the owner of each batch by its index; a client knows only the batches fed to it. Both
 * draw their own IDs from the free ranges, front first. Reset must come first, since it sets the
 * batch size and the player IDs.
 */
#include "Runtime/Networking/Legacy/ViewIDBatchAllocator.h"

#include <algorithm>

void ViewIDBatchAllocator::Reset(uint32_t batchSize, int minimumAvailable, int serverPlayerID, int ownPlayerID)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_OutstandingRequests = 0;
}

uint32_t ViewIDBatchAllocator::AllocateBatch(int playerID)
{
    m_BatchOwners.push_back(playerID);
    return uint32_t(m_BatchOwners.size() - 1);
}

void ViewIDBatchAllocator::FeedBatch(uint32_t batchIndex)
{
    m_OwnBatches.push_back(batchIndex);
    m_FreeRanges.push_back(Range{batchIndex * m_BatchSize, m_BatchSize});
}

int ViewIDBatchAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.IsScene())
        return m_ServerPlayerID;
    const uint32_t batch = m_BatchSize != 0 ? viewID.id / m_BatchSize : 0;
    // No fed batches means this side goes by the owner table; an index past its end gives -1. With
    // batches of 50, ID 120 is in batch 2.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayerID : m_ServerPlayerID;
}

void ViewIDBatchAllocator::AllocateServerBatch()
{
    const uint32_t batch = AllocateBatch(m_ServerPlayerID);
    // Left out of m_OwnBatches, since a single entry there would turn FindOwner away from the
    // owner table.
    m_FreeRanges.push_back(Range{batch * m_BatchSize, m_BatchSize});
}

NetworkViewID ViewIDBatchAllocator::AllocateViewID()
{
    while (!m_FreeRanges.empty() && m_FreeRanges.front().count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID{};
    Range& range = m_FreeRanges.front();
    // ID 0 of batch 0 would read as no view ID at all.
    if (range.first == 0)
    {
        ++range.first;
        --range.count;
        // Starts over because a batch of one ID is now empty.
        return AllocateViewID();
    }
    const NetworkViewID viewID{0, range.first, NetworkViewID::kAllocated};
    ++range.first;
    --range.count;
    return viewID;
}

uint32_t ViewIDBatchAllocator::GetAvailableCount() const
{
    uint32_t available = 0;
    for (const Range& range : m_FreeRanges)
        available += range.count;
    return available;
}
