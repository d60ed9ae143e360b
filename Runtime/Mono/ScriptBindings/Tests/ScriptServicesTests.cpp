/*
 * Checks services that work on managed classes, exceptions and stack traces: required components,
 * class marks, exception texts, trace clean-up and engine object identity. The managed class
 * ServiceCalls runs several cases per call and joins the answers into one string, which is
 * compared here whole or in pieces.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"

using namespace BindingsTest;

TEST(ScriptServices, RequiredComponentsWalkTheClassChain)
{
    // One attribute directly below MonoBehaviour keeps its nulls; otherwise only the types, nearest first.
    EXPECT_EQ(ToString(CallOk("ServiceCalls", "Required", {})), "Transform,-,-|Transform|Transform,RectTransform,Transform|null");
}

TEST(ScriptServices, DisallowMultipleAndEditModeMarks)
{
    EXPECT_EQ(ToString(CallOk("ServiceCalls", "Disallowing", {})), "SingleBase|null|True|False");
}

TEST(ScriptServices, ExceptionTexts)
{
    const std::string text = ToString(CallOk("ServiceCalls", "Exceptions", {}));
    const std::string blank = text.substr(0, text.find("\n====\n"));
    // The separator is six characters long: four equals signs and two line breaks.
    const std::string nested = text.substr(text.find("\n====\n") + 6);
    EXPECT_EQ(blank.substr(0, blank.find('\n')), "ArgumentException");

    // The innermost exception describes the failure; its frames come first, then the rethrow line
    // and the outer frames, then the frames of the code that asked.
    EXPECT_EQ(nested.substr(0, nested.find('\n')), "InvalidOperationException: inner failure");
    const size_t innerFrame = nested.find("ThrowInner");
    const size_t rethrow = nested.find("Rethrow as ZolvaException: outer failure");
    // Checked before the order below, because npos is the largest size_t and a missing rethrow
    // line would pass the less-than test.
    ASSERT_NE(rethrow, std::string::npos) << nested;
    ASSERT_NE(innerFrame, std::string::npos) << nested;
    EXPECT_LT(innerFrame, rethrow) << nested;
    EXPECT_NE(nested.find("BindingsTests.ServiceCalls:Exceptions()"), std::string::npos) << nested;
}

TEST(ScriptServices, PostprocessedTraces)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    // In the second row the "at" prefix, the bracketed offset and the outer spaces go, and "in
    // file:line" becomes "(at file:line)". Wrapper frames and the Debug:Log frame are dropped,
    // while Debug:LogError stays.
    const Case cases[] = {
        {"\n   \n\t\n", ""},
        {"  at Game.Player.Jump () [0x00012] in /src/Player.cs:42 \n", "Game.Player.Jump () (at /src/Player.cs:42)\n"},
        {"at (wrapper managed-to-native) X:Y ()\nat Game.A:B ()\n", "Game.A:B ()\n"},
        {"ZolvaEngine.Debug:Log(Object)\nZolvaEngine.Debug:LogError(Object)\nGame.A:B()\n", "ZolvaEngine.Debug:LogError(Object)\nGame.A:B()\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToString(CallOk("ServiceCalls", "Postprocess", {ScriptingStringNew(c.input)})), c.expected) << c.input;
    EXPECT_EQ(ToString(CallOk("ServiceCalls", "Postprocess", {nullptr})), "");
}

TEST(ScriptServices, EngineExceptionAndIdentityRules)
{
    EXPECT_EQ(static_cast<uint32_t>(Unbox<int>(CallOk("ServiceCalls", "ExceptionResult", {}))), 0x80004003u);
    EXPECT_EQ(ToString(CallOk("ServiceCalls", "TrackedEquality", {})), "True,True,True,True,False,False,True,False");
    EXPECT_EQ(ToString(CallOk("ServiceCalls", "DefaultValues", {})), "True,False,True");
}
