#pragma once

#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

// The engine as the particle tests and benchmarks need it, in the player's start-up order:
// classes (the object model's, the time and quality managers', those installMoreClasses adds and
// the particle module's), module objects, class initialisation (which creates the particle
// manager), the message matrix, the job queue and the time and quality managers.
inline void StartParticleEngine(void (*installMoreClasses)() = nullptr)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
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
    QualitySettings::InstallClassCallbacks();
    if (installMoreClasses != nullptr)
        installMoreClasses();
    RegisterModuleCallbacks_ParticleSystem();
    RegisterModuleClasses();
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();

    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    ModuleCallbackTables::CallInitializeCallbacks();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    CreateJobQueue();

    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object* quality = Object::Produce(kQualitySettingsClassID, 0, kMemBaseObject, kCreateObjectDefault);
    quality->SetDefaults();
    quality->AwakeAfterLoad(kDefaultAwakeFromLoad);
    SetGameManagerAt(kGameManagerSlotQualitySettings, quality);
}

inline void StopParticleEngine()
{
    for (int slot : {kGameManagerSlotQualitySettings, kGameManagerSlotTimeManager})
        DestroySingleObject(GetGameManagerAt(slot));
    DestroyJobQueue();
    ModuleCallbackTables::CallCleanupCallbacks();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
}
