/*
 * Runs the text binding tests against a single managed runtime shared by the whole process. main
 * hands the environment to GoogleTest, which calls SetUp before the first test and TearDown after
 * the last. SetUp fills the image pointers that Call and EngineImage read, so tests may use those
 * two functions but static initialisers may not.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/ManagedTestHost.h"

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingTestClasses.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Text/ScriptBindings/Tests/TextBindingsTestSupport.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
ScriptingImage* s_EngineImage = nullptr;
ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;

// The one managed runtime of the process, with every internal call registered, ZolvaEngine.dll
// and TextBindingsTests.dll open, and the font and texture classes known to the scripting manager.
class TextBindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Comes first so that this thread is recorded as the main thread before the engine parts
        // start.
        Thread::InitMainThreadID();
        InitializeThreadTempAllocator();
        RuntimeInitCallbacks::ExecuteInitializations();
        CreateFileSystem();
        StartTestEngineClasses([] {
            InstallScriptingTestClasses();
            Texture::InstallClassCallbacks();
            Texture2D::InstallClassCallbacks();
            Shader::InstallClassCallbacks();
            Material::InstallClassCallbacks();
            Font::InstallClassCallbacks();
        });
        CreateBuiltinResourceManager();

        // The internal calls are registered before the runtime starts, so managed code finds them
        // from its first call on.
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterText});
        s_Manager = StartManagedTestRuntime(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "TextBindingsTests.dll"});
        // A fatal failure in an environment's SetUp makes GoogleTest skip the tests, but TearDown
        // still runs.
        ASSERT_NE(s_Manager, nullptr);
        s_EngineImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ZolvaEngine.dll");
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "TextBindingsTests.dll");
        ASSERT_NE(s_EngineImage, nullptr);
        ASSERT_NE(s_TestImage, nullptr);
    }

    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the managed runtime goes while the
        // engine classes its wrappers refer to still exist, and the initialisation callbacks are
        // undone last.
        StopManagedTestRuntime(s_Manager);
        DestroyBuiltinResourceManager();
        StopTestEngineClasses();
        DestroyFileSystem();
        RuntimeInitCallbacks::ExecuteCleanup();
    }
};
} // namespace

namespace TextBindingsTest
{
ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "TextBindingsTests", "TextCalls");
    EXPECT_NE(klass, nullptr);
    // The lookup goes by name and number of arguments, so overloads in TextCalls that differ just
    // in parameter types cannot be told apart here.
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    *exception = nullptr;
    // The expectations above record a failure without leaving the function; this return does, with
    // a null result and no exception.
    if (found == nullptr)
        return nullptr;
    // The target is null because the methods are static. Objects are passed as their own pointers,
    // value types as the address of the value.
    return ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), exception);
}

ScriptingImage* EngineImage()
{
    return s_EngineImage;
}
} // namespace TextBindingsTest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it, so it must come from new and
    // is not freed here.
    testing::AddGlobalTestEnvironment(new TextBindingsEnvironment);
    return RUN_ALL_TESTS();
}
