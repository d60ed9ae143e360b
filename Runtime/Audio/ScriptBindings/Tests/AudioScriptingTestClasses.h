#pragma once

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"

// The class installers of a test process that runs scripts with sound: the object model, the
// managed runtime's classes and the audio components. Call before Object::InitializeAllClasses.
inline void InstallAudioScriptingTestClasses()
{
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
    AudioManager::InstallClassCallbacks();
    AudioSource::InstallClassCallbacks();
    AudioClip::InstallClassCallbacks();
    AudioListener::InstallClassCallbacks();
}
