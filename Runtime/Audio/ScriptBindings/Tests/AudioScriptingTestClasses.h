#pragma once

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/Tests/ScriptingTestClasses.h"

// The class installers of a test process that runs scripts with sound: the object model, the
// managed runtime's classes and the audio components. Call before Object::InitializeAllClasses.
inline void InstallAudioScriptingTestClasses()
{
    InstallScriptingTestClasses();
    AudioManager::InstallClassCallbacks();
    AudioSource::InstallClassCallbacks();
    AudioClip::InstallClassCallbacks();
    AudioListener::InstallClassCallbacks();
}
