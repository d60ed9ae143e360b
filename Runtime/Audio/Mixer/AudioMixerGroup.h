#pragma once

#include "Runtime/Audio/Mixer/AudioMixerConstant.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

class AudioMixer;

enum
{
    kAudioMixerSnapshotClassID = 272,
    kAudioMixerGroupClassID = 273
};

// A mixer group as an asset that sources and other mixers refer to. Its m_GroupID matches the
// group's entry in the owning mixer's groupGUIDs; m_Children is authoring data the runtime does
// not read (the tree comes from the constant).
class AudioMixerGroup : public NamedObject
{
public:
    explicit AudioMixerGroup(MemLabelId label) : NamedObject(label) {}
    ~AudioMixerGroup() override;

    // An object created from code gets a fresh GUID; a loaded one keeps its stored GUID.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kAudioMixerGroupClassID; }
    ZOLVA_TRANSFER_SLOTS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static const char* GetTypeString() { return "AudioMixerGroup"; }
    static void RegisterClass();
    static void InstallClassCallbacks();

    dynamic_array<PPtr<AudioMixerGroup>> m_Children{kMemDynamicArray};
    PPtr<AudioMixer> m_AudioMixer;
    MixerGUID m_GroupID;
};

// A snapshot as an asset. The mixer finds its values by the CRC-32 of the asset's name;
// m_SnapshotID plays no part at run time.
class AudioMixerSnapshot : public NamedObject
{
public:
    explicit AudioMixerSnapshot(MemLabelId label) : NamedObject(label) {}
    ~AudioMixerSnapshot() override;

    // An object created from code gets a fresh GUID; a loaded one keeps its stored GUID.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    int GetClassIDVirtual() const override { return kAudioMixerSnapshotClassID; }
    ZOLVA_TRANSFER_SLOTS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static const char* GetTypeString() { return "AudioMixerSnapshot"; }
    static void RegisterClass();
    static void InstallClassCallbacks();

    PPtr<AudioMixer> m_AudioMixer;
    MixerGUID m_SnapshotID;
};

// The object a group or snapshot reference names, or null when it names nothing or an object of
// another class.
AudioMixerGroup* ResolveMixerGroup(const PPtr<AudioMixerGroup>& group);
AudioMixerSnapshot* ResolveMixerSnapshot(const PPtr<AudioMixerSnapshot>& snapshot);
