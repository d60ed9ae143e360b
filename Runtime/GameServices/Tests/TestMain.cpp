/*
 * Starts the engine, the script bindings and the managed runtime once for the whole test run, and
 * gives the tests their way of calling into managed code. The environment's SetUp fills the
 * file-level image and manager pointers, so the call helpers work only between SetUp and TearDown.
 * Captured log lines take a separate path: a global hook forwards each entry to whichever recorder
 * is currently active.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Thread.h"
#include "Runtime/GameServices/GameServicesRegistration.h"
#include "Runtime/GameServices/Tests/GameServicesTestSupport.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ManagedTestHost.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/ObjectModel/EditorExtension.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;
GameServicesTest::LogLines* s_ActiveLog = nullptr;

void RecordLogEntry(const char* text, int, const char*, int, int, int, int, void*)
{
    if (s_ActiveLog == nullptr || text == nullptr)
        return;
    std::string line(text);
    // Without a newline find returns npos and the whole text is kept; "a\nb" is stored as "a".
    s_ActiveLog->lines.push_back(line.substr(0, line.find('\n')));
}

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

// Holds the console hook for as long as it lives. Its end clears the hook instead of putting back
// an earlier one.
struct QuietStart
{
    QuietStart() { SetConsoleHook(&SilenceConsole); }
    ~QuietStart() { SetConsoleHook(nullptr); }
};

class GameServicesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeThreadTempAllocator();
        Thread::InitMainThreadID();
        StartTestEngine([] {
            EditorExtension::InstallClassCallbacks();
            NamedObject::InstallClassCallbacks();
            InstallScriptTestClasses();
            Texture::InstallClassCallbacks();
            Texture2D::InstallClassCallbacks();
        });
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterGameServices});
        s_Manager = StartManagedTestRuntime<QuietStart>(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "GameServicesTests.dll"});
        // A failed ASSERT leaves SetUp here, so the image is not opened without a manager.
        ASSERT_NE(s_Manager, nullptr);
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "GameServicesTests.dll");
        ASSERT_NE(s_TestImage, nullptr);
    }

    void TearDown() override
    {
        // The managed runtime stops before the engine it was started on top of.
        StopManagedTestRuntime(s_Manager);
        StopTestEngine();
    }
};
} // namespace

namespace GameServicesTest
{
ScriptingObject* CallOk(const char* className, const char* method, std::vector<void*> arguments)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "GameServicesTests", className);
    EXPECT_NE(klass, nullptr) << className;
    // Methods are looked up by name and argument count, so the vector's size has to match the
    // managed parameter list.
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << className << "::" << method;
    if (found == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
    if (exception != nullptr)
    {
        // ToString runs on the exception object itself, and its text goes into the test failure.
        ScriptingObject* text = ScriptingMethodInvoke(ScriptingClassFindMethod(ScriptingObjectGetClass(exception), "ToString", 0), exception, nullptr, nullptr);
        ADD_FAILURE() << className << "::" << method << " threw " << ScriptingStringToStdString(reinterpret_cast<ScriptingString*>(text));
    }
    return result;
}

std::string CallText(const char* className, const char* method, std::vector<void*> arguments)
{
    // The cast is unchecked: the named method has to return a string.
    return ScriptingStringToStdString(reinterpret_cast<ScriptingString*>(CallOk(className, method, std::move(arguments))));
}

ScriptingString* Str(const char* text)
{
    // Null stays a null reference, which managed code can tell from an empty string.
    return text != nullptr ? ScriptingStringNew(text) : nullptr;
}

LogLines::LogLines()
{
    // The recorder is set before the hook that reads it, and the destructor undoes this in
    // reverse.
    s_ActiveLog = this;
    SetPostLogHook(&RecordLogEntry);
    SetConsoleHook(&SilenceConsole);
}

LogLines::~LogLines()
{
    SetConsoleHook(nullptr);
    SetPostLogHook(nullptr);
    s_ActiveLog = nullptr;
}
} // namespace GameServicesTest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment, so it is not deleted here.
    testing::AddGlobalTestEnvironment(new GameServicesEnvironment);
    return RUN_ALL_TESTS();
}
