/*
 * Tests the global callback lists, both directly and through the engine steps that fire them.
 * Small callbacks append a letter to a shared log, so the log shows which ran, how often and in
 * what order. The first tests cover registering, removing and overflow on reserved lists; the
 * later ones install the cameras hooks and then run player start-up, quitting and scene loading to
 * see which list each step reaches.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/CamerasRegistration.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/LoadedObjectQueue.h"
#include "Runtime/Serialization/SceneLoading.h"

namespace
{
// The callbacks are plain functions without a user pointer, so their log has to be reachable
// globally.
std::string& CallLog()
{
    static std::string log;
    return log;
}

void CallA() { CallLog() += 'A'; }
void CallB() { CallLog() += 'B'; }
void CallC() { CallLog() += 'C'; }
// Fills a later slot of the list it is called from, once.
void RegisterCDuringWalk()
{
    CallLog() += 'R';
    GetGlobalCallbacks().reserved6.Register(&CallC);
}

template<class List>
int FilledSlots(const List& list)
{
    // Looks at every slot instead of stopping at the first empty one, so gaps left by removals do
    // not hide later entries.
    int filled = 0;
    for (size_t i = 0; i < List::kSlotCount; ++i)
        filled += list.GetSlot(i) != nullptr;
    return filled;
}

// Every test works on its own lists and leaves them empty.
class GlobalCallbacksTest : public testing::Test
{
protected:
    void SetUp() override { CallLog().clear(); }
    void TearDown() override
    {
        for (auto function : {&CallA, &CallB, &CallC, &RegisterCDuringWalk})
        {
            GlobalCallbacks& lists = GetGlobalCallbacks();
            // Each function is removed from each list, registered there or not. The two
            // integrate-loaded-objects lists take a different signature, so the test that uses
            // them cleans up itself.
            for (auto* list : {&lists.reserved6, &lists.reserved10, &lists.reserved11, &lists.levelLoaded,
                               &lists.levelUnloaded, &lists.levelIntegrate, &lists.initEngineNoGraphics,
                               &lists.beforeGfxDeviceCreate, &lists.afterEngineGraphicsInit, &lists.playerCleanup})
                list->Unregister(function);
        }
    }
};

std::string s_IntegrationLog;
void BeforeIntegration(const char* path, LoadedObjectQueue&, int mode)
{
    s_IntegrationLog += std::string("before ") + path + " " + std::to_string(mode) + ";";
}
void AfterIntegration(const char* path, LoadedObjectQueue&, int mode)
{
    s_IntegrationLog += std::string("after ") + path + " " + std::to_string(mode) + ";";
}
} // namespace

TEST_F(GlobalCallbacksTest, DoubleRegistrationIsCalledTwiceAndRemovedAtOnce)
{
    CallbackArray<>& list = GetGlobalCallbacks().reserved6;
    list.Register(&CallA);
    list.Register(&CallB);
    list.Register(&CallA);
    list.Invoke();
    EXPECT_EQ(CallLog(), "ABA");
    // One call removes both entries of CallA, which leaves CallB alone.
    list.Unregister(&CallA);
    EXPECT_EQ(FilledSlots(list), 1);
    CallLog().clear();
    list.Invoke();
    EXPECT_EQ(CallLog(), "B");
}

TEST_F(GlobalCallbacksTest, SlotFilledDuringAWalkIsCalledInIt)
{
    CallbackArray<>& list = GetGlobalCallbacks().reserved6;
    list.Register(&RegisterCDuringWalk);
    // The walking callback sits in the first slot and CallC lands in a later one, which the walk
    // has yet to reach.
    list.Invoke();
    EXPECT_EQ(CallLog(), "RC");
}

TEST_F(GlobalCallbacksTest, TwentyFifthRegistrationIsDroppedWithAnError)
{
    CallbackArray<>& list = GetGlobalCallbacks().reserved10;
    // 23 entries here and CallB after them fill all 24 slots, so CallC is the one refused.
    for (int i = 0; i < 23; ++i)
        list.Register(&CallA);
    list.Register(&CallB);
    // Started after the list is full, so the captured text belongs to the refused registration
    // alone.
    LogCapture capture;
    list.Register(&CallC);
    EXPECT_NE(LogCapture::Text().find("Global callback list is full"), std::string::npos) << LogCapture::Text();
    EXPECT_EQ(FilledSlots(list), 24);
    list.Invoke();
    EXPECT_EQ(CallLog(), std::string(23, 'A') + "B");
}

TEST_F(GlobalCallbacksTest, UnfiredListsKeepTheirRegistrationsWithoutRunningThem)
{
    GetGlobalCallbacks().reserved11.Register(&CallA);
    RegisterCamerasPlayerHooks();
    // Quitting fires playerCleanup, as the next test shows, but must leave this reserved list
    // alone.
    GetPlayerSubsystemHooks().beforeQuit();
    EXPECT_EQ(CallLog(), "");
    EXPECT_EQ(FilledSlots(GetGlobalCallbacks().reserved11), 1);
}

TEST_F(GlobalCallbacksTest, PlayerStartUpAndQuitFireTheirLists)
{
    RegisterCamerasPlayerHooks();
    GlobalCallbacks& lists = GetGlobalCallbacks();
    lists.initEngineNoGraphics.Register(&CallA);
    lists.afterEngineGraphicsInit.Register(&CallB);
    lists.playerCleanup.Register(&CallC);
    lists.beforeGfxDeviceCreate.Register(&CallA);

    const PlayerSubsystemHooks& hooks = GetPlayerSubsystemHooks();
    // The log grows by one letter per hook, so a hook that fired another's list would show. CallA
    // is also in beforeGfxDeviceCreate, and a second A would reveal that list running too early.
    hooks.afterProjectManagersLoaded();
    EXPECT_EQ(CallLog(), "A");
    hooks.afterGraphicsInitialized();
    EXPECT_EQ(CallLog(), "AB");
    hooks.beforeQuit();
    EXPECT_EQ(CallLog(), "ABC");

    // Device creation fires its list first, even when no device can be made (no API chosen).
    CallLog().clear();
    EXPECT_FALSE(InitializeGfxDevice());
    EXPECT_EQ(CallLog(), "A");
}

TEST_F(GlobalCallbacksTest, SceneLoadingFiresTheIntegrationUnloadAndLoadedLists)
{
    RegisterCamerasPlayerHooks();
    GlobalCallbacks& lists = GetGlobalCallbacks();
    lists.beforeIntegrateLoadedObjects.Register(&BeforeIntegration);
    lists.afterIntegrateLoadedObjects.Register(&AfterIntegration);
    lists.levelUnloaded.Register(&CallA);
    lists.levelIntegrate.Register(&CallB);
    lists.levelLoaded.Register(&CallC);

    // This log is separate from CallLog and SetUp does not clear it.
    s_IntegrationLog.clear();
    LoadedObjectQueue queue(kMemTempAlloc);
    IntegrateSceneObjects("level1", queue, 3);
    EXPECT_EQ(s_IntegrationLog, "before level1 3;after level1 3;");

    {
        // Holds the log output of the unload, which the test does not check.
        LogCapture quiet;
        UnloadCurrentScene();
    }
    EXPECT_EQ(CallLog(), "A");
    // Finishing the load runs levelIntegrate only; levelLoaded waits for the completion hook that
    // follows.
    FinishLevelLoad();
    EXPECT_EQ(CallLog(), "AB");
    GetSceneLoadHooks().afterLevelLoadCompleted();
    EXPECT_EQ(CallLog(), "ABC");

    lists.beforeIntegrateLoadedObjects.Unregister(&BeforeIntegration);
    lists.afterIntegrateLoadedObjects.Unregister(&AfterIntegration);
}
