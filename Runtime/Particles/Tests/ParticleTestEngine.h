#pragma once

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/Behaviour.h"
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
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

// The engine as the particle tests and benchmarks need it, in the player's start-up order:
// classes (the object model's, the time and quality managers', the renderer, mesh and camera
// classes the particle renderer draws with, those installMoreClasses adds and the particle
// module's), module objects, class initialisation (which creates the particle manager), the
// message matrix, the render manager, the job queue and the time and quality managers.
inline void StartParticleEngine(void (*installMoreClasses)() = nullptr)
{
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    QualitySettings::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    Camera::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    RenderTexture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    Material::InstallClassCallbacks();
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
    RenderManager::InitializeClass();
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
    RenderManager::CleanupClass();
    ModuleCallbackTables::CallCleanupCallbacks();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
}
