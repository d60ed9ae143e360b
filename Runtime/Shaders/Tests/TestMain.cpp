#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tests/StaticNames.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"

// Built while static initialisers run, before the registry exists: its request waits in the
// start-up queue.
FastPropertyName g_StaticFirstName("_ZolvaStaticFirst");
FastPropertyName g_StaticSecondName("_ZolvaStaticSecond");
int32_t g_StaticFirstBeforeStartup = 0;
int32_t g_StaticSecondBeforeStartup = 0;
int32_t g_StaticFirstAfterStartup = 0;
int32_t g_StaticSecondAfterStartup = 0;
std::string g_StaticFirstNameAfterStartup;

namespace
{
// The object classes sheets and time built-ins work with (textures and the time manager), and
// this library's own.
void InstallClasses()
{
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    PlayerSettings::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Cubemap::InstallClassCallbacks();
    Texture3D::InstallClassCallbacks();
    SparseTexture::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    Shader::InstallClassCallbacks();
    ScriptMapper::InstallClassCallbacks();
    CGProgram::InstallClassCallbacks();
    Material::InstallClassCallbacks();
    ProceduralMaterial::InstallClassCallbacks();
    ProceduralTexture::InstallClassCallbacks();
    SubstanceArchive::InstallClassCallbacks();
    ShaderVariantCollection::InstallClassCallbacks();
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    InitializeThreadTempAllocator();
    g_StaticFirstBeforeStartup = g_StaticFirstName.index;
    g_StaticSecondBeforeStartup = g_StaticSecondName.index;
    // The runtime start-up: creates the global shader state, the name registry and the log-once
    // memory.
    RuntimeInitCallbacks::ExecuteInitializations();
    g_StaticFirstAfterStartup = g_StaticFirstName.index;
    g_StaticSecondAfterStartup = g_StaticSecondName.index;
    g_StaticFirstNameAfterStartup = g_StaticFirstName.GetName();
    // The procedural output cache keeps its files in the download cache.
    CreateFileSystem();
    StartTestEngineClasses(&InstallClasses);
    const int result = RUN_ALL_TESTS();
    StopTestEngineClasses();
    DestroyFileSystem();
    RuntimeInitCallbacks::ExecuteCleanup();
    return result;
}
