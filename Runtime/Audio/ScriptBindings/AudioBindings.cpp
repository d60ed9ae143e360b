/*
 * Implements the native side of the scripts' audio clip and source members. The functions turn a
 * managed wrapper into its engine object, which raises a managed NullReferenceException when the
 * wrapper is null or its object is destroyed, and then forward to that object. Some check their
 * arguments first, so a refused argument can return before the wrapper is examined.
 * AppendAudioBindings ties the functions to their managed names, and
 * RegisterAudioScriptingBindings hands that table and the configuration-changed invoker to the
 * engine.
 */
#include "Runtime/Audio/ScriptBindings/AudioBindings.h"

#include <cmath>
#include <cstdint>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEngineHooks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptBindings/BindingsCommon.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
// Warnings name the source when the wrapper still has one; a null or destroyed one names none.
int WarningContext(ScriptingObject* self)
{
    // Unlike ScriptingObjectToEngineObject this lookup does not raise, so a warning can be logged
    // before the source is known to be alive. An ID of 0 stands for no object.
    Object* native = static_cast<Object*>(ScriptingObjectGetCachedPtr(self));
    return native != nullptr ? native->GetInstanceID() : 0;
}

// The length is in seconds: 6000 frames at 48000 Hz give 0.125.
float AudioClip_get_length(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<AudioClip>(self).GetLength();
}

float AudioSource_get_volume(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<AudioSource>(self).GetVolume();
}

// The range is enforced by the source, not here: 1.5 reads back as 1.
void AudioSource_set_volume(ScriptingObject* self, float value)
{
    ScriptingObjectToEngineObject<AudioSource>(self).SetVolume(value);
}

float AudioSource_get_pitch(ScriptingObject* self)
{
    return ScriptingObjectToEngineObject<AudioSource>(self).GetPitch();
}

// The value is tested before the source, so an infinite or NaN pitch on a null source logs a
// warning and raises nothing. The previous pitch stays in force.
void AudioSource_set_pitch(ScriptingObject* self, float value)
{
    if (std::isinf(value))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", WarningContext(self));
        return;
    }
    // Needs its own test, because isinf is false for NaN.
    if (std::isnan(value))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", WarningContext(self));
        return;
    }
    ScriptingObjectToEngineObject<AudioSource>(self).SetPitch(value);
}

// A source without a clip gives scripts null.
ScriptingObject* AudioSource_get_clip(ScriptingObject* self)
{
    return GetOrCreateScriptingWrapper(ScriptingObjectToEngineObject<AudioSource>(self).GetClip());
}

// A null clip is accepted and clears the source's clip, whereas a null source raises.
void AudioSource_set_clip(ScriptingObject* self, ScriptingObject* clip)
{
    ScriptingObjectToEngineObject<AudioSource>(self).SetClip(ScriptingObjectToEngineObjectOrNull<AudioClip>(clip));
}

// The delay counts samples at 44100 per second whatever the output rate; a negative time is a
// delay relative to now.
void AudioSource_Play(ScriptingObject* self, uint64_t delay)
{
    // Logged ahead of the conversion below, so a delayed call on a null source warns and then
    // raises.
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            WarningContext(self));
    // The cast comes before the minus sign; negating the unsigned value itself would wrap. A delay
    // of 22050 becomes -0.5, half a second from now, and 0 starts at once.
    ScriptingObjectToEngineObject<AudioSource>(self).Play(-double(delay) / 44100.0);
}

// A null clip does nothing, before the source is even looked at.
void AudioSource_PlayOneShot(ScriptingObject* self, ScriptingObject* clip, float volumeScale)
{
    AudioClip* engineClip = ScriptingObjectToEngineObjectOrNull<AudioClip>(clip);
    if (engineClip == nullptr)
        return;
    // PlayOneShot takes the clip by reference, so the null test has to come first.
    ScriptingObjectToEngineObject<AudioSource>(self).PlayOneShot(*engineClip, volumeScale);
}

void AudioSource_set_playOnAwake(ScriptingObject* self, ScriptingBool value)
{
    // A nonzero ScriptingBool counts as true, whatever its exact value.
    ScriptingObjectToEngineObject<AudioSource>(self).SetPlayOnAwake(value != 0);
}

void AudioSource_set_mute(ScriptingObject* self, ScriptingBool value)
{
    ScriptingObjectToEngineObject<AudioSource>(self).SetMute(value != 0);
}

} // namespace

void InvokeAudioSettingsConfigurationChanged(bool deviceWasChanged)
{
    ScriptingInvocation invocation(kAudioSettingsAssembly, kAudioSettingsNamespace, kAudioSettingsClass,
                                   kAudioSettingsConfigurationChanged);
    // The arguments have to match the managed method's parameters in number and order, here a
    // single boolean.
    invocation.arguments.AddBoolean(deviceWasChanged);
    invocation.InvokeChecked();
}

void AppendAudioBindings(InternalCallBindingList& bindings)
{
    // Appends, so entries already in the list are kept. The strings are the lookup keys and must
    // match the managed declarations exactly; renaming a script member means changing its row too.
    bindings.insert(bindings.end(), {
                                        {"ZolvaEngine.AudioClip::get_length", ScriptingInternalCallEntry<&AudioClip_get_length>()},
                                        {"ZolvaEngine.AudioSource::get_volume", ScriptingInternalCallEntry<&AudioSource_get_volume>()},
                                        {"ZolvaEngine.AudioSource::set_volume", ScriptingInternalCallEntry<&AudioSource_set_volume>()},
                                        {"ZolvaEngine.AudioSource::get_pitch", ScriptingInternalCallEntry<&AudioSource_get_pitch>()},
                                        {"ZolvaEngine.AudioSource::set_pitch", ScriptingInternalCallEntry<&AudioSource_set_pitch>()},
                                        {"ZolvaEngine.AudioSource::get_clip", ScriptingInternalCallEntry<&AudioSource_get_clip>()},
                                        {"ZolvaEngine.AudioSource::set_clip", ScriptingInternalCallEntry<&AudioSource_set_clip>()},
                                        {"ZolvaEngine.AudioSource::Play", ScriptingInternalCallEntry<&AudioSource_Play>()},
                                        {"ZolvaEngine.AudioSource::PlayOneShot", ScriptingInternalCallEntry<&AudioSource_PlayOneShot>()},
                                        {"ZolvaEngine.AudioSource::set_playOnAwake", ScriptingInternalCallEntry<&AudioSource_set_playOnAwake>()},
                                        {"ZolvaEngine.AudioSource::set_mute", ScriptingInternalCallEntry<&AudioSource_set_mute>()},
                                    });
}

void RegisterAudioScriptingBindings()
{
    AddInternalCallFamilies<&AppendAudioBindings>();
    // The audio manager calls scripts through this function pointer; until it is set, an output
    // change has no route to them from here.
    SetAudioConfigurationChangedInvoker(&InvokeAudioSettingsConfigurationChanged);
}
