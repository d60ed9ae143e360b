// Feeds arbitrary bytes to an AudioMixer's three read passes (native, byte-swapped, and checked
// against the class's own type tree), then uses whatever constant survived its checks: every
// lookup, every name and every index the runtime follows, and a write of it. Rejected inputs
// print nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/Mixer/AudioMixer.h"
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
int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

TypeTree* g_Tree = nullptr;

void StartRuntimeOnce()
{
    static const bool started = [] {
        SetConsoleHook(&SilenceConsole);
        RuntimeInitCallbacks::ExecuteInitializations();
        AudioMixer::InstallClassCallbacks();
        AudioMixerGroup::InstallClassCallbacks();
        AudioMixerSnapshot::InstallClassCallbacks();
        Object::InitializeAllClasses();
        Object* mixer = Object::Produce(kAudioMixerClassID, 0, kMemBaseObject, kCreateObjectDefault);
        g_Tree = new TypeTree();
        TypeTreeBuilder builder(0, *g_Tree, mixer, sizeof(AudioMixer));
        builder.BeginTransfer("Base", "AudioMixer", mixer, 0);
        mixer->TransferTypeTree(builder);
        builder.EndTransfer();
        DestroySingleObject(mixer);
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
        sum += constant.groups[group].volumeIndex + constant.groupGUIDs[group].data[0];
        for (int32_t walk = int32_t(group); walk >= 0; walk = constant.groups[walk].parentConstantIndex)
            ++sum;
        if (const char* name = GetGroupName(constant, group))
            sum += uint32_t(name[0]);
        sum += uint32_t(FindGroupByGUID(constant, constant.groupGUIDs[group]));
    }
    for (uint32_t effect = 0; effect < constant.effectCount; ++effect)
    {
        const EffectConstant& record = constant.effects[effect];
        for (uint32_t parameter = 0; parameter < record.parameterCount; ++parameter)
            sum += record.parameterIndices[parameter];
        if (const char* name = GetPluginEffectName(constant, record.type))
            sum += uint32_t(name[0]);
    }
    for (uint32_t snapshot = 0; snapshot < constant.snapshotCount; ++snapshot)
        for (uint32_t entry = 0; entry < constant.snapshots[snapshot].transitionCount; ++entry)
            sum += constant.snapshots[snapshot].transitionIndices[entry] + constant.snapshots[snapshot].transitionTypes[entry];
    sum += uint32_t(FindSnapshotByName(constant, "Snapshot")) + uint32_t(FindExposedParameter(constant, "Volume"));
    return sum;
}

void UseConstant(AudioMixer& mixer)
{
    const AudioMixerConstant* constant = mixer.GetConstant();
    if (constant == nullptr)
        return;
    volatile uint32_t sink = Walk(*constant);
    (void)sink;
    BlockMemoryCacheWriter memory(kMemSerialization);
    NativeStreamWriter writer(0);
    writer.GetCacheWriter().InitWrite(memory);
    mixer.TransferWrite(writer);
    writer.GetCacheWriter().CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartRuntimeOnce();
    std::vector<uint8_t> block(data, data + size);
    block.resize(size + 16, 0);
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks cacher(blocks, size, block.size());
    for (int pass = 0; pass < 3; ++pass)
    {
        AudioMixer* mixer = static_cast<AudioMixer*>(Object::Produce(kAudioMixerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (pass == 0)
        {
            NativeStreamReader reader(0, kMemBaseObject);
            reader.GetCacheReader().InitRead(cacher, 0, size);
            mixer->TransferRead(reader);
        }
        else if (pass == 1)
        {
            SwappedStreamReader reader(TransferFlags::SwapEndian, kMemBaseObject);
            reader.GetCacheReader().InitRead(cacher, 0, size);
            mixer->TransferReadSwapped(reader);
        }
        else
        {
            CheckedReader reader(g_Tree->Root(), 0, size, 0, kMemBaseObject);
            reader.GetCacheReader().InitRead(cacher, 0, size);
            reader.BeginTransfer("Base", "AudioMixer", nullptr, true);
            mixer->TransferChecked(reader);
            reader.EndTransfer();
        }
        UseConstant(*mixer);
        DestroySingleObject(mixer);
    }
    return 0;
}
