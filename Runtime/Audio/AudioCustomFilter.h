#pragma once

#include "Platform/SoundKit/SoundKit.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Warned when a source and a listener on one game object both claim a script filter.
extern const char* const kFilterOwnerConflictWarning;

class AudioListener;
class AudioSource;
class MonoBehaviour;

// A script behaviour's "OnAudioFilterRead" as a kit unit: each block the unit's read callback, on
// the kit's mixer thread, hands the samples to the script as a managed float array and writes the
// script's result back. The unit sits in a source's wet group or a listener's chain like a built-in
// filter's, or a source without a clip plays it as its sound; it belongs to one of them at a time.
// The behaviour keeps the filter; the audio module creates and deletes it (main thread).
class AudioCustomFilter
{
public:
    // Makes the unit (bypassed until the behaviour is enabled) unless audio is disabled.
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    // Cleanup.
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void Init();
    // Stops a source playing the unit (main channel and one-shots) and releases the unit.
    void Cleanup();
    SoundKit::DSP* GetOrCreateDSP();
    SoundKit::DSP* GetDSP() const { return m_DSP; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }

    // Kit mixer thread: the script's pass over one block. A disabled behaviour leaves the block
    // as the kit prepared it (the input), as does a script that throws (logged once per block).
    static SoundKit::Result ReadCallback(SoundKit::DSPState* state, float* in, float* out, unsigned length, int inChannels,
                                         int outChannels);

    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioListener* GetListener() const { return m_Listener; }
    void SetListener(AudioListener* listener) { m_Listener = listener; }
    bool IsInCallback() const { return m_InCallback; }

    // The unit's bypass while the kit output is re-created.
    bool m_SavedBypassState = false;

private:
    ScriptingDomain* m_RootDomain = nullptr;
    SoundKit::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    bool m_InCallback = false;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;
};
