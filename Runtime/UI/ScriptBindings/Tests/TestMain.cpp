/*
 * Boots one managed runtime for the whole test program and lets the tests call static managed
 * methods by name. The environment's SetUp fills the file-level pointers that the UIBindingsHost
 * functions read, so those functions work only once it has succeeded. Call finds and invokes a
 * method, and CallOk wraps it, turning an escaped exception into a test failure worded by
 * Describe.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Tests/StandIns/AnimatorStandIns.h"
#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics3D/Tests/StandIns/Physics3DStandIns.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "Runtime/UI/ScriptBindings/Tests/UIBindingsTestSupport.h"
#include "Runtime/UI/Tests/UITestSupport.h"
#include "Runtime/UI/UIRegistration.h"

namespace
{
ScriptingImage* s_EngineImage = nullptr;
ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;

class UIBindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        Thread::InitMainThreadID();
        CreateFileSystem();
        // The scripting classes and the script mapper beside the canvas classes.
        TimeManager::InstallClassCallbacks();
        TextAsset::InstallClassCallbacks();
        MonoScript::InstallClassCallbacks();
        MonoBehaviour::InstallClassCallbacks();
        MonoManager::InstallClassCallbacks();
        ScriptMapper::InstallClassCallbacks();
        StartUIClasses();
        ResolveGameManagerTableClassIDs();

        // The bindings are handed over before the runtime starts, so the internal calls are in
        // place by the time a test runs managed code.
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterUI,
                                    &RegisterPhysics3DStandIns, &RegisterAnimatorStandIns});
        s_Manager = StartManagedTestRuntime(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "UIBindingsTests.dll"});
        // A fatal failure leaves SetUp at once, and Google Test then runs none of the tests, so
        // they need not check these pointers themselves.
        ASSERT_NE(s_Manager, nullptr);
        s_EngineImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ZolvaEngine.dll");
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "UIBindingsTests.dll");
        ASSERT_NE(s_EngineImage, nullptr);
        ASSERT_NE(s_TestImage, nullptr);
    }

    void TearDown() override
    {
        // Shut-down goes in the reverse order of SetUp: runtime, classes, file system.
        StopManagedTestRuntime(s_Manager);
        StopUIClasses();
        DestroyFileSystem();
    }
};
} // namespace

namespace UIBindingsHost
{
ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    // The lookup goes by name and argument count, so a wrong number of arguments shows up as a
    // method that was not found.
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "UIBindingsTests", "UICalls");
    EXPECT_NE(klass, nullptr);
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    // EXPECT rather than ASSERT, because Google Test's fatal assertions cannot be used in a
    // function that returns a value; the null check below does the early exit.
    EXPECT_NE(found, nullptr) << method;
    *exception = nullptr;
    if (found == nullptr)
        return nullptr;
    // The methods are static, hence the null instance.
    return ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), exception);
}

ScriptingObject* CallOk(const char* method, std::vector<void*> arguments)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* result = Call(method, std::move(arguments), &exception);
    // The streamed text is evaluated only when the expectation fails, so Describe does not call
    // into managed code after a successful call.
    EXPECT_EQ(exception, nullptr) << method << " threw " << Describe(exception);
    return result;
}

std::string Describe(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<none>";
    ScriptingClass* klass = ScriptingObjectGetClass(exception);
    ScriptingException* inner = nullptr;
    // An exception thrown by the getter itself ends up in inner and is not reported.
    ScriptingObject* message = ScriptingMethodInvoke(ScriptingClassFindMethod(klass, "get_Message", 0), exception, nullptr, &inner);
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass) + ": " +
           ScriptingStringToStdString(static_cast<ScriptingString*>(message));
}

ScriptingImage* EngineImage()
{
    return s_EngineImage;
}
} // namespace UIBindingsHost

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Google Test takes ownership of the environment, so nothing here deletes it; it has to be
    // added before RUN_ALL_TESTS.
    testing::AddGlobalTestEnvironment(new UIBindingsEnvironment);
    return RUN_ALL_TESTS();
}
