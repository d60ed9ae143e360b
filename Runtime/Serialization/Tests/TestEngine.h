#pragma once

#include <initializer_list>

#include "Runtime/CoreServices/Startup/RegistrationStage.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

// The engine as a library's test and benchmark binaries start it, in the player's order: the
// classes the binary installs (its own, the libraries' it stands on and the modules' it
// registered), their registration, the stored type converters, the message numbering, the
// game-manager table's classes and the loaders' transfers, the modules' start-up, the classes'
// initialisation and the message matrix. StopTestEngineClasses takes that down again.
template<class InstallClasses>
void StartTestEngineClasses(InstallClasses installClasses)
{
    installClasses();
    RegisterModuleClasses();
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();
    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    ModuleCallbackTables::CallInitializeCallbacks();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
}

inline void StopTestEngineClasses()
{
    ModuleCallbackTables::CallCleanupCallbacks();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
}

// The same within the runtime's start-up and clean-up callbacks (the shared managers and tables
// the runtime makes before any class).
template<class InstallClasses>
void StartTestEngine(InstallClasses installClasses)
{
    RuntimeInitCallbacks::ExecuteInitializations();
    StartTestEngineClasses(installClasses);
}

inline void StopTestEngine()
{
    StopTestEngineClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
}

// A library's registration entry (RegisterMono, RegisterPlayer, ...), as the player's registration
// table lists it.
using RegistrationEntry = void (*)(RegistrationStage);

// The internal calls of the libraries given, registered as the player registers them: each
// entry's script-binding stage, in the order given. A later registration of a name replaces an
// earlier one, so a library whose calls replace the runtime's stand-ins comes after RegisterMono.
inline void RegisterTestScriptBindings(std::initializer_list<RegistrationEntry> libraries)
{
    for (RegistrationEntry library : libraries)
        library(RegistrationStage::kScriptBindings);
}

// The object model's scene and manager classes, which most libraries' tests stand on.
inline void InstallSceneTestClasses()
{
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
}

// A manager of the class made from code into its slot of the game-manager table, as the player
// makes the managers a project's files lack; the caller awakes it where its tests need that.
inline Object* MakeTestGameManager(int slot, int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(slot, manager);
    return manager;
}

// The managers of the slots, destroyed in the order given.
inline void DestroyTestGameManagers(std::initializer_list<int> slots)
{
    for (int slot : slots)
        DestroySingleObject(GetGameManagerAt(slot));
}
