/*
 * Sets up the managed runtime that the ScriptGUI tests share and gives them helpers that call
 * static managed methods by class and method name. The environment's SetUp fills the image
 * pointers that CallEngine, CallScripts and ScriptClass read, so these helpers are usable from the
 * first test on and not in static initialisers. Calls into either assembly end in CallIn, which
 * turns a missing method or a managed exception into a test failure. While a GUILogRecorder lives,
 * log entries reach it through global hooks.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/ManagedTestHost.h"

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/CoreServices/Logging/LogHooks.h"
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIBundleResourcesHost.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIProcessClasses.h"
#include "Runtime/ImmediateGUI/ScriptGUI/Tests/ScriptGUITestSupport.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
ScriptingImage* s_EngineImage = nullptr;
ScriptingImage* s_ScriptsImage = nullptr;
MonoManager* s_Manager = nullptr;
// The recorder that takes log entries at the moment, or null. Not owned: the recorder's
// constructor sets it and its destructor clears it.
GUILogRecorder* s_ActiveRecorder = nullptr;

void RecordLogEntry(const char* text, int, const char*, int, int mode, int instanceID, int, void*)
{
    if (s_ActiveRecorder != nullptr)
        s_ActiveRecorder->entries.push_back(GUILogRecorder::Entry{text, mode, instanceID});
}

int SilenceConsole(int, const char*, va_list)
{
    return 0;
}

// Looks the method up by name and argument count, so two overloads with the same count cannot be
// told apart here. An argument of a reference type goes in as the object itself, as in
// RecordInPassLog, and a value type as a pointer to the value, as in SetScriptAction.
ScriptingObject* CallIn(ScriptingImage* image, const char* nameSpace, const char* className, const char* method,
                        std::vector<void*>& arguments)
{
    ScriptingClass* klass = ScriptingClassFromName(image, nameSpace, className);
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that has a result; hence the separate exit below.
    EXPECT_NE(found, nullptr) << className << "::" << method;
    if (found == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
    // An exception fails the test without stopping it; the caller still receives the result.
    EXPECT_EQ(exception, nullptr) << className << "::" << method;
    return result;
}

// One managed runtime for the process over the engine assembly and the test scripts, with the
// object model's, the scripting bridge's and the default skin's classes registered and the built
// bundle's default skin loadable.
class ScriptGUIEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        StartGUIProcessClasses();

        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterImmediateGUI});
        // The engine assembly's GUI classes bind their internal calls as the player's do.
        // The engine assembly names classes of subsystems this process does not start; their absence is logged.
        s_Manager = StartManagedTestRuntime<GUILogRecorder>(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "ScriptGUITests.dll"});
        // A failed ASSERT leaves SetUp at once, so the steps below can rely on a manager that is
        // not null.
        ASSERT_NE(s_Manager, nullptr);
        s_EngineImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ZolvaEngine.dll");
        s_ScriptsImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ScriptGUITests.dll");
        ASSERT_NE(s_EngineImage, nullptr);
        ASSERT_NE(s_ScriptsImage, nullptr);
        OpenGUIBundleResources(ZOLVA_BUNDLE_DATA_DIR, s_Manager);
    }

    void TearDown() override
    {
        // The bundle's resources are closed while the runtime is still up and destroyed after it
        // has stopped; the process classes were started first and go last.
        CloseGUIBundleResources();
        StopManagedTestRuntime(s_Manager);
        DestroyGUIBundleResources();
        StopGUIProcessClasses();
    }
};
} // namespace

GUILogRecorder::GUILogRecorder()
{
    // The pointer is set before the hooks go in and cleared after they come out. There is one
    // slot, so recorders must not overlap: the end of either one turns recording off.
    s_ActiveRecorder = this;
    SetPostLogHook(&RecordLogEntry);
    SetConsoleHook(&SilenceConsole);
}

GUILogRecorder::~GUILogRecorder()
{
    SetConsoleHook(nullptr);
    SetPostLogHook(nullptr);
    s_ActiveRecorder = nullptr;
}

namespace ScriptGUITest
{
ScriptingObject* CallEngine(const char* className, const char* method, std::vector<void*> arguments)
{
    return CallIn(s_EngineImage, "ZolvaEngine", className, method, arguments);
}

ScriptingObject* CallScripts(const char* className, const char* method, std::vector<void*> arguments)
{
    return CallIn(s_ScriptsImage, "ScriptGUITests", className, method, arguments);
}

ScriptingClass* ScriptClass(const char* name)
{
    ScriptingClass* klass = ScriptingClassFromName(s_ScriptsImage, "ScriptGUITests", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

std::string DrainPassLog()
{
    return ScriptingStringToStdString(static_cast<ScriptingString*>(CallScripts("GUIPassLog", "Drain")));
}

void RecordInPassLog(const char* entry)
{
    CallScripts("GUIPassLog", "Record", {ScriptingStringNew(entry)});
}

void SetScriptAction(int action)
{
    // The address of the parameter is enough, as the invocation is over before this function
    // returns.
    CallScripts("GUIScript", "SetAction", {&action});
}

void ResetPassLog()
{
    // Called for its effect; the returned text is dropped.
    DrainPassLog();
    SetScriptAction(0);
}

void MakeMasterEventCurrent()
{
    CallEngine("Event", "Internal_MakeMasterEventCurrent");
}

MonoBehaviour* AddScript(GameObject& gameObject, const char* className)
{
    std::string error;
    Component* component = AddComponent(gameObject, kMonoBehaviourClassID, ScriptClass(className), &error);
    EXPECT_NE(component, nullptr) << error;
    return static_cast<MonoBehaviour*>(component);
}
} // namespace ScriptGUITest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership and deletes the environment, so it must come from new. It is
    // registered before RUN_ALL_TESTS so that its SetUp runs ahead of the first test.
    testing::AddGlobalTestEnvironment(new ScriptGUIEnvironment);
    return RUN_ALL_TESTS();
}
