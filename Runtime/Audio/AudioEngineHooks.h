#pragma once

// Seams towards the layers that own what the audio start-up reads or calls: the player
// settings, the player's pause state and the managed AudioSettings class. Each owner installs
// its part when it starts; until then the audio manager sees the neutral values below.

// The player settings the kit's session set-up reads.
struct AudioPlayerSettings
{
    bool prepareIOSForRecording = false;
    bool overrideIPodMusic = false;
};
void SetAudioPlayerSettings(const AudioPlayerSettings& settings);
const AudioPlayerSettings& GetAudioPlayerSettings();

// The player's pause state, installed by the player; not paused without it.
using AudioPlayerPauseQuery = bool (*)();
void SetAudioPlayerPauseQuery(AudioPlayerPauseQuery query);
bool GetAudioPlayerPaused();

// The managed static that tells scripts the output configuration changed:
// ZolvaEngine.AudioSettings.InvokeOnAudioConfigurationChanged(bool deviceWasChanged) in "ZolvaEngine.dll".
inline constexpr const char* kAudioSettingsAssembly = "ZolvaEngine.dll";
inline constexpr const char* kAudioSettingsNamespace = "ZolvaEngine";
inline constexpr const char* kAudioSettingsClass = "AudioSettings";
inline constexpr const char* kAudioSettingsConfigurationChanged = "InvokeOnAudioConfigurationChanged";

// Installed by the scripting layer; runs the managed static with the argument.
using AudioConfigurationChangedInvoker = void (*)(bool deviceWasChanged);
void SetAudioConfigurationChangedInvoker(AudioConfigurationChangedInvoker invoker);
// Without an installed invoker there is no managed code to tell: nothing happens.
void InvokeAudioConfigurationChanged(bool deviceWasChanged);
