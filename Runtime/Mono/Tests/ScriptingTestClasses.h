#pragma once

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

// The class installers every test process that runs scripts needs: the object model and the
// managed runtime's classes. Call before Object::InitializeAllClasses, with the subsystem's own.
inline void InstallScriptingTestClasses()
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
}
