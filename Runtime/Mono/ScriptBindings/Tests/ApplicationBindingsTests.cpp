/*
 * Calls static methods of the managed test classes through CallOk and compares the answers with
 * values the native side set up or computes itself: display sizes from hooks, preferences from a
 * temporary store, log handlers chosen by flags and thread. The display hooks and the preferences
 * store stay installed for the whole process, so the tests that set them reset them after use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScriptBindings/DisplayBindingHooks.h"
#include "Runtime/Player/iOS/DeviceInfo.h"
#include "Runtime/Player/iOS/PlayerPrefs.h"

using namespace BindingsTest;

TEST(ApplicationBindings, PlayerFacts)
{
    EXPECT_EQ(ToString(CallOk("ApplicationCalls", "Facts", {})), std::string("playing/-/8/-/") + GetEngineVersion());
}

TEST(ApplicationBindings, DisplaySystemAndRenderingSizesAgree)
{
    // Static, so the captureless hook below can name it. Only its address is used, as the colour
    // buffer the script must report back.
    static int s_Surface = 0;
    DisplayBindingHooks hooks;
    hooks.renderingResolution = [](void*, int& width, int& height) {
        width = 640;
        height = 1136;
    };
    hooks.nativeSurfaces = [](void*, void*& color, void*& depth) {
        color = &s_Surface;
        depth = nullptr;
    };
    SetDisplayBindingHooks(hooks);
    EXPECT_EQ(ToString(CallOk("ApplicationCalls", "DisplaySizes", {})), "640x1136 640x1136");
    EXPECT_EQ(Unbox<int64_t>(CallOk("ApplicationCalls", "ColorBuffer", {})), reinterpret_cast<int64_t>(&s_Surface));
    // With default hooks the same call answers 0x0 for both sizes, and no later test sees the
    // 640x1136 set here.
    SetDisplayBindingHooks(DisplayBindingHooks());
    EXPECT_EQ(ToString(CallOk("ApplicationCalls", "DisplaySizes", {})), "0x0 0x0");

    float x = 120.7f, y = 33.2f;
    const Vector3f relative = Unbox<Vector3f>(CallOk("ApplicationCalls", "RelativeMouseAt", {&x, &y}));
    EXPECT_EQ(relative.x, 0.0f);
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);
}

TEST(ApplicationBindings, PlayerPreferences)
{
    const std::string path = testing::TempDir() + "/BindingsUserDefaults";
    // Without a file from an earlier run, what is read back at the end can only come from this
    // test's Save.
    std::remove(path.c_str());
    UserDefaults store(path);
    PlayerPrefs::SetStore(&store);

    int value = 42, fallback = -7;
    CallOk("ApplicationCalls", "SetInt", {ScriptingStringNew("best@score"), &value});
    EXPECT_EQ(Unbox<int>(CallOk("ApplicationCalls", "GetInt", {ScriptingStringNew("best@score"), &fallback})), 42);
    EXPECT_EQ(Unbox<int>(CallOk("ApplicationCalls", "GetInt", {ScriptingStringNew("missing"), &fallback})), -7);
    store.SetString("words", "text");
    // A key that exists but holds text counts as missing for an integer read, so the fallback
    // comes back.
    EXPECT_EQ(Unbox<int>(CallOk("ApplicationCalls", "GetInt", {ScriptingStringNew("words"), &fallback})), -7);
    EXPECT_EQ(ToString(CallOk("ApplicationCalls", "GetString", {ScriptingStringNew("missing")})), "");
    EXPECT_EQ(ToString(CallOk("ApplicationCalls", "GetStringWithDefault", {ScriptingStringNew("missing"), nullptr})), "");
    EXPECT_EQ(ToString(CallOk("ApplicationCalls", "GetString", {ScriptingStringNew("words")})), "text");
    // Built from text and length, a string result keeps a zero byte inside it.
    store.SetString("zero", std::string("a\0b", 3));
    EXPECT_EQ(ToString(CallOk("ApplicationCalls", "GetString", {ScriptingStringNew("zero")})), std::string("a\0b", 3));

    CallOk("ApplicationCalls", "Save", {});
    // A second store on the same path shows what Save wrote to disk, not what the first one still
    // holds in memory.
    UserDefaults reloaded(path);
    ASSERT_TRUE(reloaded.Load());
    // The key set as "best@score" is stored as "best_score", and the script's int is kept as an
    // int64_t. Reading through PlayerPrefs with the original spelling still found it above.
    const UserDefaults::Value* saved = reloaded.Find("best_score");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(std::get<int64_t>(*saved), 42);

    // The store is a local of this test, so its pointer has to be withdrawn before it goes out of
    // scope.
    PlayerPrefs::SetStore(nullptr);
    std::remove(path.c_str());
}

TEST(ScriptingCulture, NumbersFormatTheSameOnEveryMachine)
{
    EXPECT_EQ(ToString(CallOk("CultureCalls", "Formatted", {})), "|1.5|2.25");
}

TEST(ApplicationBindings, LogHandlersByThread)
{
    struct Case
    {
        bool mainSet, threadedSet, onMainThread;
        const char* ran;
    };
    // The main handler runs on the main thread only, while the threaded one ran on either thread.
    // With both set on the main thread, both run, the main one first.
    const Case cases[] = {
        {false, false, true, ""},
        {true, false, true, "main(message,Warning);"},
        {true, false, false, ""},
        {false, true, false, "any(message,Warning);"},
        {true, true, true, "main(message,Warning);any(message,Warning);"},
        {true, true, false, "any(message,Warning);"},
    };
    for (const Case& c : cases)
    {
        // Managed booleans are read as single bytes through an address, so each flag gets its own
        // byte variable that lives through the call.
        uint8_t mainSet = c.mainSet, threadedSet = c.threadedSet, onMainThread = c.onMainThread;
        EXPECT_EQ(ToString(CallOk("ApiBodyCalls", "LogHandlers", {&mainSet, &threadedSet, &onMainThread})), c.ran)
            << c.mainSet << c.threadedSet << c.onMainThread;
    }
}

TEST(ApplicationBindings, DeviceIdentifierIsTheShellsCachedOne)
{
    const char* identifier = GetDeviceUniqueIdentifier();
    ScriptingObject* answer = CallOk("ApiBodyCalls", "DeviceIdentifier", {});
    // A missing identifier has to reach the script as null, not as an empty string.
    if (identifier == nullptr)
        EXPECT_EQ(answer, nullptr);
    else
        EXPECT_EQ(ToString(answer), identifier);
}
