#pragma once

namespace SoundKit
{
class DSP;
enum Result : int;
}

class AudioClip;
class AudioCustomFilter;
class AudioDownload;
class MonoBehaviour;

// How the rest of the engine reaches the audio module (GetIAudio, null when the module is not
// loaded; every caller tests it). The player loop calls FixedUpdate and Update. No virtual
// destructor: the module deletes its AudioModule.
class IAudio
{
public:
    // The listener pause.
    virtual void SetPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    // Once per fixed step, before the scripts' fixed update.
    virtual void FixedUpdate() = 0;
    // Once per frame after the scripts' late update: the audio manager, then the sound manager.
    virtual void Update() = 0;
    // A new clip playing from the download; null, with the error logged, when the download's
    // audio type is refused.
    virtual AudioClip* CreateAudioClipFromWWW(AudioDownload* download, bool stream, bool compressed, int audioType) = 0;
    // Whether a lower-case file extension names an audio type the module plays.
    virtual bool IsFormatSupported(const char* extension) = 0;
    // Script filters of behaviours with "OnAudioFilterRead": the behaviour keeps the filter the
    // module creates and hands it back for deletion (null does nothing). The unit is made on
    // first need; null while audio is disabled.
    virtual SoundKit::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual SoundKit::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual SoundKit::Result SetDSPBypass(SoundKit::DSP* dsp, bool bypass) = 0;
    // The audio manager's AwakeAfterLoad.
    virtual void ApplyAudioManagerSettings(int loadMode) = 0;
    // At quit: stops and unloads every video texture.
    virtual void StopVideoTextures() = 0;
    // Once per frame after the update manager: clears each video texture's updated-this-frame
    // flag and updates the playing ones.
    virtual void UpdateVideoTextures() = 0;
    // Before a level loads.
    virtual void PauseVideoTextures() = 0;
    virtual void SuspendVideoTextures() = 0;
    virtual void ResumeVideoTextures() = 0;

protected:
    ~IAudio() = default;
};
