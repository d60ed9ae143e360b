/*
 * Hosts the binding tests in one process with a single particle engine and managed runtime. The
 * environment brings both up before the first test and keeps the runtime's manager and the test
 * image in file-level pointers; the helpers at the end use that image to call script methods and
 * name their exceptions. The helpers therefore work only between SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Particles/ParticlesRegistration.h"
#include "Runtime/Particles/ScriptBindings/Tests/ParticleBindingsTestSupport.h"
#include "Runtime/Particles/Tests/ParticleTestEngine.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// Passed to StartParticleEngine as a callback, so the scripting classes are installed as part of
// the engine's own start.
void InstallScriptingClasses()
{
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
}

ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;

// The engine with the particle module, its job queue and clocks, and the one managed runtime of
// the process with every internal call registered and the test scripts open.
class ParticleBindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        Thread::InitMainThreadID();
        StartParticleEngine(&InstallScriptingClasses);
        CreateFileSystem();

        // The bindings are registered before the runtime starts, because the runtime runs the
        // registered list as it starts.
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterParticles});
        // The engine assembly names types of modules this process does not start.
        s_Manager = StartManagedTestRuntime<LogCapture>(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "ParticleBindingsTests.dll"});
        // A failed ASSERT returns from SetUp, so no image is opened without a runtime.
        ASSERT_NE(s_Manager, nullptr);
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ParticleBindingsTests.dll");
        ASSERT_NE(s_TestImage, nullptr);
    }

    void TearDown() override
    {
        // The runtime goes first, while the engine and file system it was started on still exist.
        StopManagedTestRuntime(s_Manager);
        StopParticleEngine();
        DestroyFileSystem();
    }
};
} // namespace

ScriptingException* CallParticleScript(const char* method, std::vector<void*> arguments)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "ParticleBindingsTests", "ParticleCalls");
    EXPECT_NE(klass, nullptr);
    // Found by name and argument count, so an overload with another count does not match.
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    ScriptingException* exception = nullptr;
    // EXPECT does not stop the function, hence the null check. A failed lookup also returns null,
    // just like a call without an exception; the failed EXPECT is what marks the test. The null
    // instance is right for static methods.
    if (found != nullptr)
        ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
    return exception;
}

std::string ScriptingExceptionClass(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<none>";
    ScriptingClass* klass = ScriptingObjectGetClass(exception);
    // Gives, for example, "System.NullReferenceException", the form the tests compare with.
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment, so it is not deleted here. Its SetUp runs
    // inside RUN_ALL_TESTS, so it must be added before that call.
    testing::AddGlobalTestEnvironment(new ParticleBindingsEnvironment);
    return RUN_ALL_TESTS();
}
