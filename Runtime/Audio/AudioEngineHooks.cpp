/*
 * Keeps the player settings and two callbacks in file-level variables that other layers set and
 * the audio code reads, with a null callback standing for nothing installed.
 */
#include "Runtime/Audio/AudioEngineHooks.h"

namespace
{
AudioPlayerSettings g_PlayerSettings;
AudioConfigurationChangedInvoker g_ConfigurationChangedInvoker = nullptr;
AudioPlayerPauseQuery g_PlayerPauseQuery = nullptr;
} // namespace

void SetAudioPlayerSettings(const AudioPlayerSettings& settings)
{
    g_PlayerSettings = settings;
}

const AudioPlayerSettings& GetAudioPlayerSettings()
{
    return g_PlayerSettings;
}

// Passing null removes the invoker, after which InvokeAudioConfigurationChanged does nothing.
void SetAudioConfigurationChangedInvoker(AudioConfigurationChangedInvoker invoker)
{
    g_ConfigurationChangedInvoker = invoker;
}

void InvokeAudioConfigurationChanged(bool deviceWasChanged)
{
    if (g_ConfigurationChangedInvoker != nullptr)
        g_ConfigurationChangedInvoker(deviceWasChanged);
}

void SetAudioPlayerPauseQuery(AudioPlayerPauseQuery query)
{
    g_PlayerPauseQuery = query;
}

bool GetAudioPlayerPaused()
{
    return g_PlayerPauseQuery != nullptr && g_PlayerPauseQuery();
}
