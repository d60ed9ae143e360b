#pragma once

// The object model with the camera, texture and shader classes, started and stopped in the
// engine's order for test and benchmark binaries: a binary installs the classes of its own on top
// of InstallCameraTestClasses() before StartCameraTestEngine(). The render manager lives as long
// as the engine, as the graphics settings' class callbacks make it in the player; the temporary
// render-texture pool goes with the render-texture class.

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Texture2D.h"

inline void InstallCameraTestClasses()
{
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
    PlayerSettings::InstallClassCallbacks();
    Camera::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    RenderTexture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    Material::InstallClassCallbacks();
}

// Classes, message numbering, class initialisation, then the message matrix.
inline void StartCameraTestEngine()
{
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();
    MessageHandler::Create();
    InstallObjectModelTransfers();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    Object::CallPostInitializeClass();
    RenderManager::InitializeClass();
    TempRenderTextureManager::Create();
}

inline void StopCameraTestEngine()
{
    RenderManager::CleanupClass();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
}
