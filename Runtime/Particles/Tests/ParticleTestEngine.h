#pragma once

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

// The engine as the particle tests and benchmarks need it, in the player's start-up order:
// classes (the object model's, the time and quality managers', the renderer, mesh and camera
// classes the particle renderer draws with, those installMoreClasses adds and the particle
// module's), module objects, class initialisation (which creates the particle manager), the
// message matrix, the render manager, the job queue and the time and quality managers.
inline void InstallParticleTestClasses(void (*installMoreClasses)())
{
    InstallSceneTestClasses();
    Behaviour::InstallClassCallbacks();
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
}

inline void StartParticleEngine(void (*installMoreClasses)() = nullptr)
{
    InitializeThreadTempAllocator();
    StartTestEngine([installMoreClasses] { InstallParticleTestClasses(installMoreClasses); });
    RenderManager::InitializeClass();
    CreateJobQueue();
    MakeTestGameManager(kGameManagerSlotTimeManager, kTimeManagerClassID);
    Object* quality = MakeTestGameManager(kGameManagerSlotQualitySettings, kQualitySettingsClassID);
    quality->SetDefaults();
    quality->AwakeAfterLoad(kDefaultAwakeFromLoad);
}

inline void StopParticleEngine()
{
    DestroyTestGameManagers({kGameManagerSlotQualitySettings, kGameManagerSlotTimeManager});
    DestroyJobQueue();
    RenderManager::CleanupClass();
    StopTestEngine();
}
