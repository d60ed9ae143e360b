/*
 * Checks three small script APIs through managed test methods: layer names turned into a bit mask,
 * the memory layout of WaitForSeconds, and the failure path of CreateInstance. The last one
 * expects a log entry and a null result where no script has the name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"

using namespace BindingsTest;

// The test process's layers: the built-in ones (0 "Default" to 5 "UI") and 9 "Props".
TEST(LayerMaskBindings, GetMaskSetsOneBitPerNamedLayer)
{
    struct Case
    {
        const char* names;
        const char* expected;
    };
    // Each name sets bit 1 << layer: "UI|Props" gives 32 + 512 = 544. Repeated names add nothing
    // and unknown ones are skipped.
    const Case cases[] = {
        {"", "0"},
        {"Default", "1"},
        {"Props", "512"},
        {"UI|Props", "544"},
        {"Props|Props", "512"},
        {"No Such Layer", "0"},
        {"Default|No Such Layer|Water", "17"},
        {"<null>", "NullReferenceException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "GetMask", {ScriptingStringNew(c.names)})), c.expected) << c.names;

    int value = 8;
    EXPECT_EQ(Unbox<int>(CallOk("ApiBodyCalls", "MaskRoundTrip", {&value})), 9);
}

TEST(YieldInstructionBindings, WaitForSecondsHoldsItsSecondsFirst)
{
    for (float seconds : {0.5f, 0.0f, 1e-7f, 3600.25f})
    {
        ScriptingObject* wait = CallOk("ApiBodyCalls", "Wait", {&seconds});
        ASSERT_NE(wait, nullptr);
        float held = 0.0f;
        // Reads the bytes directly behind the header; a field placed before the seconds would
        // break this.
        std::memcpy(&held, reinterpret_cast<char*>(wait) + kScriptingObjectHeaderSize, sizeof held);
        EXPECT_EQ(held, seconds);
    }
}

TEST(ScriptableObjectBindings, CreateInstanceOfAnUnknownNameLogsAndAnswersNull)
{
    BindingsLogRecorder recorder;
    EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "CreateInstance", {ScriptingStringNew("NoSuchScript")})), "null");
    ASSERT_EQ(recorder.entries.size(), 1u);
    // Compares the beginning alone, since more text may follow the message.
    EXPECT_EQ(recorder.entries[0].text.rfind("Instance of NoSuchScript couldn't be created because there is no script with that name.", 0), 0u)
        << recorder.entries[0].text;
}
