#pragma once

// The compiled description of a mixer: group tree, effect chains, snapshots and exposed
// parameters in one relocatable blob whose arrays are (count, OffsetPtr) pairs. A constant is
// built by the read passes from the mixer's blob allocator and freed with FreeMixerConstant; a
// constant that fails ValidateMixerConstant is never handed to the runtime.

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Memory/TorvaneAllocator.h"
#include "Runtime/CoreServices/Utilities/GUID.h"
#include "Runtime/Serialization/OffsetPtr.h"

enum : uint32_t
{
    kMixerNoIndex = 0xFFFFFFFFu
};

// Effect types below 1 name the engine's own units; 1 to 999 are the kit's built-in DSP types,
// from 1000 up plug-in effects named in pluginEffectNameBuffer.
enum MixerEffectType : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectFirstPlugin = 1000
};

// A GUID as stored: "GUID" with the words "data[0]" .. "data[3]".
struct MixerGUID : GUID
{
    MixerGUID() = default;
    MixerGUID(const GUID& guid) : GUID(guid) {}

    bool operator==(const MixerGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }

    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

struct GroupConstant
{
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;

    static const char* GetTypeString() { return "GroupConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EffectConstant
{
    int32_t type = -1;
    uint32_t groupConstantIndex = kMixerNoIndex;
    uint32_t sendTargetEffectIndex = kMixerNoIndex;
    uint32_t wetMixLevelIndex = kMixerNoIndex;
    uint32_t prevEffectIndex = kMixerNoIndex;
    bool bypass = false;
    uint32_t parameterCount = 0;
    OffsetPtr<uint32_t> parameterIndices;

    static const char* GetTypeString() { return "EffectConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SnapshotConstant
{
    uint32_t nameHash = 0;
    uint32_t valueCount = 0;
    OffsetPtr<float> values;
    // Shared by transitionTypes and transitionIndices.
    uint32_t transitionCount = 0;
    OffsetPtr<uint32_t> transitionTypes;
    OffsetPtr<uint32_t> transitionIndices;

    static const char* GetTypeString() { return "SnapshotConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AudioMixerConstant
{
    uint32_t groupCount = 0;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<MixerGUID> groupGUIDs;
    uint32_t effectCount = 0;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<MixerGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<MixerGUID> snapshotGUIDs;
    uint32_t groupNameBufferSize = 0;
    OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedParameterCount = 0;
    OffsetPtr<uint32_t> exposedParameterNames;
    OffsetPtr<uint32_t> exposedParameterIndices;

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The value count of snapshot 0: the mixer's parameter count.
    uint32_t GetParameterCount() const { return snapshotCount > 0 ? snapshots[0].valueCount : 0; }
};

// What the passes over a constant need besides the stream: the allocator reading passes build
// the arrays from, and whether the two arrays of a pair were read with different lengths (the
// shared count then keeps the length of the one read last). Set as the pass's user data while
// the constant is transferred.
struct MixerConstantTransferContext
{
    TorvaneAllocator* allocator = nullptr;
    bool pairedLengthsDiffer = false;
};

// A constant with every count 0 and no arrays, from allocator; null when memory ran out.
AudioMixerConstant* CreateEmptyMixerConstant(TorvaneAllocator& allocator);
// Frees every array, nested ones first, then the blob. Null is ignored.
void FreeMixerConstant(AudioMixerConstant* constant, TorvaneAllocator& allocator);

// Checks what the runtime relies on: paired lengths, every index inside its table (or
// kMixerNoIndex where the field allows none), parents reaching group 0 without a cycle, one value
// count for all snapshots, and name buffers holding a string for every group and every plug-in
// effect type. Empty when valid, else what failed.
std::string ValidateMixerConstant(const AudioMixerConstant& constant, bool pairedLengthsDiffer);

// The standard CRC-32 of a name's bytes (without the NUL), as snapshot and exposed names are stored.
uint32_t MixerNameHash(const char* name);

// Lookups in index order; -1 when nothing matches.
int FindSnapshotByName(const AudioMixerConstant& constant, const char* name);
int FindExposedParameter(const AudioMixerConstant& constant, const char* name);
int FindGroupByGUID(const AudioMixerConstant& constant, const GUID& guid);
// String `index` of a NUL-separated buffer; null when the buffer holds fewer strings.
const char* GetNameBufferString(const char* buffer, uint32_t size, uint32_t index);
// Group i's name from groupNameBuffer; null past the buffer.
const char* GetGroupName(const AudioMixerConstant& constant, uint32_t groupIndex);
// The name of a plug-in effect type: string (type - 1000) of pluginEffectNameBuffer. Null for
// type 0, which names no string, and past the buffer.
const char* GetPluginEffectName(const AudioMixerConstant& constant, int32_t type);

// Transfers one blob array as a stored "vector": the write and type-tree passes see the blob's
// elements, the read passes replace the array with what they read, allocated from the context's
// allocator. `count` is the array's (possibly shared) count and ends as the length read.
template<class T, class TransferFunction>
void TransferBlobArray(TransferFunction& transfer, const char* name, uint32_t& count, OffsetPtr<T>& data)
{
    std::vector<T> elements;
    if (!transfer.IsReading() && data.Get() != nullptr)
        elements.assign(data.Get(), data.Get() + count);
    transfer.Transfer(elements, name);
    if (!transfer.IsReading())
        return;
    auto* context = static_cast<MixerConstantTransferContext*>(transfer.GetUserData());
    data.Set(nullptr);
    count = 0;
    if (elements.empty() || context == nullptr || context->allocator == nullptr)
        return;
    T* block = static_cast<T*>(context->allocator->Allocate(sizeof(T) * elements.size(), alignof(T) < 4 ? 4 : alignof(T)));
    if (block == nullptr)
        return;
    for (size_t index = 0; index < elements.size(); ++index)
        new (&block[index]) T(elements[index]);
    data.Set(block);
    count = uint32_t(elements.size());
}

// The second array of a pair, read with its own length. A difference is recorded in the context
// and the shared count keeps the first array's length, so that freeing the records (and their
// nested arrays) never walks past what was allocated; such a constant is refused anyway.
template<class T, class TransferFunction>
void TransferPairedBlobArray(TransferFunction& transfer, const char* name, uint32_t& sharedCount, OffsetPtr<T>& data)
{
    uint32_t count = sharedCount;
    TransferBlobArray(transfer, name, count, data);
    if (!transfer.IsReading() || count == sharedCount)
        return;
    if (auto* context = static_cast<MixerConstantTransferContext*>(transfer.GetUserData()))
        context->pairedLengthsDiffer = true;
}

template<class TransferFunction>
void GroupConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(parentConstantIndex, "parentConstantIndex");
    transfer.Transfer(volumeIndex, "volumeIndex");
    transfer.Transfer(pitchIndex, "pitchIndex");
    transfer.Transfer(mute, "mute");
    transfer.Transfer(solo, "solo");
    transfer.Transfer(bypassEffects, "bypassEffects");
    transfer.Align();
}

template<class TransferFunction>
void EffectConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(type, "type");
    transfer.Transfer(groupConstantIndex, "groupConstantIndex");
    transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
    transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
    transfer.Transfer(prevEffectIndex, "prevEffectIndex");
    transfer.Transfer(bypass, "bypass");
    transfer.Align();
    TransferBlobArray(transfer, "parameterIndices", parameterCount, parameterIndices);
}

template<class TransferFunction>
void SnapshotConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameHash, "nameHash");
    TransferBlobArray(transfer, "values", valueCount, values);
    TransferBlobArray(transfer, "transitionTypes", transitionCount, transitionTypes);
    TransferPairedBlobArray(transfer, "transitionIndices", transitionCount, transitionIndices);
}

template<class TransferFunction>
void AudioMixerConstant::Transfer(TransferFunction& transfer)
{
    TransferBlobArray(transfer, "groups", groupCount, groups);
    TransferPairedBlobArray(transfer, "groupGUIDs", groupCount, groupGUIDs);
    TransferBlobArray(transfer, "effects", effectCount, effects);
    TransferPairedBlobArray(transfer, "effectGUIDs", effectCount, effectGUIDs);
    transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
    TransferBlobArray(transfer, "snapshots", snapshotCount, snapshots);
    TransferPairedBlobArray(transfer, "snapshotGUIDs", snapshotCount, snapshotGUIDs);
    TransferBlobArray(transfer, "groupNameBuffer", groupNameBufferSize, groupNameBuffer);
    transfer.Align();
    TransferBlobArray(transfer, "snapshotNameBuffer", snapshotNameBufferSize, snapshotNameBuffer);
    transfer.Align();
    TransferBlobArray(transfer, "pluginEffectNameBuffer", pluginEffectNameBufferSize, pluginEffectNameBuffer);
    transfer.Align();
    TransferBlobArray(transfer, "exposedParameterNames", exposedParameterCount, exposedParameterNames);
    TransferPairedBlobArray(transfer, "exposedParameterIndices", exposedParameterCount, exposedParameterIndices);
}
