#include <gtest/gtest.h>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderManager.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderTestDevice.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTextureManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The object model with cameras, materials and shaders, in the engine's start-up order; the render
// manager lives as long as the engine.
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
    TimeManager::InstallClassCallbacks();
    PlayerSettings::InstallClassCallbacks();
    BuildSettings::InstallClassCallbacks();
    Camera::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    RenderTexture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Cubemap::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    Material::InstallClassCallbacks();
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();
    MessageHandler::Create();
    InstallObjectModelTransfers();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
    Object::CallPostInitializeClass();
    RenderManager::InitializeClass();
    TempRenderTextureManager::Create();
    // Materials ask the built-in resources for the error shader: it is made here from a one-pass
    // text under its built-in instance ID, so nothing is read from disk.
    CreatePathNamePersistentManager();
    CreateBuiltinResourceManager();
    GetBuiltinResourceManager().Initialize();
}

void MakeErrorShader()
{
    const InstanceID id = GetBuiltinResourceManager().FindInstanceID(Shader::kClassID, "Internal-ErrorShader.shader");
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, id, kMemShader, kCreateObjectDefault));
    shader->SetScriptText("Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Program \"vp\" { SubProgram { "
                          "\"error\" } } Program \"fp\" { SubProgram { \"error fragment\" } } } } }");
}

void StopEngine()
{
    // The error shader's programs go through a device, as they came.
    ScopedShaderTestDevice device;
    Shader::ProcessDeferredChecks();
    Shader::CleanupShaders();
    GetBuiltinResourceManager().DestroyAllResources();
    DestroyBuiltinResourceManager();
    DestroyPersistentManager();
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
    {
        // The error shader's programs are made on a device that accepts any program text.
        ScopedShaderTestDevice device;
        MakeErrorShader();
    }
    const int result = RUN_ALL_TESTS();
    StopEngine();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
