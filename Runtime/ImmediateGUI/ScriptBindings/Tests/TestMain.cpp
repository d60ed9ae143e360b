/*
 * Hosts the GUI binding tests: one environment starts the engine classes, the GUI state and a
 * managed runtime before the first test and stops them after the last. Tests then reach managed
 * code by method name through Call and CallForString, which turn a missing method or an escaped
 * exception into a test failure. The line height call is replaced in that runtime, so a test can
 * set a fixed height or, with none set, get the family's own measure.
 */
#include <gtest/gtest.h>

#include "Runtime/Mono/Tests/ManagedTestHost.h"

#include <cstring>
#include <string>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/ImmediateGUI/ImmediateGUIRegistration.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIBindingsTestSupport.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIBundleResourcesHost.h"
#include "Runtime/ImmediateGUI/ScriptBindings/Tests/GUIProcessClasses.h"
#include "Runtime/Meshes/MeshesRegistration.h"
#include "Runtime/Mono/MonoRegistration.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Networking/NetworkingRegistration.h"
#include "Runtime/Player/PlayerRegistration.h"
#include "Runtime/Serialization/Tests/TestEngine.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Text/TextRegistration.h"
#include "Runtime/Textures/TexturesRegistration.h"

namespace
{
ScriptingImage* s_EngineImage = nullptr;
ScriptingImage* s_TestImage = nullptr;
MonoManager* s_Manager = nullptr;
// Borrowed, not copied: the float must stay alive until the override is set back to null, and a
// change to it shows at the next call.
const float* s_LineHeight = nullptr;

const char kLineHeightCall[] = "ZolvaEngine.GUIStyle::Internal_GetLineHeight";

float LineHeightOrOverride(void* style)
{
    if (s_LineHeight != nullptr)
        return *s_LineHeight;
    // The runtime's entry for this name now leads here, so the real function is looked up in a
    // freshly built binding list; going through the runtime would come back to this function.
    InternalCallBindingList bindings;
    AppendImmediateGUIBindings(bindings);
    for (const InternalCallBinding& binding : bindings)
    {
        if (strcmp(binding.name, kLineHeightCall) == 0)
            return reinterpret_cast<float (*)(void*)>(const_cast<void*>(binding.function))(style);
    }
    return 0.0f;
}

// Registered after the family, in place of the measuring call.
void RegisterLineHeightOverride()
{
    ScriptingReplaceInternalCall(kLineHeightCall, reinterpret_cast<const void*>(&LineHeightOrOverride));
}

class GUIBindingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        StartGUIProcessClasses();
        InitializeGUIState();

        // The legacy GUI's elements (GUIText, GUITexture, GUILayer) are bound by the text module.
        RegisterTestScriptBindings({&RegisterMono, &RegisterPlayer, &RegisterTextures, &RegisterShaders,
                                    &RegisterMeshes, &RegisterCameras, &RegisterNetworking, &RegisterImmediateGUI,
                                    &RegisterText});
        AddInternalCallRegistration(&RegisterLineHeightOverride);
        s_Manager = StartManagedTestRuntime(ZOLVA_MANAGED_DIR, {"ZolvaEngine.dll", "GUIBindingsTests.dll"});
        // A failed assertion leaves SetUp at once, so the steps below never run without a manager.
        ASSERT_NE(s_Manager, nullptr);
        s_EngineImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "ZolvaEngine.dll");
        s_TestImage = OpenManagedTestImage(ZOLVA_MANAGED_DIR, "GUIBindingsTests.dll");
        ASSERT_NE(s_EngineImage, nullptr);
        ASSERT_NE(s_TestImage, nullptr);
        OpenGUIBundleResources(ZOLVA_BUNDLE_DATA_DIR, s_Manager);
    }

    void TearDown() override
    {
        // The bundle resources are closed while the runtime still runs but destroyed only after it
        // and the GUI state are gone. The process classes go last, as they were started first.
        CloseGUIBundleResources();
        StopManagedTestRuntime(s_Manager);
        CleanupGUIState();
        DestroyGUIBundleResources();
        StopGUIProcessClasses();
    }
};

std::string Describe(ScriptingException* exception)
{
    if (exception == nullptr)
        return "<none>";
    ScriptingClass* klass = ScriptingObjectGetClass(exception);
    ScriptingException* inner = nullptr;
    ScriptingObject* message = ScriptingMethodInvoke(ScriptingClassFindMethod(klass, "get_Message", 0), exception, nullptr, &inner);
    return std::string(ScriptingClassGetName(klass)) + ": " + ScriptingStringToStdString(static_cast<ScriptingString*>(message));
}
} // namespace

namespace GUIBindingsHost
{
ScriptingObject* Call(const char* method, std::vector<void*> arguments, const char* className)
{
    ScriptingClass* klass = ScriptingClassFromName(s_TestImage, "GUIBindingsTests", className);
    // The argument count is part of the lookup, so the vector must hold one entry for each managed
    // parameter.
    ScriptingMethod* found = klass != nullptr ? ScriptingClassFindMethod(klass, method, int(arguments.size())) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    // EXPECT_NE records the failure but does not return, so a missing method has to be stopped
    // here, before the invoke.
    if (found == nullptr)
        return nullptr;
    ScriptingException* exception = nullptr;
    ScriptingObject* result = ScriptingMethodInvoke(found, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
    EXPECT_EQ(exception, nullptr) << method << " threw " << Describe(exception);
    return result;
}

std::string CallForString(const char* method, std::vector<void*> arguments, const char* className)
{
    ScriptingObject* result = Call(method, std::move(arguments), className);
    // A null result gives this text, whether the method returned it or was not found.
    return result != nullptr ? ScriptingStringToStdString(reinterpret_cast<ScriptingString*>(result)) : "<null>";
}

ScriptingImage* EngineImage()
{
    return s_EngineImage;
}

void OverrideLineHeight(const float* height)
{
    s_LineHeight = height;
}
} // namespace GUIBindingsHost

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest takes ownership of the environment, so it is not deleted here.
    testing::AddGlobalTestEnvironment(new GUIBindingsEnvironment);
    return RUN_ALL_TESTS();
}
