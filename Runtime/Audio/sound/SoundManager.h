#pragma once

#include <cstdint>

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Audio/sound/SoundList.h"

// Owns every sound record: creates them from resources or kit calls, polls non-blocking
// loads, starts channels asked for before their sound loaded, and frees records once disposed
// and no longer loading. Created by the audio manager's kit start-up and destroyed before the
// kit closes. Main thread only (asserted).
class SampleClip;

class SoundManager
{
public:
    // The kit's system that the records are made and drained on; it outlives the manager. Held
    // here rather than looked up, since the audio manager's slot is cleared before it is destroyed.
    explicit SoundManager(SoundKit::System* system);
    // Waits out loading records, disposes every record and frees them.
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // A handle to a (possibly shared) record of the resource; empty after logging when the kit
    // cannot open it.
    SoundHandle GetHandle(const SoundResource& resource, int subSoundIndex, unsigned mode, uint32_t flags,
                          InstanceID clip, bool forceNew);
    // A record whose sound comes straight from System::createSound; the kit result.
    SoundKit::Result createSound(const char* name, unsigned mode, SoundKit::CreateSoundExInfo* exinfo, SoundHandle& handle,
                                 uint32_t flags, InstanceID clip);
    // A handle around an existing kit sound (found again when already wrapped).
    SoundHandle GetHandleFromSoundKitSound(SoundKit::Sound* sound, uint32_t flags, InstanceID clip);

    // Polls a record until loaded or failed (at most two polls); false when failed.
    bool AwaitLoading(SoundHandleInstance* record);
    void DisposeSound(SoundHandleInstance* record);
    // Disposes the record and every per-channel copy of it.
    void DynamicUnload(SoundHandleInstance* record);
    void FlushDisposedSounds();
    // Clips whose data was loaded on demand are listed until unloaded or destroyed.
    void RegisterModifiedClip(SampleClip* clip);
    // Unloads the clip's record with its per-channel copies and unlists the clip.
    void UnloadDynamicClip(SampleClip* clip);
    // Every record naming clip, in any list, names no clip from now on; for a clip being destroyed
    // while channels may still hold its records. The caller holds whatever lock readers of a
    // record's clip take.
    void ForgetClip(const Object* clip);
    void UpdateChannels();
    void Update();

    List<SoundChannelInstance> m_Channels;
    List<SoundHandleInstance> m_Loading;
    List<SoundHandleInstance> m_Loaded;
    List<SoundHandleInstance> m_Disposed;
    List<SampleClip> m_ModifiedClips;

private:
    struct PendingOutcome
    {
        int started = 0;
        int failed = 0;
        int stopped = 0;
    };
    PendingOutcome StartPendingChannels(SoundHandleInstance& record);
    SoundKit::System* GetSystem() const { return m_System; }

    SoundKit::System* m_System;
};

// The audio manager's sound manager, or null (no kit).
SoundManager* GetSoundManager();

// Logs the kit's refusal to start a channel: the virtual-channel and streaming warnings, or the
// error for any other result.
void ReportPlayFailure(SoundKit::Result result, InstanceID clip);
