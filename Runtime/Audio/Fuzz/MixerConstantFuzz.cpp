// Feeds arbitrary bytes to the mixer constant's three read passes (native, byte-swapped, and
// checked against the constant's own type tree), each followed by the checks that decide whether
// a mixer keeps it. A constant that passes is walked along every index the runtime follows and
// written back; every constant is freed. Rejected inputs print nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/Mixer/AudioMixerConstant.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Swallows console output so that errors logged for malformed input do not flood the run.
int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

TypeTree* g_Tree = nullptr;

// The static's initializer runs on the first input only. The hook goes in before the runtime
// initializations so that their output is silenced too. The tree is built by transferring an empty
// constant and is kept for the life of the process, since every checked pass reads against it.
void StartRuntimeOnce()
{
    static const bool started = [] {
        SetConsoleHook(&SilenceConsole);
        RuntimeInitCallbacks::ExecuteInitializations();
        AudioMixerConstant empty;
        g_Tree = new TypeTree();
        TypeTreeBuilder builder(0, *g_Tree);
        builder.BeginTransfer("Base", "AudioMixerConstant", &empty, 0);
        empty.Transfer(builder);
        builder.EndTransfer();
        return true;
    }();
    (void)started;
}

// Touches everything the runtime reads of a constant that passed its checks.
uint32_t Walk(const AudioMixerConstant& constant)
{
    uint32_t sum = constant.GetParameterCount();
    for (uint32_t group = 0; group < constant.groupCount; ++group)
    {
        sum += constant.groups[group].volumeIndex + constant.groups[group].pitchIndex;
        // The loop ends only at a negative parent index, so a cycle of parents would hang here and
        // show up as a timeout.
        for (int32_t walk = int32_t(group); walk >= 0; walk = constant.groups[walk].parentConstantIndex)
            ++sum;
        sum += uint32_t(GetGroupName(constant, group)[0]);
        sum += uint32_t(FindGroupByGUID(constant, constant.groupGUIDs[group]));
    }
    for (uint32_t effect = 0; effect < constant.effectCount; ++effect)
    {
        const EffectConstant& record = constant.effects[effect];
        sum += constant.groups[record.groupConstantIndex].volumeIndex;
        for (uint32_t parameter = 0; parameter < record.parameterCount; ++parameter)
            sum += record.parameterIndices[parameter];
        // Types without a plugin name give null and are skipped.
        if (const char* name = GetPluginEffectName(constant, record.type))
            sum += uint32_t(name[0]);
    }
    for (uint32_t snapshot = 0; snapshot < constant.snapshotCount; ++snapshot)
        for (uint32_t entry = 0; entry < constant.snapshots[snapshot].transitionCount; ++entry)
            sum += constant.snapshots[snapshot].transitionIndices[entry] + constant.snapshots[snapshot].transitionTypes[entry];
    // A negative result from a failed lookup simply wraps in the unsigned sum; only the reads
    // matter, not the total.
    sum += uint32_t(FindSnapshotByName(constant, "Snapshot")) + uint32_t(FindExposedParameter(constant, "Volume"));
    return sum;
}

// Writes to memory that is then discarded; the point is to run the write pass over data that came
// from outside.
void WriteBack(AudioMixerConstant& constant)
{
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    constant.Transfer(writer);
    writer.GetCacheWriter().CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartRuntimeOnce();
    std::vector<uint8_t> block(data, data + size);
    // The block gets 16 zero bytes past the input while the readers are still limited to size: 100
    // bytes of input make a block of 116. An empty input thereby has a real block as well.
    block.resize(size + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, size, block.size());
    TorvaneAllocator allocator(kMemAudio);
    for (int pass = 0; pass < 3; ++pass)
    {
        // Each pass starts from a fresh constant, so nothing read by one pass reaches the next.
        AudioMixerConstant* constant = CreateEmptyMixerConstant(allocator);
        MixerConstantTransferContext context;
        // The context carries the allocator into the nested transfers and brings back
        // pairedLengthsDiffer for validation. It has to be attached to the reader before Transfer
        // runs.
        context.allocator = &allocator;
        if (pass == 0)
        {
            NativeStreamReader reader(0, kMemAudio);
            reader.GetCacheReader().InitRead(cacher, 0, size);
            reader.SetUserData(&context);
            constant->Transfer(reader);
        }
        else if (pass == 1)
        {
            // The same bytes are read again with their byte order reversed, which turns small
            // counts into huge ones and the reverse: 1 as a 32-bit value becomes 16777216.
            SwappedStreamReader reader(TransferFlags::SwapEndian, kMemAudio);
            reader.GetCacheReader().InitRead(cacher, 0, size);
            reader.SetUserData(&context);
            constant->Transfer(reader);
        }
        else
        {
            CheckedReader reader(g_Tree->Root(), 0, size, 0, kMemAudio);
            reader.GetCacheReader().InitRead(cacher, 0, size);
            reader.SetUserData(&context);
            // The names match those given to the builder in StartRuntimeOnce, since this reader
            // works against that tree.
            reader.BeginTransfer("Base", "AudioMixerConstant", nullptr, true);
            constant->Transfer(reader);
            reader.EndTransfer();
        }
        if (ValidateMixerConstant(*constant, context.pairedLengthsDiffer).empty())
        {
            // The volatile store keeps the optimizer from removing the walk as unused work.
            volatile uint32_t sink = Walk(*constant);
            (void)sink;
            WriteBack(*constant);
        }
        // Runs for accepted and rejected constants alike, with the allocator that created them.
        FreeMixerConstant(constant, allocator);
    }
    return 0;
}
