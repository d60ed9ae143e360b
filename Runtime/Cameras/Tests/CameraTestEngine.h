#pragma once

// The object model with the camera, texture and shader classes, started and stopped in the
// engine's order for test and benchmark binaries: a binary installs the classes of its own on top
// of InstallCameraTestClasses() before StartCameraTestEngine(). The render manager lives as long
// as the engine, as the graphics settings' class callbacks make it in the player; the temporary
// render-texture pool goes with the render-texture class.

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Texture2D.h"

inline void InstallCameraTestClasses()
{
    InstallSceneTestClasses();
    Behaviour::InstallClassCallbacks();
    PlayerSettings::InstallClassCallbacks();
    Camera::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    RenderTexture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    Material::InstallClassCallbacks();
}

// The test engine over the classes installed so far, then the render manager and the pool.
inline void StartCameraTestEngine()
{
    StartTestEngineClasses([] {});
    Object::CallPostInitializeClass();
    RenderManager::InitializeClass();
    TempRenderTextureManager::Create();
}

inline void StopCameraTestEngine()
{
    RenderManager::CleanupClass();
    StopTestEngineClasses();
}
