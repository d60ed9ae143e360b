/*
 * Maps a state and layer to a slice of one flat index list, and moves that table through
 * serialization. The ranges go through TransferPairsAsMap, which picks one branch at compile time
 * from the kind of transfer, while the indices use the transfer's own array support. Both members
 * have to be replaced or cleared together, since a range means nothing without the list it was
 * made for.
 */
#pragma once

// Which state machine behaviours belong to which state of which layer (or to which state
// machine): ranges over an index list into the controller's behaviours.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Animation/Torvane/BlobTransfer.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

struct StateKey
{
    // A state's or a state machine's full-path ID.
    uint32_t m_StateID = 0;
    // 0 for state machine keys.
    int32_t m_LayerIndex = 0;

    bool operator<(const StateKey& other) const
    {
        // The state ID decides first and the layer only breaks ties, so (5, layer 1) sorts before
        // (7, layer 0), and (5, layer 0) before (5, layer 1).
        return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
    }
    bool operator==(const StateKey& other) const { return m_StateID == other.m_StateID && m_LayerIndex == other.m_LayerIndex; }

    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    // Start 3 with count 2 covers entries 3 and 4 of the index list; a count of 0 covers none.
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;

    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

struct StateMachineBehaviourVectorDescription
{
    // Stored as a map; kept as stored, in ascending key order.
    std::vector<std::pair<StateKey, StateRange>> m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemDynamicArray};

    void Clear()
    {
        m_StateMachineBehaviourRanges.clear();
        m_StateMachineBehaviourIndices.clear();
    }

    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A vector of pairs stored as a "map": read pairs stay in their stored order.
template<class Pair, class TransferFunction>
void TransferPairsAsMap(TransferFunction& transfer, const char* name, std::vector<Pair>& pairs)
{
    namespace blob = torvane::blob;
    // StateKey and StateRange hold only integers, so a remap has no reference to visit in them and
    // leaves the pairs as they are.
    if constexpr (blob::kIsRemap<TransferFunction>)
        return;
    else if constexpr (blob::kIsTypeTree<TransferFunction>)
        blob::DescribeArray<Pair>(transfer, name, "map", &pairs);
    else if constexpr (blob::kIsWriter<TransferFunction>)
    {
        transfer.TransferBasicData(int32_t(pairs.size()));
        for (Pair& pair : pairs)
            transfer.TransferValue(pair);
    }
    else if constexpr (blob::kIsStreamReader<TransferFunction>)
    {
        int32_t stored = 0;
        // A failed count returns before the assign, so the pairs keep what they held before the
        // read.
        if (!transfer.ReadCount(stored, MinimumStreamSize<Pair>()))
            return;
        // All pairs are created up front and then filled in place, so old entries never mix with
        // the stored ones.
        pairs.assign(size_t(stored), Pair());
        for (Pair& pair : pairs)
            transfer.TransferValue(pair);
    }
    else if constexpr (blob::kIsChecked<TransferFunction>)
    {
        typename TransferFunction::ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(name, "map", &converter, true);
        // When the name is missing, the current pairs stay and EndTransfer is not called; it
        // closes only a transfer that was found.
        if (found == TransferFunction::kNotFound)
            return;
        int32_t stored = int32_t(pairs.size());
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", stored))
        {
            pairs.assign(size_t(stored), Pair());
            transfer.template TransferArrayElements<Pair>(stored, [&](size_t i) -> Pair& { return pairs[i]; });
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else
    {
        // The remaining kinds of transfer see only the number of pairs, never the pairs
        // themselves.
        uint32_t stored = uint32_t(pairs.size());
        transfer.Transfer(stored, name);
    }
}

template<class TransferFunction>
void StateMachineBehaviourVectorDescription::Transfer(TransferFunction& transfer)
{
    // The ranges come before the indices for writing and reading alike; a stream without names
    // depends on this order.
    TransferPairsAsMap(transfer, "m_StateMachineBehaviourRanges", m_StateMachineBehaviourRanges);
    transfer.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
}
