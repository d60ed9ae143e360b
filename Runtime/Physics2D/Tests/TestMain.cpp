#include <gtest/gtest.h>

#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Meshes/ScriptBindings/RendererBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Networking/ScriptBindings/WWWBindings.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Tests/ContactRecorder.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The engine's start-up order: classes, message numbering, module objects, class initialisation
// (which creates the 2D world), then the message matrix and the project managers.
void StartEngine()
{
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
    Behaviour::InstallClassCallbacks();
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
    Renderer::InstallClassCallbacks();
    SpriteRenderer::InstallClassCallbacks();
    Texture::InstallClassCallbacks();
    Texture2D::InstallClassCallbacks();
    Sprite::InstallClassCallbacks();
    RegisterModuleCallbacks_Physics2D();
    RegisterModuleClasses();
    Object::RegisterClassCallbacks(kContactRecorderClassID, &ContactRecorder::RegisterClass, &ContactRecorder::InitializeClass,
                                   nullptr, nullptr);
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();

    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    ModuleCallbackTables::CallInitializeCallbacks();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();

    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object* settings = Object::Produce(kPhysics2DSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault);
    settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
    SetGameManagerAt(kGameManagerSlotPhysics2DSettings, settings);
}

// The managed runtime with the engine's assembly and the test scripts; it boots once per process.
MonoManager* StartScripting()
{
    RegisterScriptingBindings();
    RegisterPlayerScriptingBindings();
    RegisterTextureScriptingBindings();
    RegisterMaterialScriptingBindings();
    RegisterRendererScriptingBindings();
    RegisterCameraScriptingBindings();
    RegisterWWWScriptingBindings();
    const char* argv[] = {""};
    if (!InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv))
        return nullptr;
    Thread::InitMainThreadID();
    auto* manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"ZolvaEngine.dll", "Physics2DTests.dll"};
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return manager;
}

void StopScripting(MonoManager* manager)
{
    DestroySingleObject(manager);
    ShutdownScriptingRuntime();
}

void StopEngine()
{
    for (int slot : {kGameManagerSlotPhysics2DSettings, kGameManagerSlotTimeManager})
        DestroySingleObject(GetGameManagerAt(slot));
    ModuleCallbackTables::CallCleanupCallbacks();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    StartEngine();
    MonoManager* scripting = StartScripting();
    if (scripting == nullptr)
        return 1;
    int result = RUN_ALL_TESTS();
    StopScripting(scripting);
    StopEngine();
    return result;
}
