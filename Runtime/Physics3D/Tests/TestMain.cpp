#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/Cameras/ScriptBindings/CameraBindings.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/Mesh.h"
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
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/KitServices.h"
#include "Runtime/Physics3D/Physics3DModule.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Tests/Physics3DTestSupport.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"
#include "Runtime/Shaders/ScriptBindings/MaterialBindings.h"
#include "Runtime/Textures/ScriptBindings/TextureBindings.h"

namespace
{
// The engine's start-up order: classes, module classes, class initialisation (which starts the
// kit), then the project managers.
void StartEngine()
{
    // Confined to one processor the job queue has no worker: the kit's tasks then run only in the
    // main thread's wait loop.
    if (std::getenv("ZOLVA_TEST_ONE_CPU") != nullptr)
    {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        {
            int first = 0;
            while (!CPU_ISSET(first, &allowed))
                ++first;
            CPU_ZERO(&allowed);
            CPU_SET(first, &allowed);
            sched_setaffinity(0, sizeof(allowed), &allowed);
        }
    }
    CreateJobQueue();
    RuntimeInitCallbacks::ExecuteInitializations();
    GameObject::InstallClassCallbacks();
    Component::InstallClassCallbacks();
    Transform::InstallClassCallbacks();
    Behaviour::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
    Mesh::InstallClassCallbacks();
    EditorExtension::InstallClassCallbacks();
    NamedObject::InstallClassCallbacks();
    GameManager::InstallClassCallbacks();
    GlobalGameManager::InstallClassCallbacks();
    LevelGameManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    RegisterModuleCallbacks_Physics();
    RegisterModuleClasses();
    Object::RegisterClassCallbacks(kMessageMaskClassID, &MessageMask::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(kMaterialFreeColliderClassID, &MaterialFreeCollider::RegisterClass, nullptr, nullptr,
                                   nullptr);
    Object::InitializeAllClasses();
    RegisterDefaultTypeConverters();

    MessageHandler::Create();
    ResolveGameManagerTableClassIDs();
    InstallObjectModelTransfers();
    ModuleCallbackTables::CallInitializeCallbacks();
    Object::CallInitializeClass();
    GetMessageHandler()->Build();

    SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object* manager = Object::Produce(kPhysicsManagerClassID, 0, kMemBaseObject, kCreateObjectDefault);
    SetGameManagerAt(kGameManagerSlotPhysicsManager, manager);
    manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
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
    manager->GetAssemblyNames() = {"ZolvaEngine.dll", "Physics3DTests.dll"};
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
    for (int slot : {kGameManagerSlotPhysicsManager, kGameManagerSlotTimeManager})
        DestroySingleObject(GetGameManagerAt(slot));
    ModuleCallbackTables::CallCleanupCallbacks();
    Object::CleanupAllClasses();
    MessageHandler::Destroy();
    RuntimeInitCallbacks::ExecuteCleanup();
    DestroyJobQueue();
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
    // Every kit block goes back when the kit shuts down.
    if (const int64_t live = GetKitAllocator().GetLiveBlockCount(); live != 0)
    {
        std::fprintf(stderr, "%lld kit blocks are still allocated after shut-down\n", static_cast<long long>(live));
        result = 1;
    }
    return result;
}
