/*
 * Boots a small engine with a managed runtime for the whole test program and supplies the helpers
 * the tests call scripts with. The environment creates the time, delayed call and tag managers
 * once and publishes them in the game manager slots; tests share them through file-level pointers.
 * Script calls narrow down from a general lookup and invoke to variants that fail on exceptions or
 * convert the result to text. Time moves when a test steps frames, and log lines are kept while a
 * recorder is alive.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Game/Tests/GameTestSupport.h"
#include "Runtime/Animation/Tests/StandIns/AnimatorStandIns.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioRegistration.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptBindings/Tests/AudioScriptingTestClasses.h"
#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Startup/RuntimeInitCallbacks.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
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
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/BehaviourManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics3D/Tests/StandIns/Physics3DStandIns.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/ResourceManager.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
// A user tag's number; the built-in tags use the numbers below 20000.
const int kSoundTag = 20000;

// Set once in SetUp; CallIn looks up its classes here, so no script call can be made before the
// environment is up.
ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;
TagManager* s_Tags = nullptr;
std::string s_DataHome;
// Points at the living recorder, or is null. There is one pointer for the process, so recorders
// must not overlap.
GameTest::LogRecorder* s_Recorder = nullptr;
TimeManager* s_Time = nullptr;
DelayedCallManager* s_DelayedCalls = nullptr;

void RecordLogEntry(const char* text, int, const char*, int, int, int, int, void*)
{
    // Without a recorder the entry is dropped. The text is copied, so it may go away after the
    // hook returns.
    if (s_Recorder != nullptr)
        s_Recorder->entries.push_back(text);
}

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

class GameEnvironment : public testing::Environment
{
public:
    // The order matters: class registrations come before the managed runtime, and both before the
    // managers that are produced by class ID. A failed assertion ends the set-up at that point.
    void SetUp() override
    {
        std::string folder = ScratchPath("zolva-game-tests-XXXXXX");
        // mkdtemp replaces the X characters in place, so the name is copied to s_DataHome after
        // the call.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        s_DataHome = folder;
        // Set before the runtime starts, so that code which asks for the user's data folder gets
        // the scratch folder instead.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);

        Thread::InitMainThreadID();
        RuntimeInitCallbacks::ExecuteInitializations();
        CreateFileSystem();
        StartTestEngineClasses(
            [] {
                InstallAudioScriptingTestClasses();
                RegisterResourceManagerClass();
                DelayedCallManager::InstallClassCallbacks();
            },
            {&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders, &RegisterMeshes, &RegisterCameras,
             &RegisterNetworking, &RegisterAudio, &RegisterAnimatorStandIns, &RegisterPhysics3DStandIns});
        s_Manager = StartManagedTestRuntime<GameTest::LogRecorder>(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "ThirdParty.dll", "GameScripts.dll", "GameTests.dll"});
        ASSERT_NE(s_Manager, nullptr);
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "GameTests.dll");
        ASSERT_NE(s_TestImage, nullptr);

        s_Time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemManager, kCreateObjectDefault));
        s_Time->AwakeAfterLoad(kDefaultAwakeFromLoad);
        s_Time->ResetTime(true);
        // Published after it has been awoken and reset, so nothing finds a half-prepared clock
        // through the slot.
        SetGameManagerAt(kGameManagerSlotTimeManager, s_Time);
        s_DelayedCalls = static_cast<DelayedCallManager*>(Object::Produce(kDelayedCallManagerClassID, 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(s_DelayedCalls, nullptr);
        SetGameManagerAt(kGameManagerSlotDelayedCallManager, s_DelayedCalls);

        s_Tags = static_cast<TagManager*>(Object::Produce(kTagManagerClassID, 0, kMemManager, kCreateObjectDefault));
        s_Tags->RegisterDefaultTagsAndLayers();
        s_Tags->RegisterTag(kSoundTag, "Sound");
        SetGameManagerAt(kGameManagerSlotTagManager, s_Tags);
    }

    // Undoes SetUp roughly in reverse. Each slot is emptied before its manager is destroyed, and
    // the managers go while the runtime and the class registrations still exist.
    void TearDown() override
    {
        SetGameManagerAt(kGameManagerSlotTagManager, nullptr);
        DestroySingleObject(s_Tags);
        // Drops calls still pending from the last test, so that none outlives the runtime it would
        // run in.
        s_DelayedCalls->ClearAll();
        SetGameManagerAt(kGameManagerSlotDelayedCallManager, nullptr);
        DestroySingleObject(s_DelayedCalls);
        SetGameManagerAt(kGameManagerSlotTimeManager, nullptr);
        DestroySingleObject(s_Time);
        StopManagedTestRuntime(s_Manager);
        StopTestEngineClasses();
        DestroyFileSystem();
        RuntimeInitCallbacks::ExecuteCleanup();
        std::error_code ignored;
        // The overload with an error code does not throw when the folder cannot be removed, so a
        // leftover file does not break the shutdown.
        std::filesystem::remove_all(s_DataHome, ignored);
    }
};
}

namespace GameTest
{
// Finds a static method by name and argument count. A missing class or method fails the test and
// returns null with a null exception, so a caller that needs to tell this from a null result must
// look at the test failure.
ScriptingObject* CallIn(const char* className, const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "GameTests", className);
    EXPECT_NE(klass, nullptr) << className;
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    *exception = nullptr;
    if (found == nullptr)
        return nullptr;
    // The array is null for a call without arguments. Its entries are pointers to values, or
    // managed objects such as the strings from Str.
    return ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), exception);
}

// An escaping exception fails the test without stopping it, so the caller goes on with whatever
// the invoke returned.
ScriptingObject* CallOkIn(const char* className, const char* method, std::vector<void*> arguments)
{
    ScriptingException* exception = nullptr;
    ScriptingObject* result = CallIn(className, method, std::move(arguments), &exception);
    EXPECT_EQ(exception, nullptr) << method << " threw " << ExceptionClass(exception);
    return result;
}

std::string CallTextIn(const char* className, const char* method, std::vector<void*> arguments)
{
    // The cast is unchecked: the managed method must be one that returns a string.
    return ScriptingStringToStdString(static_cast<ScriptingString*>(CallOkIn(className, method, std::move(arguments))));
}

ScriptingObject* Call(const char* method, std::vector<void*> arguments, ScriptingException** exception)
{
    return CallIn("GameDataCalls", method, std::move(arguments), exception);
}

ScriptingObject* CallOk(const char* method, std::vector<void*> arguments)
{
    return CallOkIn("GameDataCalls", method, std::move(arguments));
}

std::string CallText(const char* method, std::vector<void*> arguments)
{
    return CallTextIn("GameDataCalls", method, std::move(arguments));
}

ScriptingString* Str(const char* text)
{
    return ScriptingStringNew(text);
}

std::string ExceptionClass(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<none>";
    ScriptingClass* klass = ScriptingObjectGetClass(exception);
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
}

void StepFrames(int count, int framesPerSecond)
{
    // A capture frame rate gives every frame exactly its share of a second, whatever the clock.
    s_Time->SetCaptureFramerate(framesPerSecond);
    for (int i = 0; i < count; ++i)
    {
        // The frame clock moves first; the fixed steps, the behaviours and the frame's delayed
        // calls then all see the new time. With 10 frames per second each pass adds 0.1 seconds.
        s_Time->Update();
        // The fixed clock keeps up with the frame clock, as in the player; delayed calls are
        // timed by the earlier of the two.
        while (s_Time->StepFixedTime())
            s_DelayedCalls->Update(kRunFixedFrameRate);
        // Behaviours run before the frame's delayed calls, so a call they queue that is already
        // due can still run in this frame.
        GetBehaviourManager().Update();
        // Invokes, and destructions asked for during the frame.
        s_DelayedCalls->Update(kRunDynamicFrameRate);
    }
}

int SoundTag()
{
    return kSoundTag;
}

LogRecorder::LogRecorder()
{
    // Set before the hooks go in, so the first line they deliver already has a place to go.
    s_Recorder = this;
    SetPostLogHook(&RecordLogEntry);
    SetConsoleHook(&SilenceConsole);
}

LogRecorder::~LogRecorder()
{
    // The hooks come out before the pointer is cleared. No outer recorder is restored.
    SetConsoleHook(nullptr);
    SetPostLogHook(nullptr);
    s_Recorder = nullptr;
}
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment and deletes it, so it must come from new and
    // must not be deleted here.
    testing::AddGlobalTestEnvironment(new GameEnvironment);
    return RUN_ALL_TESTS();
}
