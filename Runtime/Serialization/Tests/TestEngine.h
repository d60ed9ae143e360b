#pragma once

#include <initializer_list>
#include <vector>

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
#include "Runtime/ObjectModel/Tests/TestEngineClasses.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

// A library's registration entry (RegisterMono, RegisterPlayer, ...), as the player's registration
// table lists it, or test support's stand-in entry for a module the binary lacks
// (RegisterPhysics3DStandIns, RegisterAnimatorStandIns).
using RegistrationEntry = void (*)(RegistrationStage);

// The internal calls of the libraries given, registered as the player registers them: each
// entry's script-binding stage, in the order given, before the managed runtime starts.
inline void RegisterTestScriptBindings(std::initializer_list<RegistrationEntry> libraries)
{
    for (RegistrationEntry library : libraries)
        library(RegistrationStage::kScriptBindings);
}

inline void RegisterTestScriptBindings(const std::vector<RegistrationEntry>& libraries)
{
    for (RegistrationEntry library : libraries)
        library(RegistrationStage::kScriptBindings);
}

// The engine as a library's test and benchmark binaries start it, in the player's order
// (StartTestEngineClassesWith): the classes the binary installs (its own, the libraries' it stands
// on and the modules' it registered) and the modules' classes; once the message numbering and the
// game-manager table are set, the stored type converters, the loaders' transfers and the modules'
// start-up; then the classes' initialisation and the message matrix; then the script-binding stage
// of the libraries given (RegisterTestScriptBindings). StopTestEngineClasses takes that down again.
template<class InstallClasses>
void StartTestEngineClasses(InstallClasses installClasses, std::initializer_list<RegistrationEntry> libraries = {})
{
    StartTestEngineClassesWith(
        [&installClasses] {
            installClasses();
            RegisterModuleClasses();
        },
        [] {
            RegisterDefaultTypeConverters();
            InstallObjectModelTransfers();
            ModuleCallbackTables::CallInitializeCallbacks();
        });
    RegisterTestScriptBindings(libraries);
}

inline void StopTestEngineClasses()
{
    StopTestEngineClassesWith([] { ModuleCallbackTables::CallCleanupCallbacks(); });
}

// The same within the runtime's start-up and clean-up callbacks (the shared managers and tables
// the runtime makes before any class).
template<class InstallClasses>
void StartTestEngine(InstallClasses installClasses, std::initializer_list<RegistrationEntry> libraries = {})
{
    RuntimeInitCallbacks::ExecuteInitializations();
    StartTestEngineClasses(installClasses, libraries);
}

inline void StopTestEngine()
{
    StopTestEngineClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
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
