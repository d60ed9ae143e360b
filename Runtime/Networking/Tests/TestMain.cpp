/*
 * Runs the networking test binary, or acts as a helper child process when the command line asks
 * for it. Class installers run during static initialisation; main then registers an environment
 * that starts the scripting runtime before the first test and stops it after the last. That
 * environment fills one file-wide class pointer, and the CloudTest helpers use it to create
 * receivers and call static managed methods. The helpers therefore work only between the
 * environment's SetUp and TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Serialization/Tests/CheckedTestSupport.h"

#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Networking/CloudServices/CloudServiceHandlerBehaviour.h"
#include "Runtime/Networking/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Networking/Tests/BlockSaverChild.h"
#include "Runtime/Networking/Tests/CloudTestSupport.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

namespace
{
// Installed before the checked-read environment initialises the class table.
const bool g_CloudClassesInstalled = [] {
    RegisterNetworkingClassInstallers();
    Behaviour::InstallClassCallbacks();
    CloudWebServicesManager::InstallClassCallbacks();
    CloudServiceHandlerBehaviour::InstallClassCallbacks();
    return true;
}();

ScriptingClass* s_ReceiverClass = nullptr;

class ManagedRuntimeEnvironment : public testing::Environment
{
public:
    // The runtime has to be up before the assembly can be opened, and the class lookup needs that
    // assembly's image. Each ASSERT returns at once, so a later step never runs on a null image.
    void SetUp() override
    {
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv));
        Thread::InitMainThreadID();
        ScriptingImage* image = ScriptingAssemblyGetImage(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/CloudServicesTests.dll"));
        ASSERT_NE(image, nullptr);
        s_ReceiverClass = ScriptingClassFromName(image, "CloudTests", "DownloadReceiver");
        ASSERT_NE(s_ReceiverClass, nullptr);
    }

    void TearDown() override { ShutdownScriptingRuntime(); }
};
} // namespace

namespace CloudTest
{
ScriptingClass* ReceiverClass()
{
    return s_ReceiverClass;
}

ScriptingObject* NewReceiver()
{
    return ScriptingObjectNew(s_ReceiverClass);
}

ScriptingObject* CallStatic(const char* method)
{
    ScriptingInvocation invocation(s_ReceiverClass, method);
    return invocation.InvokeIgnoringException();
}

// The managed method has to return a 32-bit int. It arrives boxed, so the value is read
// kScriptingBoxedValueOffset bytes past the start of the object.
int CallStaticInt(const char* method)
{
    ScriptingObject* boxed = CallStatic(method);
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(boxed) + kScriptingBoxedValueOffset);
}

std::string CallStaticString(const char* method)
{
    return ScriptingStringToStdString(reinterpret_cast<ScriptingString*>(CallStatic(method)));
}
} // namespace CloudTest

int main(int argc, char** argv)
{
    // Checked before GoogleTest sees the arguments, so a child started with the mode and one
    // argument runs no tests and never starts the managed runtime.
    if (argc == 3 && strcmp(argv[1], CloudTest::kBlockSaverMode) == 0)
        return CloudTest::RunBlockSaver(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it, so it must come from new and
    // is not deleted here.
    testing::AddGlobalTestEnvironment(new ManagedRuntimeEnvironment);
    return RUN_ALL_TESTS();
}
