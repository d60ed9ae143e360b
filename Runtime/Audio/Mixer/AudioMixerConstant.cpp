/*
 * Creates, frees, checks and searches the relocatable mixer constant that the transfer passes
 * fill. ValidateMixerConstant looks at the paired lengths first, because its later checks index
 * both arrays of a pair with one shared count. Snapshots and exposed parameters are found by the
 * CRC-32 of their names, groups by GUID, and group and plug-in names by counting NUL-terminated
 * strings in a char buffer. The lookups take counts and arrays as they stand, so they belong after
 * validation.
 */
#include "Runtime/Audio/Mixer/AudioMixerConstant.h"

#include <cstring>
#include <zlib.h>

#include "Runtime/CoreServices/Utilities/StringConversions.h"

AudioMixerConstant* CreateEmptyMixerConstant(TorvaneAllocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(AudioMixerConstant), alignof(AudioMixerConstant));
    if (memory == nullptr)
        return nullptr;
    // The allocation is raw memory; constructing in place runs the member initialisers that set
    // the counts to 0, which the loops in FreeMixerConstant depend on.
    return new (memory) AudioMixerConstant();
}

// The allocator must be the one the constant and its arrays were built from. Memory is returned
// without running destructors, so an array added to any of these structs needs its own Deallocate
// here.
void FreeMixerConstant(AudioMixerConstant* constant, TorvaneAllocator& allocator)
{
    if (constant == nullptr)
        return;
    // The pointers to the nested arrays live inside the effect and snapshot blocks, so they have
    // to be read and freed before those blocks are.
    if (EffectConstant* effects = constant->effects.Get())
        for (uint32_t index = 0; index < constant->effectCount; ++index)
            allocator.Deallocate(effects[index].parameterIndices.Get());
    if (SnapshotConstant* snapshots = constant->snapshots.Get())
        for (uint32_t index = 0; index < constant->snapshotCount; ++index)
        {
            allocator.Deallocate(snapshots[index].values.Get());
            allocator.Deallocate(snapshots[index].transitionTypes.Get());
            allocator.Deallocate(snapshots[index].transitionIndices.Get());
        }
    allocator.Deallocate(constant->groups.Get());
    allocator.Deallocate(constant->groupGUIDs.Get());
    allocator.Deallocate(constant->effects.Get());
    allocator.Deallocate(constant->effectGUIDs.Get());
    allocator.Deallocate(constant->snapshots.Get());
    allocator.Deallocate(constant->snapshotGUIDs.Get());
    allocator.Deallocate(constant->groupNameBuffer.Get());
    allocator.Deallocate(constant->snapshotNameBuffer.Get());
    allocator.Deallocate(constant->pluginEffectNameBuffer.Get());
    allocator.Deallocate(constant->exposedParameterNames.Get());
    allocator.Deallocate(constant->exposedParameterIndices.Get());
    allocator.Deallocate(constant);
}

namespace
{
// For a field that must name an entry. kMixerNoIndex fails for any count, so an effect left at its
// default groupConstantIndex is refused.
bool InRange(uint32_t index, uint32_t count)
{
    return index < count;
}

bool InRangeOrNone(uint32_t index, uint32_t count)
{
    return index == kMixerNoIndex || index < count;
}

// Whether walking up from every group reaches group 0, the only root, within groupCount steps.
std::string CheckGroupTree(const AudioMixerConstant& constant)
{
    const GroupConstant* groups = constant.groups.Get();
    // Groups other than 0 are refused by the walk below if their parent is -1, which leaves group
    // 0 as the single root.
    if (groups[0].parentConstantIndex != -1)
        return "group 0 has a parent";
    for (uint32_t index = 1; index < constant.groupCount; ++index)
    {
        uint32_t walk = index;
        uint32_t steps = 0;
        while (walk != 0)
        {
            int32_t parent = groups[walk].parentConstantIndex;
            // The sign is tested before the cast, since -1 as an unsigned value would be a huge
            // index. The check comes before the step, so groups[walk] stays inside the array.
            if (parent < 0 || uint32_t(parent) >= constant.groupCount)
                return Format("group %u has parent %d", walk, parent);
            walk = uint32_t(parent);
            // A path without a cycle takes at most groupCount - 1 steps. With 3 groups, 2 -> 1 ->
            // 0 ends after 2 steps, while 1 -> 2 -> 1 never meets 0 and is stopped at step 4. The
            // message names the group the walk started from.
            if (++steps > constant.groupCount)
                return Format("group %u is in a parent cycle", index);
        }
    }
    return std::string();
}
} // namespace

