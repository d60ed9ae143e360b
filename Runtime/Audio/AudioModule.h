#pragma once

#include "Runtime/ObjectModel/Modules/IAudio.h"

// The one IAudio of the process, created by the module's initialise callback and deleted by
// its clean-up callback.
class AudioModule final : public IAudio
{
public:
    void SetPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    AudioClip* CreateAudioClipFromWWW(AudioDownload* download, bool stream, bool compressed, int audioType) override;
    bool IsFormatSupported(const char* extension) override;
    SoundKit::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    SoundKit::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override;
    SoundKit::Result SetDSPBypass(SoundKit::DSP* dsp, bool bypass) override;
    void ApplyAudioManagerSettings(int loadMode) override;
    void StopVideoTextures() override;
    void UpdateVideoTextures() override;
    void PauseVideoTextures() override;
    // Video textures have no suspended state: both do nothing.
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
};

// Registers the audio classes with the class registry, in their fixed order.
void RegisterModuleClasses_Audio();
// Hands the module's class registration and its initialise and clean-up callbacks to the
// engine's module tables; called once before the engine starts.
void RegisterModuleCallbacks_Audio();
