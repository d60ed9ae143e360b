#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/RenamedFieldRegistry.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The object model with the camera classes, in the engine's start-up order: classes, message
// numbering, class initialisation, then the message matrix. The render manager lives as long as
// the engine, as the graphics settings' class callbacks make it in the player.
void StartEngine()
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
    Camera::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    CameraMessageRecorder::InstallClassCallbacks();
    RenderObjectTestBehaviour::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    RenderTexture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Cubemap::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    Material::InstallClassCallbacks();
    PlayerSettings::InstallClassCallbacks();
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();
    MessageHandler::Create();
    InstallObjectModelTransfers();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    Object::CallPostInitializeClass();
    RenderManager::InitializeClass();
    TempRenderTextureManager::Create();
    // Cameras cull on the workers, as after the player's graphics start-up.
    CreateJobQueue();
}

void StopEngine()
{
    DestroyJobQueue();
    TempRenderTextureManager::Destroy();
    RenderManager::CleanupClass();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartEngine();
    const int result = RUN_ALL_TESTS();
    StopEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
