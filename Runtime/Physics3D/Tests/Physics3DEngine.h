#pragma once

// The engine start-up the module's tests and benchmark share: the object model's classes, the
// physics module (whose class start-up brings up the kit), the job queue, and a time and a physics
// manager in their slots.

#include <sched.h>

#include <cstdlib>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/Physics3DModule.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

// Confined to one processor (ZOLVA_TEST_ONE_CPU set) the job queue has no worker: the kit's tasks
// then run only in the main thread's wait loop. installClasses adds the caller's own classes.
inline void StartPhysicsEngine(void (*installClasses)())
{
    if (std::getenv("ZOLVA_TEST_ONE_CPU") != nullptr)
    {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        {
            int first = 0;
            while (!CPU_ISSET(first, &allowed))
                ++first;
            CPU_ZERO(&allowed);
            CPU_SET(first, &allowed);
            sched_setaffinity(0, sizeof(allowed), &allowed);
        }
    }
    CreateJobQueue();
    RuntimeInitCallbacks::ExecuteInitializations();
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    if (installClasses != nullptr)
        installClasses();
    RegisterModuleCallbacks_Physics();
    RegisterModuleClasses();
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();

    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    ModuleCallbackTables::CallInitializeCallbacks();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();

    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object* manager = Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(kGameManagerSlotPhysicsManager, manager);
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

inline void StopPhysicsEngine()
{
    for (int slot : {kGameManagerSlotPhysicsManager, kGameManagerSlotTimeManager})
        DestroySingleObject(GetGameManagerAt(slot));
    ModuleCallbackTables::CallCleanupCallbacks();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
    DestroyJobQueue();
}
