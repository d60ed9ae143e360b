#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Networking/Legacy/NetworkViewID.h"

// The bookkeeping of allocated view IDs: batch k covers IDs k × batch size to (k + 1) × batch
// size − 1. The server records who owns each batch it handed out; a client records the batches
// it received and the ranges of IDs it may hand out. Owned by the network manager.
class ViewIDBatchAllocator
{
public:
    struct Range
    {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    void Reset(uint32_t batchSize, int minimumAvailable, int serverPlayerID, int ownPlayerID);
    // Records the player as the owner of a new batch and answers its index.
    uint32_t AllocateBatch(int playerID);
    void FeedBatch(uint32_t batchIndex);
    // The server's own batch: recorded as its own in the owner list, its IDs free to hand out.
    void AllocateServerBatch();
    // The next free ID, or an all-zero ID when none is left.
    NetworkViewID AllocateViewID();
    // How many IDs are left to hand out.
    uint32_t GetAvailableCount() const;
    // The player that owns the view ID: the server for a scene ID; -1 on the server for a batch
    // never handed out.
    int FindOwner(const NetworkViewID& viewID) const;

    uint32_t GetBatchSize() const { return m_BatchSize; }
    int GetMinimumAvailable() const { return m_MinimumAvailable; }
    int GetOwnPlayerID() const { return m_OwnPlayerID; }
    int GetServerPlayerID() const { return m_ServerPlayerID; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }
    const std::vector<Range>& GetFreeRanges() const { return m_FreeRanges; }
    int GetOutstandingRequests() const { return m_OutstandingRequests; }
    void AddOutstandingRequest() { ++m_OutstandingRequests; }
    void AnswerOutstandingRequest() { --m_OutstandingRequests; }

private:
    std::vector<int> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<Range> m_FreeRanges;
    uint32_t m_BatchSize = 50;
    int m_MinimumAvailable = 100;
    int m_OutstandingRequests = 0;
    int m_OwnPlayerID = -1;
    int m_ServerPlayerID = 0;
};