// Stops at the first failure and returns its text. The order matters: CheckGroupTree reads
// groups[0], so it runs only when there is a group, and the effect checks use the parameter count
// that the snapshots have already confirmed.
std::string ValidateMixerConstant(const AudioMixerConstant& constant, bool pairedLengthsDiffer)
{
    if (pairedLengthsDiffer)
        return "paired arrays differ in length";
    // Taken from snapshot 0 and then required of each snapshot. Without snapshots it is 0, so a
    // constant that has groups fails below: even volumeIndex 0 is not less than 0.
    const uint32_t parameterCount = constant.GetParameterCount();
    const SnapshotConstant* snapshots = constant.snapshots.Get();
    for (uint32_t index = 0; index < constant.snapshotCount; ++index)
    {
        const SnapshotConstant& snapshot = snapshots[index];
        if (snapshot.valueCount != parameterCount)
            return Format("snapshot %u has %u values, not %u", index, snapshot.valueCount, parameterCount);
        for (uint32_t entry = 0; entry < snapshot.transitionCount; ++entry)
            if (!InRange(snapshot.transitionIndices[entry], parameterCount))
                return Format("snapshot %u transition %u names parameter %u", index, entry, snapshot.transitionIndices[entry]);
    }

    const GroupConstant* groups = constant.groups.Get();
    for (uint32_t index = 0; index < constant.groupCount; ++index)
    {
        if (!InRange(groups[index].volumeIndex, parameterCount) || !InRange(groups[index].pitchIndex, parameterCount))
            return Format("group %u names a parameter outside %u", index, parameterCount);
        // Only a missing string fails here. An empty name is still a string in the buffer and
        // passes.
        if (GetGroupName(constant, index) == nullptr)
            return Format("group %u has no name", index);
    }
    if (constant.groupCount > 0)
    {
        std::string tree = CheckGroupTree(constant);
        if (!tree.empty())
            return tree;
    }

    const EffectConstant* effects = constant.effects.Get();
    for (uint32_t index = 0; index < constant.effectCount; ++index)
    {
        const EffectConstant& effect = effects[index];
        if (!InRange(effect.groupConstantIndex, constant.groupCount))
            return Format("effect %u is in group %u", index, effect.groupConstantIndex);
        // Both links are optional, so kMixerNoIndex passes, but any other value must be a position
        // in the effects array.
        if (!InRangeOrNone(effect.sendTargetEffectIndex, constant.effectCount) ||
            !InRangeOrNone(effect.prevEffectIndex, constant.effectCount))
            return Format("effect %u names an effect outside %u", index, constant.effectCount);
        if (!InRangeOrNone(effect.wetMixLevelIndex, parameterCount))
            return Format("effect %u names wet level parameter %u", index, effect.wetMixLevelIndex);
        for (uint32_t parameter = 0; parameter < effect.parameterCount; ++parameter)
            if (!InRange(effect.parameterIndices[parameter], parameterCount))
                return Format("effect %u parameter %u names parameter %u", index, parameter, effect.parameterIndices[parameter]);
        // Types below 1000 have no entry in the name buffer, so they are not looked up.
        if (effect.type >= kMixerEffectFirstPlugin && GetPluginEffectName(constant, effect.type) == nullptr)
            return Format("effect %u of type %d has no name", index, effect.type);
    }

    for (uint32_t index = 0; index < constant.exposedParameterCount; ++index)
        if (!InRange(constant.exposedParameterIndices[index], parameterCount))
            return Format("exposed parameter %u names parameter %u", index, constant.exposedParameterIndices[index]);
    return std::string();
}

// The name must be a NUL-terminated string, not null. As a check value, "123456789" hashes to
// 0xCBF43926.
uint32_t MixerNameHash(const char* name)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name))));
}

// Compares hashes only, so two names with the same CRC-32 cannot be told apart and the lower index
// wins.
int FindSnapshotByName(const AudioMixerConstant& constant, const char* name)
{
    uint32_t hash = MixerNameHash(name);
    for (uint32_t index = 0; index < constant.snapshotCount; ++index)
        if (constant.snapshots[index].nameHash == hash)
            return int(index);
    return -1;
}

// The result is a position in the exposed tables, not a parameter index; exposedParameterIndices
// at that position gives the parameter.
int FindExposedParameter(const AudioMixerConstant& constant, const char* name)
{
    uint32_t hash = MixerNameHash(name);
    for (uint32_t index = 0; index < constant.exposedParameterCount; ++index)
        if (constant.exposedParameterNames[index] == hash)
            return int(index);
    return -1;
}

int FindGroupByGUID(const AudioMixerConstant& constant, const GUID& guid)
{
    // Converted once so that the loop compares with MixerGUID's own operator==, which tests all
    // four words.
    MixerGUID wanted(guid);
    for (uint32_t index = 0; index < constant.groupCount; ++index)
        if (constant.groupGUIDs[index] == wanted)
            return int(index);
    return -1;
}

// Skips one terminated string per round. In the 5 bytes "A\0BC\0", index 1 finds the first NUL at
// 1, moves start to 2, finds the next NUL at 4 and returns buffer + 2; index 2 moves start to 5,
// the size, and gives null. The result points into the buffer and lives no longer than it does.
const char* GetNameBufferString(const char* buffer, uint32_t size, uint32_t index)
{
    if (buffer == nullptr)
        return nullptr;
    uint32_t start = 0;
    for (uint32_t string = 0;; ++string)
    {
        const void* end = std::memchr(buffer + start, '\0', size - start);
        // A string without its NUL inside the buffer is no string.
        if (end == nullptr)
            return nullptr;
        if (string == index)
            return buffer + start;
        start = uint32_t(static_cast<const char*>(end) - buffer) + 1;
        // Stops before size - start could wrap around and let memchr search past the buffer.
        if (start >= size)
            return nullptr;
    }
}

const char* GetGroupName(const AudioMixerConstant& constant, uint32_t groupIndex)
{
    return GetNameBufferString(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, groupIndex);
}

const char* GetPluginEffectName(const AudioMixerConstant& constant, int32_t type)
{
    if (type < kMixerEffectFirstPlugin)
        return nullptr;
    // Type 1000 is string 0 and type 1002 is string 2. The test above keeps the subtraction from
    // going negative.
    return GetNameBufferString(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                               uint32_t(type - kMixerEffectFirstPlugin));
}
