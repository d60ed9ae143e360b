/*
 * Hosts the managed runtime for the bindings tests and implements the helpers they share. Class
 * callbacks are installed during static initialisation; then main registers an environment whose
 * SetUp binds the internal calls, starts the runtime, loads the assemblies and creates a tag
 * manager before the first test. The images found there are kept in file-level pointers, through
 * which Call finds the managed test classes. Log capture goes through one active recorder that the
 * hooks write to.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Serialization/Tests/CoreObjectTestSupport.h"

#include "Runtime/Animation/Tests/StandIns/AnimatorStandIns.h"
#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptBindings/Tests/CallRecorders.h"
#include "Runtime/Mono/ScriptBindings/Tests/ScriptedLibraries.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Physics3D/Tests/StandIns/Physics3DStandIns.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/AssetBundle.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// Runs before main, so the callbacks are in place when SetUp produces its managers and the tests
// their objects.
const bool g_ScriptingClassesRegistered = [] {
    Behaviour::InstallClassCallbacks();
    MonoBehaviour::InstallClassCallbacks();
    TextAsset::InstallClassCallbacks();
    MonoScript::InstallClassCallbacks();
    MonoManager::InstallClassCallbacks();
    TagManager::InstallClassCallbacks();
    TimeManager::InstallClassCallbacks();
    DelayedCallManager::InstallClassCallbacks();
    InputManager::InstallClassCallbacks();
    AssetBundle::InstallClassCallbacks();
    return true;
}();

ScriptingImage* s_EngineImage = nullptr;
ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;
TagManager* s_TagManager = nullptr;
// The recorder now in scope, or null. It is not owned: the constructor sets it and the destructor
// clears it.
BindingsLogRecorder* s_ActiveRecorder = nullptr;

void RecordLogEntry(const char* text, int, const char* file, int line, int mode, int instanceID, int, void*)
{
    if (s_ActiveRecorder != nullptr)
        s_ActiveRecorder->entries.push_back(BindingsLogEntry{text, file, line, mode, instanceID});
}

// Takes the console's place while a recorder is active, so that expected errors do not clutter the
// test output.
int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

class BindingsRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The libraries every scripted process links, the stand-ins of the modules this binary lacks
        // and every module added SCRIPTED.
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterPhysics3DStandIns,
                                    &RegisterAnimatorStandIns});
        RegisterTestScriptBindings(ScriptedLibraryEntries());
        RegisterDownloadCoroutineHooks();
        BindingsTest::BindCallRecorders();
        // A machine locale with a decimal comma: scripts must not see it.
        setenv("LANG", "de_DE.UTF-8", 1);
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv));
        Thread::InitMainThreadID();
        s_Manager = static_cast<MonoManager*>(Object::Produce(MonoManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(s_Manager, nullptr);
        // The names must be in place before AwakeAfterLoad below, and the images are opened after
        // it.
        s_Manager->GetAssemblyNames() = {"ZolvaEngine.dll", "BindingsTests.dll"};
        {
            // Scoped to this block: log output is captured while the manager awakes, and the hooks
            // are removed again before the first test.
            BindingsLogRecorder quiet;
            s_Manager->AwakeAfterLoad(kDefaultAwakeFromLoad);
        }
        s_EngineImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ZolvaEngine.dll");
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "BindingsTests.dll");
        ASSERT_NE(s_EngineImage, nullptr);
        ASSERT_NE(s_TestImage, nullptr);

        s_TagManager = static_cast<TagManager*>(Object::Produce(kTagManagerClassID, 0, kMemManager, kCreateObjectDefault));
        s_TagManager->RegisterDefaultTagsAndLayers();
        s_TagManager->RegisterLayer(9, "Props");
        SetGameManagerAt(kGameManagerSlotTagManager, s_TagManager);
    }

    void TearDown() override
    {
        // The slot is emptied before its manager is destroyed, and the runtime stops last, after
        // the native objects made here are gone.
        SetGameManagerAt(kGameManagerSlotTagManager, nullptr);
        DestroySingleObject(s_TagManager);
        StopManagedTestRuntime(s_Manager);
    }
};
}

// Only one recorder may be alive at a time. The destructor sets the hooks to null instead of
// restoring earlier ones, so an inner recorder would leave an outer one deaf for the rest of its
// life.
BindingsLogRecorder::BindingsLogRecorder()
{
    s_ActiveRecorder = this;
    SetPostLogHook(&RecordLogEntry);
    SetConsoleHook(&SilenceConsole);
}

BindingsLogRecorder::~BindingsLogRecorder()
{
    SetConsoleHook(nullptr);
    SetPostLogHook(nullptr);
    s_ActiveRecorder = nullptr;
}

namespace BindingsTest
{
ScriptingImage* EngineImage()
{
    return s_EngineImage;
}

ScriptingImage* TestImage()
{
    return s_TestImage;
}

// Finds a static method by name and argument count in the test assembly and invokes it without an
// instance. The arguments vector holds managed objects as they are and value types as addresses. A
// class or method that is not found fails the test and returns null with no exception set, so a
// misspelt name does not crash the run.
ScriptingObject* Call(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "BindingsTests", className);
    EXPECT_NE(klass, nullptr) << className;
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << className << "::" << method;
    *exception = nullptr;
    if (found == nullptr)
        return nullptr;
    return ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), exception);
}

// For calls that must not throw. The result is returned even after a failure, because EXPECT_EQ
// records the error and goes on.
ScriptingObject* CallOk(const char* className, const char* method, std::vector<void*> arguments)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* result = Call(className, method, std::move(arguments), &exception);
    EXPECT_EQ(exception, nullptr) << className << "::" << method << " threw " << Describe(exception);
    return result;
}

ScriptingObject* Wrap(Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

// Null stays null, which lets a test pass a null string to managed code.
ScriptingString* Str(const char* text)
{
    return text != nullptr ? ScriptingStringNew(text) : nullptr;
}

std::string ToString(ScriptingObject* string)
{
    return ScriptingStringToStdString(static_cast<ScriptingString*>(string));
}

std::string Describe(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<none>";
    ScriptingClass* klass = ScriptingObjectGetClass(exception);
    ScriptingMethod* getter = ScriptingClassFindMethod(klass, "get_Message", 0);
    ScriptingException* inner = nullptr;
    ScriptingObject* message = ScriptingMethodInvoke(getter, exception, nullptr, &inner);
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass) + ": " + ToString(message);
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Google Test takes ownership of the environment and deletes it, so it must not be freed here.
    testing::AddGlobalTestEnvironment(new BindingsRuntimeEnvironment);
    return RUN_ALL_TESTS();
}
