/*
 * Manages a mixer asset's life and its constant: loading, checking, saving and freeing. A read
 * drops the runtime and the old constant, fills a new one and keeps it only if validation finds no
 * problem; a write saves the constant at hand or tries to generate one. The runtime borrows from
 * the constant, so it is released before the constant is freed. Releasing a mixer also spreads,
 * through the audio manager, to the mixers that output into it.
 */
#include "Runtime/Audio/Mixer/AudioMixer.h"

#include <type_traits>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/StringConversions.h"
#include "Runtime/Serialization/CheckedReader.h"
#include "Runtime/Serialization/NativeStreamReader.h"
#include "Runtime/Serialization/NativeStreamWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappedStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/TransferSlots.h"

AudioMixer::AudioMixer(MemLabelId label) : NamedObject(label),
                                           m_Allocator(label)
{
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::CleanupBeforeDestroy()
{
    // This comes first, while the object is still intact, because the cascade compares instance
    // IDs. Base cleanup comes last.
    ReleaseRuntimeAndConstant();
    if (m_ManagerNode.IsInList())
    {
        if (AudioManager* manager = GetAudioManagerPointer())
            manager->RemoveMixer(*this);
        else
            m_ManagerNode.RemoveFromList();
    }
    NamedObject::CleanupBeforeDestroy();
}

void AudioMixer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->AddMixer(*this);
}

void AudioMixer::CheckConsistency()
{
    NamedObject::CheckConsistency();
    // An empty snapshot list leaves the reference unresolved, and GetSnapshotIndex then answers 0.
    if (ResolveMixerSnapshot(m_StartSnapshot) == nullptr && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots[0];
}

void AudioMixer::PrepareConstantForRead()
{
    // The runtime borrows the constant being replaced.
    ReleaseRuntime();
    FreeMixerConstant(m_Constant, m_Allocator);
    m_Constant = CreateEmptyMixerConstant(m_Allocator);
}

void AudioMixer::AcceptReadConstant(bool pairedLengthsDiffer)
{
    // There is nothing to check when no constant could be created.
    if (m_Constant == nullptr)
        return;
    std::string problem = ValidateMixerConstant(*m_Constant, pairedLengthsDiffer);
    if (problem.empty())
        return;
    ErrorStringObjectMsg(GetInstanceID(), "AudioMixer %s: its runtime data is invalid (%s) and was dropped.", GetName(),
                         problem.c_str());
    FreeMixerConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
}

// The branch is chosen at compile time for each transfer type, so one function serves remapping,
// reading, writing and the passes that only describe the layout.
template<class TransferFunction>
void AudioMixer::TransferConstant(TransferFunction& transfer)
{
    // The constant holds no object references.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return;
    else if constexpr (TransferFunction::IsReading())
    {
        PrepareConstantForRead();
        if (m_Constant == nullptr)
            return;
        MixerConstantTransferContext context;
        context.allocator = &m_Allocator;
        // The reader's own user data is put back afterwards, so the context, a local variable, is
        // not left attached once this function returns.
        void* previous = transfer.GetUserData();
        transfer.SetUserData(&context);
        transfer.Transfer(*m_Constant, "m_MixerConstant");
        transfer.SetUserData(previous);
        transfer.Align();
        AcceptReadConstant(context.pairedLengthsDiffer);
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        // An existing constant is written as it is. In a player GenerateConstant gives null, so a
        // mixer without one logs an error and keeps the empty constant created below.
        if (m_Constant == nullptr)
            m_Constant = GenerateConstant();
        if (m_Constant == nullptr)
        {
            ErrorStringObjectMsg(GetInstanceID(), "Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName());
            m_Constant = CreateEmptyMixerConstant(m_Allocator);
        }
        // The local stands in if even the empty constant could not be allocated, so the field is
        // always present in the output.
        AudioMixerConstant empty;
        transfer.Transfer(m_Constant != nullptr ? *m_Constant : empty, "m_MixerConstant");
        transfer.Align();
    }
    else
    {
        // These passes neither read nor write, so they generate nothing and leave m_Constant
        // alone.
        AudioMixerConstant empty;
        transfer.Transfer(m_Constant != nullptr ? *m_Constant : empty, "m_MixerConstant");
        transfer.Align();
    }
}

// The order of these calls is the order of the fields in the stream, so reordering them would
// break existing data. The Align after the bool pads the stream before the constant.
template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    TransferConstant(transfer);
}

ZOLVA_DEFINE_TRANSFER_SLOTS(AudioMixer)

int AudioMixer::GetStartSnapshotIndex()
{
    return GetSnapshotIndex(ResolveMixerSnapshot(m_StartSnapshot));
}

int AudioMixer::GetSnapshotIndex(AudioMixerSnapshot* snapshot)
{
    // Builds the constant on demand where the class can generate one. Since 0 is also the first
    // snapshot's index, callers cannot tell a fallback from a real match.
    if (m_Constant == nullptr)
        m_Constant = GenerateConstant();
    if (m_Constant == nullptr || snapshot == nullptr)
        return 0;
    int index = FindSnapshotByName(*m_Constant, snapshot->GetName());
    if (index >= 0)
        return index;
    ErrorStringMsg("Snapshot name does not exist: %s", snapshot->GetName());
    return 0;
}

void AudioMixer::ReleaseRuntimeAndConstant()
{
    // If A outputs into B and B into A, releasing A makes the manager release B, whose own cascade
    // reaches A again; the flag makes that second call return at once.
    if (m_Releasing)
        return;
    m_Releasing = true;
    ReleaseRuntime();
    FreeMixerConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->ReleaseMixersOutputtingTo(*this);
    m_Releasing = false;
}

void AudioMixer::RegisterClass()
{
    // The parent class must have its record before this class is registered under its ID.
    if (Object::GetClassRecord(kNamedObjectClassID) == nullptr)
        NamedObject::RegisterClass();
    Object::RegisterClass(kAudioMixerClassID, kNamedObjectClassID, "AudioMixer", sizeof(AudioMixer),
                          &Object::ProduceHelper<AudioMixer>, false);
}

void AudioMixer::InstallClassCallbacks()
{
    Object::RegisterClassCallbacks(kAudioMixerClassID, &AudioMixer::RegisterClass, nullptr, nullptr, nullptr);
}
