#pragma once

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/TransferSlots.h"

// A spherical reverb region: one kit 3D reverb whose position follows the transform, whose inner
// and outer radii are the minimum and maximum distance and whose character is one of 27 presets
// or, from preset 27 on, the zone's own fields. While enabled in an active game object it is
// listed in the audio manager and its reverb active; disabling deactivates the reverb (kept),
// destruction releases it. Nothing is made while audio is disabled. Main thread only.
class AudioReverbZone : public Behaviour
{
public:
    enum
    {
        kClassID = 167
    };

    // A new zone carries preset 1's values.
    explicit AudioReverbZone(MemLabelId label);
    ~AudioReverbZone() override;

    void CleanupBeforeDestroy() override;
    // Re-applies the preset (so the room rolloff factor ends at 0) and updates the kit reverb.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SetDefaults() override;
    int GetClassIDVirtual() const override { return kClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Moves the kit reverb to the transform's position.
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static const char* GetTypeString() { return "AudioReverbZone"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Preset 0 .. 26 from the table; any other number from the fields.
    SoundKit::ReverbProperties GetReverbProperties(int preset) const;
    // Copies the preset over the fields it covers; the room rolloff factor becomes 0.
    void ApplyPreset();
    // Position, radii and properties to the kit reverb, when there is one.
    void UpdateReverb();
    // Makes (once) and activates the kit reverb, moves "SFX Reverb" where the output graph
    // expects it, and updates it.
    void Init();
    void ReleaseReverb();

    SoundKit::Reverb* GetReverb() const { return m_KitReverb; }
    void SetReverbPreset(int preset) { m_ReverbPreset = preset; }
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetDistances(float minDistance, float maxDistance)
    {
        m_MinDistance = minDistance;
        m_MaxDistance = maxDistance;
    }
    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    int GetRoom() const { return m_Room; }
    void SetRoom(int room) { m_Room = room; }
    float GetDecayTime() const { return m_DecayTime; }
    void SetDecayTime(float decayTime) { m_DecayTime = decayTime; }
    float GetHFReference() const { return m_HFReference; }
    void SetHFReference(float reference) { m_HFReference = reference; }
    float GetRoomRolloffFactor() const { return m_RoomRolloffFactor; }
    void SetRoomRolloffFactor(float factor) { m_RoomRolloffFactor = factor; }

    ListNode<AudioReverbZone> m_Node{this};

    static void RegisterClass();
    static void InstallClassCallbacks();

private:
    float m_MinDistance = 10.0f;
    float m_MaxDistance = 15.0f;
    int m_ReverbPreset = 1;
    int m_Room = 0;
    int m_RoomHF = 0;
    int m_RoomLF = 0;
    float m_DecayTime = 0.0f;
    float m_DecayHFRatio = 0.0f;
    int m_Reflections = 0;
    float m_ReflectionsDelay = 0.0f;
    int m_Reverb = 0;
    float m_ReverbDelay = 0.0f;
    float m_HFReference = 0.0f;
    float m_LFReference = 0.0f;
    float m_RoomRolloffFactor = 0.0f;
    float m_Diffusion = 0.0f;
    float m_Density = 0.0f;
    SoundKit::Reverb* m_KitReverb = nullptr;
};
