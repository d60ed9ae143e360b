#pragma once

#include <cstdint>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Audio/sound/WeakPtr.h"

class SoundChannelInstance;

// Told when a channel it owns is destroyed (the kit channel ended, or the channel never got one
// before its sound went).
class SoundChannelOwner
{
public:
    virtual void OnChannelDestroyed(SoundChannelInstance* channel) = 0;

protected:
    ~SoundChannelOwner() = default;
};

class SoundChannelSharedDefs
{
public:
    enum Flags : uint32_t
    {
        kFlagOneShot = 1u << 0
    };
};

// The engine's side of one voice. It takes every parameter before the kit channel exists,
// buffering it, and replays the buffer in a fixed order once SetSoundKitChannel attaches one;
// afterwards the setters call the kit at once. Owned by the sound layer: the kit channel's end
// callback destroys it, as does its sound record when it never got a kit channel. Main thread.
class SoundChannelInstance : public SoundChannelSharedDefs
{
public:
    struct ParameterBuffer
    {
        enum Marks : uint32_t
        {
            kPosition = 1u << 0,
            kVelocity = 1u << 1,
            kConeOrientation = 1u << 2,
            kConeInside = 1u << 3,
            kConeOutside = 1u << 4,
            kConeOutsideVolume = 1u << 5,
            kDopplerLevel = 1u << 6,
            kMinDistance = 1u << 7,
            kMaxDistance = 1u << 8,
            kPanLevel = 1u << 9,
            kSpread = 1u << 10,
            kChannelGroup = 1u << 11,
            // Two bits per delay type: high word, low word.
            kDelayFirst = 1u << 12,
            kPan = 1u << 20,
            kPositionPCM = 1u << 21,
            kPriority = 1u << 22,
            kReverb = 1u << 23,
            kMute = 1u << 24,
            kLoop = 1u << 25,
            kAnyBuffered = 1u << 31
        };

        static uint32_t DelayHighMark(int type) { return kDelayFirst << (2 * type); }
        static uint32_t DelayLowMark(int type) { return kDelayFirst << (2 * type + 1); }

        // Replays every marked value to the channel in the fixed order, clearing the marks.
        void Apply(SoundKit::Channel* channel);

        SoundKit::Vector position = {};
        SoundKit::Vector velocity = {};
        SoundKit::Vector orientation = {};
        float insideconeangle = 0.0f;
        float outsideconeangle = 0.0f;
        float outsidevolume = 0.0f;
        float dopplerlevel = 0.0f;
        float minDist = 0.0f;
        float maxDist = 0.0f;
        float panlevel = 0.0f;
        float spread = 0.0f;
        SoundKit::ChannelGroup* group = nullptr;
        unsigned delayhi[SoundKit::kDelayTypeCount] = {};
        unsigned delaylo[SoundKit::kDelayTypeCount] = {};
        float pan = 0.0f;
        unsigned position_pcm = 0;
        int priority = 0;
        SoundKit::ReverbChannelProperties reverbproperties = {};
        bool mute = false;
        bool loop = false;
        uint32_t marks = 0;
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    SoundKit::Result set3DAttributes(const SoundKit::Vector* pos, const SoundKit::Vector* vel);
    SoundKit::Result set3DConeOrientation(SoundKit::Vector* orientation);
    SoundKit::Result set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    SoundKit::Result set3DDopplerLevel(float dopplerlevel);
    SoundKit::Result set3DMinMaxDistance(float minDist, float maxDist);
    SoundKit::Result set3DPanLevel(float panlevel);
    SoundKit::Result set3DSpread(float spread);
    SoundKit::Result setChannelGroup(SoundKit::ChannelGroup* group);
    SoundKit::Result setDelay(SoundKit::DelayType delaytype, unsigned delayhi, unsigned delaylo);
    SoundKit::Result setMute(bool mute);
    SoundKit::Result setPan(float pan);
    SoundKit::Result setPriority(int priority);
    SoundKit::Result setReverbProperties(const SoundKit::ReverbChannelProperties* reverbproperties);
    SoundKit::Result SetLoop(bool loop);
    SoundKit::Result SetPositionPCM(unsigned position);

    SoundKit::Result getDelay(SoundKit::DelayType delaytype, unsigned* delayhi, unsigned* delaylo);
    SoundKit::Result isPlaying(bool* playing);
    SoundKit::Result getReverbProperties(SoundKit::ReverbChannelProperties* reverbproperties);

    // Stores the kit channel (null does nothing more), installs user data, end callback and base
    // frequency, then replays the buffer.
    void SetSoundKitChannel(SoundKit::Channel* channel);
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // Marks a pending channel stopped; stops a kit channel, whose end callback destroys this.
    void Stop();
    // Once per frame: retries a PCM position the kit was not ready for.
    void Update();

    static SoundKit::Result SoundKitChannelCallback(SoundKit::Channel* channel, SoundKit::ChannelCallbackType type,
                                                    void* data1, void* data2);

    SoundKit::Channel* GetSoundKitChannel() const { return m_SoundKitChannel; }
    WeakPtr<SoundChannelInstance>::SharedData* GetWeakData() const { return m_Weak; }

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    SoundKit::Channel* m_SoundKitChannel = nullptr;
    SoundHandle m_Sound;
    ListNode<SoundChannelInstance> m_SoundNode{this};
    ListNode<SoundChannelInstance> m_PendingNode{this};
    ListNode<SoundChannelInstance> m_ManagerNode{this};
    float m_Volume = 1.0f;
    float m_OneShotVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    bool m_StoppedWhilePending = false;
    SoundChannelOwner* m_Owner = nullptr;
    uint32_t m_Flags = 0;

private:
    WeakPtr<SoundChannelInstance>::SharedData* m_Weak = nullptr;
};

// A weak handle to a channel: null once the channel is destroyed, for every copy at once.
class SoundChannel : public WeakPtr<SoundChannelInstance>
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance)
        : WeakPtr<SoundChannelInstance>(instance != nullptr ? instance->GetWeakData() : nullptr)
    {
    }

    static SoundChannel Create(const SoundHandle& sound, bool paused);
    SoundChannelInstance* operator->() const;

    // Calls a setter or getter of the channel; a channel that is gone answers invalid handle.
    template<class... Parameters, class... Arguments>
    SoundKit::Result Call(SoundKit::Result (SoundChannelInstance::*method)(Parameters...), Arguments&&... arguments) const
    {
        SoundChannelInstance* instance = operator->();
        if (instance == nullptr)
            return SoundKit::kResultInvalidHandle;
        return (instance->*method)(static_cast<Arguments&&>(arguments)...);
    }
};

// Destroys a channel that never got a kit channel; its owner is told.
void DestroyChannelWithoutKitChannel(SoundChannelInstance* channel);
