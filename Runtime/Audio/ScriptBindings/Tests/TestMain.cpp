/*
 * Hosts the managed audio tests in one process. main registers a global environment that brings up
 * the engine classes, the script bindings and the managed runtime before the first test and takes
 * them down after the last. The AudioBindingsHost functions are the tests' way into managed code:
 * they find a class by name in the test image and invoke its methods without an instance. They
 * read s_TestImage, so they can be used only once the environment's SetUp has opened it.
 */
#include <gtest/gtest.h>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/ScriptBindings/Tests/AudioBindingsTestSupport.h"
#include "Runtime/Audio/ScriptBindings/Tests/AudioScriptingTestClasses.h"
#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;

// The one managed runtime of the process, with every internal call registered, ZolvaEngine.dll
// and AudioBindingsTests.dll open and the object model's classes known to the scripting manager.
class AudioBindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        Thread::InitMainThreadID();
        RuntimeInitCallbacks::ExecuteInitializations();
        CreateFileSystem();
        // The callback installs the test classes and the audio class callbacks as part of starting
        // the engine classes.
        StartTestEngineClasses([] {
            InstallAudioScriptingTestClasses();
            InstallAudioFilterClassCallbacks();
            AudioReverbZone::InstallClassCallbacks();
        });

        // The internal calls are registered before the runtime starts, so they are in place before
        // managed code can ask for them.
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterAudio});
        s_Manager = StartManagedTestRuntime<AudioLogRecorder>(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "AudioBindingsTests.dll"});
        // A fatal failure in a global SetUp makes GoogleTest skip the tests, so they never run
        // with a missing manager or image.
        ASSERT_NE(s_Manager, nullptr);
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "AudioBindingsTests.dll");
        ASSERT_NE(s_TestImage, nullptr);
    }

    void TearDown() override
    {
        // Takes things down in the reverse order of SetUp: the managed runtime goes while the
        // engine classes still exist.
        StopManagedTestRuntime(s_Manager);
        StopTestEngineClasses();
        DestroyFileSystem();
        RuntimeInitCallbacks::ExecuteCleanup();
    }
};
} // namespace

namespace AudioBindingsHost
{
ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    return CallIn("AudioCalls", method, std::move(arguments), exception);
}

ScriptingObject* CallIn(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "AudioBindingsTests", className);
    EXPECT_NE(klass, nullptr) << className;
    // Methods are told apart by name and argument count alone, so a test class should not overload
    // a method with the same count.
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    *exception = nullptr;
    // A failed lookup returns null with a null exception, and only the expectations above tell it
    // from a method that returned null.
    if (found == nullptr)
        return nullptr;
    return ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), exception);
}

ScriptingClass* TestClass(const char* className)
{
    return ScriptingClassFromName(s_TestImage, "AudioBindingsTests", className);
}

// Gives the full name, such as "System.ArgumentException". A class outside any namespace comes out
// with a leading dot.
std::string ExceptionClass(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<none>";
    ScriptingClass* klass = ScriptingObjectGetClass(exception);
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
}
} // namespace AudioBindingsHost

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it.
    testing::AddGlobalTestEnvironment(new AudioBindingsEnvironment);
    return RUN_ALL_TESTS();
}
