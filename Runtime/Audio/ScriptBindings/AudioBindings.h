#pragma once

#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"

// The internal calls through which scripts reach audio clips and sources.

// The family's table: "ZolvaEngine.AudioClip::…" and "ZolvaEngine.AudioSource::…".
void AppendAudioBindings(InternalCallBindingList& bindings);

// Adds the family's registration to the list the scripting runtime runs when it starts, and lets
// the audio manager tell scripts about output changes through ZolvaEngine.AudioSettings. Call
// once, before the runtime starts; every process that loads ZolvaEngine.dll calls it.
void RegisterAudioScriptingBindings();

// Runs ZolvaEngine.AudioSettings.InvokeOnAudioConfigurationChanged(deviceWasChanged); the audio
// manager's configuration-changed invoker. An escaping exception is logged.
void InvokeAudioSettingsConfigurationChanged(bool deviceWasChanged);
