/*
 * Drives the script logging calls and checks what reaches the log: the first line of text, the
 * mode, the source position and the instance ID of the context. A BindingsLogRecorder is created
 * before each call, so its entries belong to that call; one entry is expected, or none when the
 * call raises. One test invokes the internal method directly to pass levels by number, while the
 * others go through the managed DebugCalls class.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/GameObjectUtilityDestroy.h"

using namespace BindingsTest;

namespace
{
// Text without a newline comes back whole, since find then gives npos and substr stops at the end.
// Otherwise the later lines are left out of the comparison.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}
}

TEST(DebugBindings, LevelsMapToTheScriptLogModes)
{
    ScriptingClass* debug = ScriptingClassFromName(EngineImage(), "ZolvaEngine", "Debug");
    ScriptingMethod* internalLog = ScriptingClassFindMethod(debug, "Internal_Log", 3);
    ASSERT_NE(internalLog, nullptr);
    struct Case
    {
        int level;
        int mode;
    };
    // Levels 0, 1 and 2 have modes of their own, while 3, -1 and 1000 all expect 0x204000, so a
    // negative or very large level still logs one entry instead of raising.
    const Case cases[] = {{0, 0x4400}, {1, 0x4200}, {2, 0x4100}, {3, 0x204000}, {-1, 0x204000}, {1000, 0x204000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        BindingsLogRecorder recorder;
        int level = c.level;
        // The int is passed by address and the string as the object itself. The null context is
        // why instance ID 0 is expected below.
        void* arguments[] = {&level, ScriptingStringNew("level text"), nullptr};
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(internalLog, nullptr, arguments, &exception);
        EXPECT_EQ(exception, nullptr);
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_EQ(FirstLine(recorder.entries[0].text), "level text");
        EXPECT_EQ(recorder.entries[0].mode, c.mode);
        EXPECT_EQ(recorder.entries[0].file, "artifacts/generated/common/runtime/ZolvaEngineDebugBindings.gen");
        EXPECT_EQ(recorder.entries[0].line, 65);
        EXPECT_EQ(recorder.entries[0].instanceID, 0);
    }
}

TEST(DebugBindings, NullMessagesAndContexts)
{
    GameObject* context = CreateGameObject("Context", "Transform", nullptr);
    ScriptingObject* wrapper = GetOrCreateScriptingWrapper(context);
    struct Case
    {
        const char* method;
        bool withContext;
        ScriptingObject* message;
        const char* expectedText;
        int expectedMode;
        const char* expectedException;
    };
    ScriptingObject* number = ScriptingStringNew("42");
    // Log and LogError write a null message as "Null", but LogWarning and both calls with a
    // context raise on it. A null expectedException marks the cases that must log.
    const Case cases[] = {
        {"Log", false, nullptr, "Null", 0x4400, nullptr},
        {"Log", false, number, "42", 0x4400, nullptr},
        {"LogError", false, nullptr, "Null", 0x4100, nullptr},
        {"LogWarning", false, number, "42", 0x4200, nullptr},
        {"LogWarning", false, nullptr, nullptr, 0, "System.NullReferenceException"},
        {"LogWarningWithContext", true, nullptr, nullptr, 0, "System.NullReferenceException"},
        {"LogErrorWithContext", true, nullptr, nullptr, 0, "System.NullReferenceException"},
        {"LogErrorWithContext", true, number, "42", 0x4100, nullptr},
        {"LogWarningWithContext", true, number, "42", 0x4200, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.method << " " << (c.message == nullptr ? "null" : "text"));
        BindingsLogRecorder recorder;
        std::vector<void*> arguments{c.message};
        if (c.withContext)
            arguments.push_back(wrapper);
        ScriptingException* exception = nullptr;
        Call("DebugCalls", c.method, arguments, &exception);
        if (c.expectedException != nullptr)
        {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: the exception type must agree, and whatever message follows it is ignored.
            EXPECT_EQ(FirstLine(Describe(exception)).rfind(c.expectedException, 0), 0u) << Describe(exception);
            EXPECT_TRUE(recorder.entries.empty());
            continue;
        }
        EXPECT_EQ(exception, nullptr) << Describe(exception);
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_EQ(FirstLine(recorder.entries[0].text), c.expectedText);
        EXPECT_EQ(recorder.entries[0].mode, c.expectedMode);
        EXPECT_EQ(recorder.entries[0].instanceID, c.withContext ? context->GetInstanceID() : 0);
    }
    DestroyObjectImmediately(context, false);
}

TEST(DebugBindings, LoggedExceptionGoesAgainstItsContext)
{
    GameObject* context = CreateGameObject("Context", "Transform", nullptr);
    BindingsLogRecorder recorder;
    CallOk("DebugCalls", "LogException", {GetOrCreateScriptingWrapper(context)});
    ASSERT_EQ(recorder.entries.size(), 1u);
    // The entry gives the exception type without its namespace, unlike the text from Describe,
    // which starts with "System." in the test before.
    EXPECT_EQ(FirstLine(recorder.entries[0].text), "InvalidOperationException: scripted failure");
    EXPECT_EQ(recorder.entries[0].mode, 0x20104);
    EXPECT_EQ(recorder.entries[0].instanceID, context->GetInstanceID());
    EXPECT_EQ(recorder.entries[0].line, -1);
    DestroyObjectImmediately(context, false);
}
