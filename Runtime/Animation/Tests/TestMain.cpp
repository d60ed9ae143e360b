#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationRegistration.h"
#include "Runtime/Animation/Tests/MotionUser.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBindings/InternalCallBindings.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/ScriptBindings/PlayerBindings.h"
#include "Runtime/Serialization/CoreObjectTransfers.h"
#include "Runtime/Serialization/TypeConverterRegistry.h"

namespace
{
MonoManager* s_Manager = nullptr;

// The engine's start-up order with the animation module, then the one managed runtime of the
// process with the engine assembly and the test behaviours.
class AnimationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        Thread::InitMainThreadID();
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
        MeshRenderer::InstallClassCallbacks();
        RegisterAnimation(RegistrationStage::kClasses);
        RegisterAnimation(RegistrationStage::kModules);
        RegisterModuleClasses();
        Object::RegisterClassCallbacks(kMotionUserClassID, &MotionUser::RegisterClass, &MotionUser::InitializeClass, nullptr, nullptr);
        Object::InitializeAllClasses();
        RegisterDefaultTypeConverters();

        MessageHandler::Create();
        ResolveGameManagerTableClassIDs();
        InstallObjectModelTransfers();
        ModuleCallbackTables::CallInitializeCallbacks();
        Object::CallInitializeClass();
        GetMessageHandler()->Build();
        SetGameManagerAt(kGameManagerSlotTimeManager, Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));

        RegisterScriptingBindings();
        RegisterPlayerScriptingBindings();
        RegisterAnimation(RegistrationStage::kScriptBindings);
        // The engine assembly names types of modules this process does not start.
        s_Manager = StartManagedTestRuntime<LogCapture>(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "AnimationTests.dll"});
        ASSERT_NE(s_Manager, nullptr);
    }

    void TearDown() override
    {
        StopManagedTestRuntime(s_Manager);
        DestroySingleObject(GetGameManagerAt(kGameManagerSlotTimeManager));
        ModuleCallbackTables::CallCleanupCallbacks();
        Object::CleanupAllClasses();
        MessageHandler::Destroy();
        RuntimeInitCallbacks::ExecuteCleanup();
    }
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new AnimationEnvironment);
    return RUN_ALL_TESTS();
}
