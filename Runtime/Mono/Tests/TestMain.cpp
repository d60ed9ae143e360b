#include <gtest/gtest.h>

#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Tests/ScriptingTestEnvironment.h"

void RegisterTestInternalCalls();

namespace
{
ScriptingImage* s_Image = nullptr;
ScriptingImage* s_EngineImage = nullptr;

class ScriptingRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterTestInternalCalls();
        const char* argv[] = { "" };
        ASSERT_TRUE(InitializeScriptingRuntime(ZOLVA_MANAGED_DIR, ZOLVA_MANAGED_DIR, 1, argv));
        s_EngineImage = ScriptingAssemblyGetImage(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/ZolvaEngine.dll"));
        s_Image = ScriptingAssemblyGetImage(ScriptingOpenAssembly(ZOLVA_MANAGED_DIR "/ScriptingTests.dll"));
        ASSERT_NE(s_EngineImage, nullptr);
        ASSERT_NE(s_Image, nullptr);
    }

    void TearDown() override { ShutdownScriptingRuntime(); }
};
}

namespace ScriptingTest
{
ScriptingImage* Image()
{
    return s_Image;
}

ScriptingImage* EngineImage()
{
    return s_EngineImage;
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
    testing::AddGlobalTestEnvironment(new ScriptingRuntimeEnvironment);
    return RUN_ALL_TESTS();
}
