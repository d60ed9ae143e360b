/*
 * Passes the engine's audio calls on to the audio manager, clips, script filters and video
 * textures, and installs the audio classes and the module object itself. The initialise callback
 * makes the AudioModule and publishes it through SetIAudio; the clean-up callback deletes it and
 * clears the pointer. Calls meant for the manager look it up each time and do nothing when there
 * is none. The filter and DSP calls use their pointer directly, so callers must pass a valid one.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Mixer/AudioMixer.h"
#include "Runtime/Audio/Video/BaseVideoTexture.h"
#include "Runtime/Audio/Video/WebCamTexture.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->SetPause(pause);
}

void AudioModule::SetApplicationPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->SetApplicationPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr)
        return;
    // The manager updates before its sound manager, which is fetched afterwards and may be null
    // even when the manager exists.
    manager->Update();
    if (SoundManager* soundManager = manager->GetSoundManager())
        soundManager->Update();
}

// Builds the clip in stages: produce the object, add its legacy data, set defaults, then
// initialise it from the download. The caller gets a fully initialised clip or null.
AudioClip* AudioModule::CreateAudioClipFromWWW(AudioDownload* download, bool stream, bool compressed, int audioType)
{
    auto* clip = static_cast<AudioClip*>(Object::Produce(kAudioClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->EnsureLegacyData();
    clip->SetDefaults();
    if (!clip->InitFromDownload(download, nullptr, stream, compressed, audioType))
    {
        // Nothing else refers to the new clip yet, so a failed initialisation has to destroy it
        // here or it would leak.
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsFormatSupported(const char* extension)
{
    return IsSupportedAudioExtension(extension != nullptr ? extension : "");
}

SoundKit::DSP* AudioModule::GetOrCreateCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter->GetOrCreateDSP();
}

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(MonoBehaviour* behaviour)
{
    // Allocated under kMemAudio. DestroyAudioCustomFilter deletes with the same label, so a filter
    // made here has to be given back there.
    return ZOLVA_NEW(AudioCustomFilter, kMemAudio)(behaviour);
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    ZOLVA_DELETE(filter, kMemAudio);
}

SoundKit::DSP* AudioModule::GetCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter->GetDSP();
}

SoundKit::Result AudioModule::SetDSPBypass(SoundKit::DSP* dsp, bool bypass)
{
    return dsp->setBypass(bypass);
}

void AudioModule::ApplyAudioManagerSettings(int loadMode)
{
    // loadMode arrives as a plain int and is cast back, so it must hold a valid AwakeFromLoadMode
    // value.
    if (AudioManager* manager = GetAudioManagerPointer())
        manager->AwakeAfterLoad(AwakeFromLoadMode(loadMode));
}

void AudioModule::StopVideoTextures()
{
    BaseVideoTexture::StopAllVideoTextures();
}

void AudioModule::UpdateVideoTextures()
{
    BaseVideoTexture::UpdateAllVideoTextures();
}

void AudioModule::PauseVideoTextures()
{
    BaseVideoTexture::PauseAllVideoTextures();
}

void RegisterModuleClasses_Audio()
{
    AudioManager::InstallClassCallbacks();
    AudioListener::InstallClassCallbacks();
    AudioSource::InstallClassCallbacks();
    AudioClip::InstallClassCallbacks();
    InstallAudioFilterClassCallbacks();
    AudioReverbZone::InstallClassCallbacks();
    AudioMixer::InstallClassCallbacks();
    AudioMixerGroup::InstallClassCallbacks();
    AudioMixerSnapshot::InstallClassCallbacks();
    BaseVideoTexture::InstallClassCallbacks();
    WebCamTexture::InstallClassCallbacks();
}

namespace
{
void* InitializeAudioModule(void* previous)
{
    SetIAudio(ZOLVA_NEW(AudioModule, kMemAudio)());
    return previous;
}

void* CleanupAudioModule(void* previous)
{
    // The cast names the concrete type that InitializeAudioModule created. The pointer is cleared
    // only after the deletion, because GetIAudio is how the object is found.
    ZOLVA_DELETE(static_cast<AudioModule*>(GetIAudio()), kMemAudio);
    SetIAudio(nullptr);
    return previous;
}
} // namespace

void RegisterModuleCallbacks_Audio()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_Audio;
    registration.initialize = &InitializeAudioModule;
    registration.cleanup = &CleanupAudioModule;
    SetEngineModuleRegistration(kEngineModuleAudio, registration);
}
