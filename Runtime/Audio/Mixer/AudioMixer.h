#pragma once

#include "Runtime/Audio/Mixer/AudioMixerConstant.h"
#include "Runtime/Audio/Mixer/AudioMixerGroup.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/CoreServices/Memory/TorvaneAllocator.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ObjectModel/TransferSlots.h"

struct AudioMixerRuntime;
namespace SoundKit
{
class ChannelGroup;
}

enum
{
    kAudioMixerClassID = 240
};

// A mixing graph as an asset: the asset holds the references to its group and snapshot assets,
// its output group and the suspend settings; everything that drives the sound is in its
// constant, read from the file and owned by the mixer (through the blob allocator). A constant
// that fails its checks when read is dropped with an error, and the mixer then answers "Mixer is
// not initialized". Main thread only.
class AudioMixer : public NamedObject
{
public:
    explicit AudioMixer(MemLabelId label);
    ~AudioMixer() override;

    // Releases the runtime and the constant (and those of mixers outputting into this one), then
    // leaves the audio manager's mixer list.
    void CleanupBeforeDestroy() override;
    // Joins the audio manager's mixer list.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A start snapshot that names nothing becomes the first snapshot, when there is one.
    void CheckConsistency() override;
    int GetClassIDVirtual() const override { return kAudioMixerClassID; }
    ZOLVA_TRANSFER_SLOTS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // While audio is disabled every operation below returns at once (false or null); one that
    // needs a runtime that cannot be built logs "Mixer is not initialized" and returns the same.
    virtual void OnSnapshotJumped(PPtr<AudioMixerSnapshot> snapshot) {}
    // Overrides the exposed parameter's value every update until cleared; an unknown name warns.
    virtual bool SetExposedParameter(const char* name, float value);
    virtual bool ClearExposedParameter(const char* name);
    virtual bool CanSetExposedParameters() const { return true; }
    virtual int GetStartSnapshotIndex();
    virtual void OnRuntimeCreated() {}
    // Clears the overrides and jumps to the start snapshot.
    virtual void ResetToStartSnapshot();
    // Clears the overrides of an existing runtime; builds none.
    virtual void ResetExposedParameters();
    // Builds a constant from authoring data; a player has none, so null.
    virtual AudioMixerConstant* GenerateConstant() { return nullptr; }

    // Builds the runtime on first use (then applies mute, solo and bypass, which re-routes
    // every mixer); false when there is no usable constant or no running kit.
    bool EnsureRuntime();
    void ReleaseRuntime();
    // Attaches the master group to the output group's channel group, or to the audio manager's
    // "FX_UseVol" group when there is none or it cannot give one (an error in the latter case).
    void ConnectOutput();
    // Where a source routed to the group plays: the group's channel group, the mute group while
    // the group is muted, null for an unknown GUID.
    SoundKit::ChannelGroup* GetGroupChannelGroup(const GUID& groupID);
    // Resumes this mixer and every mixer downstream of it.
    void WakeUp();
    void ApplyMuteSolo();
    void ApplyEffectBypass();
    // The frame's step: transitions, overrides, kit parameters and suspension.
    void Update(float deltaTime);
    void JumpToSnapshot(PPtr<AudioMixerSnapshot> snapshot);

    // The index of the snapshot constant named like the snapshot asset; 0 (with an error when
    // the name is unknown) when there is no constant, no asset or no match.
    int GetSnapshotIndex(AudioMixerSnapshot* snapshot);

    // Releases the runtime and frees the constant, and does the same to every listed mixer
    // whose output group belongs to this one. Without a constant the mixer stays uninitialized.
    void ReleaseRuntimeAndConstant();

    const AudioMixerConstant* GetConstant() const { return m_Constant; }
    AudioMixerRuntime* GetRuntime() const { return m_Runtime; }
    TorvaneAllocator& GetAllocator() { return m_Allocator; }

    static const char* GetTypeString() { return "AudioMixer"; }
    static void RegisterClass();
    static void InstallClassCallbacks();

    PPtr<AudioMixerGroup> m_OutputGroup;
    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots{kMemDynamicArray};
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    // Membership in the audio manager's mixer list.
    ListNode<AudioMixer> m_ManagerNode{this};

private:
    // Drops the constant that a read pass is about to replace.
    void PrepareConstantForRead();
    // Keeps a constant that was just read only when it passes its checks.
    void AcceptReadConstant(bool pairedLengthsDiffer);
    template<class TransferFunction>
    void TransferConstant(TransferFunction& transfer);

    TorvaneAllocator m_Allocator;
    AudioMixerConstant* m_Constant = nullptr;
    AudioMixerRuntime* m_Runtime = nullptr;
    // Set while ReleaseRuntimeAndConstant runs, so that mixers routed in a circle end the cascade.
    bool m_Releasing = false;
};

// The object a mixer reference names, or null when it names nothing or an object of another class.
AudioMixer* ResolveMixer(const PPtr<AudioMixer>& mixer);
