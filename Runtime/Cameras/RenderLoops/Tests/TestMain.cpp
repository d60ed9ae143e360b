#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The object classes materials and shaders work with, in the engine's start-up order.
void StartObjectClasses()
{
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    PlayerSettings::InstallClassCallbacks();
    BuildSettings::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Cubemap::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    Material::InstallClassCallbacks();
    Object::InitializeAllClasses();
    MessageHandler::Create();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();
}

void StopObjectClasses()
{
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    RuntimeInitCallbacks::ExecuteInitializations();
    StartObjectClasses();
    const int result = RUN_ALL_TESTS();
    StopObjectClasses();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
