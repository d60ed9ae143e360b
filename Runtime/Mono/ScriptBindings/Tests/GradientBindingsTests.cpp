/*
 * Calls managed test methods and native release functions to pin down who owns a native object
 * behind a wrapper. One test reads the native pointer straight out of the wrapper's memory, before
 * and after Cleanup. The others count releases in s_Released: on the main thread a release runs at
 * once, from another thread it waits for ProcessDeferredNativeReleases.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "Runtime/CoreServices/Math/Gradient.h"
#include "Runtime/Mono/ScriptBindings/DeferredNativeRelease.h"
#include "Runtime/Mono/ScriptBindings/Tests/BindingsTestSupport.h"
#include "Runtime/Mono/ScriptingMetadata.h"
#include "Runtime/Mono/ScriptingObjects.h"

using namespace BindingsTest;

namespace
{
int s_Released = 0;

void CountRelease(void*)
{
    ++s_Released;
}

void ReleaseFromAnotherThread()
{
    // Static, because the release may still be queued when this function has returned.
    static int object = 0;
    std::thread finalizer([] { ReleaseOnMainThread(&CountRelease, &object); });
    finalizer.join();
}

// The pointer is taken to be the wrapper's first field, directly behind the object header.
Gradient*& GradientField(ScriptingObject* wrapper)
{
    return *reinterpret_cast<Gradient**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
}
}

TEST(GradientBindings, ConstructorMakesTheDefaultGradientAndCleanupClearsIt)
{
    ScriptingObject* wrapper = CallOk("GradientCalls", "Make", {});
    Gradient* gradient = GradientField(wrapper);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->m_NumColorKeys, 2);
    EXPECT_EQ(gradient->m_NumAlphaKeys, 2);

    ScriptingMethod* cleanup = ScriptingClassFindMethod(ScriptingObjectGetClass(wrapper), "Cleanup", 0);
    ASSERT_NE(cleanup, nullptr);
    // The second round proves that Cleanup accepts a pointer it has already cleared.
    for (int call = 0; call < 2; ++call)
    {
        ScriptingException* exception = nullptr;
        ScriptingMethodInvoke(cleanup, wrapper, nullptr, &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(GradientField(wrapper), nullptr);
    }
}

TEST(DeferredNativeRelease, OffMainThreadReleasesWaitForTheMainThread)
{
    s_Released = 0;
    int object = 0;
    ReleaseOnMainThread(&CountRelease, &object);
    EXPECT_EQ(s_Released, 1);

    std::thread finalizer([&object]() {
        ReleaseOnMainThread(&CountRelease, &object);
        ReleaseOnMainThread(&CountRelease, nullptr);
    });
    // Joining first means that the counter is read with both requests already made.
    finalizer.join();
    EXPECT_EQ(s_Released, 1);
    ProcessDeferredNativeReleases();
    EXPECT_EQ(s_Released, 2);
    // The queue was emptied by the first call, so nothing runs twice.
    ProcessDeferredNativeReleases();
    EXPECT_EQ(s_Released, 2);
}

// The runtime's finalizer thread may finalize objects while the process exits. A handler
// registered before the queue is first used runs after the destructors of the statics made
// since, as the finalizer thread's last releases may.
TEST(DeferredNativeRelease, AReleaseAskedForWhileTheProcessExitsFindsTheQueueWhole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(&ReleaseFromAnotherThread);
            ReleaseFromAnotherThread();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
