/*
 * Runs the scripting tests inside one live managed runtime and gives them helpers to reach it.
 * main registers a global gtest environment, whose SetUp starts the runtime, opens the engine and
 * test images and wakes a MonoManager, leaving the results in file-level pointers. The
 * ScriptingTest accessors read those pointers, so they are usable only after SetUp has succeeded.
 * While a LogRecorder exists, the log hook appends messages to its entries, and SetUp uses one to
 * keep what the manager logs on waking.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Mono/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

void RegisterTestInternalCalls();

namespace
{
// The scripting layer's engine classes join the class table the checked-read environment builds.
const bool g_ScriptingClassesRegistered = [] {
    // Runs during static initialization, before main, so the callbacks are installed by the time
    // SetUp produces a MonoManager.
    Behaviour::InstallClassCallbacks();
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
    RuntimeInitializeOnLoadManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    DelayedCallManager::InstallClassCallbacks();
    return true;
}();

ScriptingImage* s_Image = nullptr;
MonoManager* s_Manager = nullptr;
std::vector<RecordedLogEntry> s_ManagerStartupLog;
// Points to the live recorder without owning it. There is one slot, so recorders must not overlap:
// a second one takes over the messages, and destroying either clears the slot and both hooks.
LogRecorder* s_ActiveRecorder = nullptr;

void RecordLogEntry(const char* text, int errorNum, const char* file, int line, int mode, int instanceID, int, void*)
{
    if (s_ActiveRecorder != nullptr)
        s_ActiveRecorder->entries.push_back(RecordedLogEntry{text, file, line, mode, instanceID, errorNum});
}

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}
ScriptingImage* s_EngineImage = nullptr;

class ScriptingRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterTestInternalCalls();
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking});
        const char* argv[] = {""};
        // A failed ASSERT leaves SetUp at once, so the steps below can rely on the runtime and
        // both images.
        ASSERT_TRUE(InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv));
        s_EngineImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ZolvaEngine.dll");
        s_Image = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ScriptingTests.dll");
        ASSERT_NE(s_EngineImage, nullptr);
        ASSERT_NE(s_Image, nullptr);

        // The stack-trace hook attaches managed traces on the main thread only.
        Thread::InitMainThreadID();
        s_Manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(s_Manager, nullptr);
        // Must be filled before the manager wakes below. Besides the two images opened above, it
        // holds an empty name and one that SetUp does not open itself, so the manager meets those
        // entries while the recorder is listening.
        s_Manager->GetAssemblyNames() = {"ZolvaEngine.dll", "", "ScriptingTests.dll", "Missing.dll"};
        LogRecorder recorder;
        s_Manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
        // Copied out because the recorder is destroyed when SetUp returns, and its entries go with
        // it.
        s_ManagerStartupLog = recorder.entries;
    }

    void TearDown() override
    {
        StopManagedTestRuntime(s_Manager);
    }
};
}

LogRecorder::LogRecorder()
{
    s_ActiveRecorder = this;
    SetPostLogHook(&RecordLogEntry);
    SetConsoleHook(&SilenceConsole);
}

LogRecorder::~LogRecorder()
{
    // The hooks are reset to null, not to whatever was installed before the recorder.
    SetConsoleHook(nullptr);
    SetPostLogHook(nullptr);
    s_ActiveRecorder = nullptr;
}

// Keeps log order and matches case-sensitively anywhere in the text; an empty needle matches every
// entry. With the texts "a1", "b" and "a2", the needle "a" gives "a1" and "a2".
std::vector<RecordedLogEntry> LogRecorder::Matching(const std::string& needle) const
{
    std::vector<RecordedLogEntry> found;
    for (const RecordedLogEntry& entry : entries)
    {
        if (entry.text.find(needle) != std::string::npos)
            found.push_back(entry);
    }
    return found;
}

namespace ScriptingTest
{
MonoManager& Manager()
{
    return *s_Manager;
}

const std::vector<RecordedLogEntry>& ManagerStartupLog()
{
    return s_ManagerStartupLog;
}

ScriptingImage* Image()
{
    return s_Image;
}

ScriptingImage* EngineImage()
{
    return s_EngineImage;
}

// Adds no expectation, unlike Class and CoreClass, so a failed lookup is left for the caller to
// check.
ScriptingClass* EngineClass(const char* name)
{
    return ScriptingClassFromName(EngineImage(), "ZolvaEngine", name);
}

ScriptingClass* Class(const char* name)
{
    ScriptingClass* klass = ScriptingClassFromName(s_Image, "ScriptingTests", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

ScriptingClass* CoreClass(const char* nameSpace, const char* name)
{
    ScriptingClass* klass = ScriptingClassFromName(ScriptingGetCoreLibraryImage(), nameSpace, name);
    EXPECT_NE(klass, nullptr) << nameSpace << "." << name;
    return klass;
}

ScriptingObject* InvokeStatic(const char* className, const char* method, int parameterCount, void** arguments, ScriptingException** exception)
{
    // The lookup goes by name and parameter count, so overloads with equal counts cannot be told
    // apart here.
    ScriptingMethod* found = ScriptingClassFindMethod(Class(className), method, parameterCount);
    EXPECT_NE(found, nullptr) << className << "::" << method;
    if (found == nullptr)
        return nullptr;
    return ScriptingMethodInvoke(found, nullptr, arguments, exception);
}

std::string ExceptionMessage(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<no exception>";
    ScriptingMethod* getter = ScriptingClassFindMethod(ScriptingObjectGetClass(exception), "get_Message", 0);
    ScriptingException* inner = nullptr;
    ScriptingObject* message = ScriptingMethodInvoke(getter, exception, nullptr, &inner);
    return ScriptingStringToStdString(static_cast<ScriptingString*>(message));
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // gtest takes ownership of the environment, so it is not deleted here. Its SetUp runs inside
    // RUN_ALL_TESTS, before the first test.
    testing::AddGlobalTestEnvironment(new ScriptingRuntimeEnvironment);
    return RUN_ALL_TESTS();
}
