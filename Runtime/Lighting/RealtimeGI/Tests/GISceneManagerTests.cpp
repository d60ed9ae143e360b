/*
 * Checks how the scene manager serves its clients, how the GI module starts and stops, and how the
 * sorted key array behaves that holds the light sets. A logging client writes its calls into a log
 * shared by the test, so a single vector shows both what was called and in which order across
 * clients. On each update the manager compares the lights and the environment with what the client
 * last accepted and calls it only on a difference. The client accepts a change by passing it to
 * its base class, and a reset puts it back to the empty state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Lighting/RealtimeGI/GIChangeHashes.h"
#include "Runtime/Lighting/RealtimeGI/GIKitAllocator.h"
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"
#include "Runtime/Lighting/RealtimeGI/GISceneManager.h"
#include "Runtime/Lighting/Tests/Lights/LightTestSupport.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// A client that writes what it is asked into a shared log, under its name.
class LoggingClient final : public GISceneManagerClient
{
public:
    // The log is kept by reference and shared between clients, so it has to outlive them; the
    // fixture's vector does.
    LoggingClient(const char* name, std::vector<std::string>& log, int32_t order, int32_t flags)
        : flags(flags),
          m_Name(name),
          m_Log(log),
          m_Order(order)
    {
    }

    int32_t GetUpdateOrder() const override { return m_Order; }
    int32_t GetUpdateFlags() const override { return flags; }
    bool IsReadyForUpdate() const override { return ready; }
    int32_t GetLightBakeModeMask() const override { return mask; }
    void OnEnterPlayMode() override { Note("enter"); }
    void OnExitPlayMode() override { Note("exit"); }
    void OnLevelLoaded(const std::string& path) override { Note("level " + path); }
    // The flags change in the middle of an update, which lets a test see whether the manager reads
    // them again for the next step.
    void OnPreUpdate() override
    {
        Note("pre");
        flags |= flagsAfterPreUpdate;
    }
    void OnPostUpdate() override { Note("post"); }
    // Logs first, then passes the change on. The base class keeps the new set, which GetLights
    // gives back and the next comparison starts from; without this call the same change would be
    // reported again.
    void OnLightsChanged(const LightSetChanges& changes, int32_t count) override
    {
        Note("lights +" + std::to_string(changes.added.size()) + " -" + std::to_string(changes.removed.size()) + " of " +
             std::to_string(count));
        GISceneManagerClient::OnLightsChanged(changes, count);
    }
    // The base class stores the hash. If it were not called, an unchanged environment would count
    // as new at every update.
    void OnEnvironmentChanged(const Hash128& hash) override
    {
        Note("environment");
        GISceneManagerClient::OnEnvironmentChanged(hash);
    }
    // The base class clears the stored lights and environment hash, so the next update compares
    // with the empty state again.
    void ResetGIState() override
    {
        Note("reset");
        GISceneManagerClient::ResetGIState();
    }
    Hash128 ComputeEnvironmentHash() override { return environment; }

    int32_t flags;
    // Extra flags that OnPreUpdate adds to the client's own; zero leaves them as they are.
    int32_t flagsAfterPreUpdate = 0;
    bool ready = true;
    // The three low bits are set, so the light tests that leave the mask alone filter nothing out
    // by it.
    int32_t mask = 7;
    Hash128 environment;

private:
    void Note(const std::string& what) { m_Log.push_back(m_Name + " " + what); }

    std::string m_Name;
    std::vector<std::string>& m_Log;
    int32_t m_Order;
};

// A scene manager of the test's own, with lights from the light test support.
class GISceneManagerTest : public LightTest
{
protected:
    GISceneManager manager;
    std::vector<std::string> log;
};
} // namespace

TEST_F(GISceneManagerTest, ClientsAreServedInUpdateOrderStepByStepAndNotReadyOnesSkipped)
{
    LoggingClient last("last", log, INT32_MAX, kGIClientPreUpdate | kGIClientPostUpdate);
    LoggingClient first("first", log, 3, kGIClientPreUpdate);
    LoggingClient idle("idle", log, 1, 0x7C);
    idle.ready = false;
    // Registration goes against the update order (INT32_MAX, 3, 1), so finding idle at the front
    // shows that the manager sorts by order and not by arrival.
    manager.RegisterClient(last);
    manager.RegisterClient(first);
    manager.RegisterClient(idle);
    ASSERT_EQ(3u, manager.GetClients().size());
    EXPECT_EQ(&idle, manager.GetClients()[0]);

    // The first client asks for the post-update during its pre-update: the group is gathered afresh.
    first.flagsAfterPreUpdate = kGIClientPostUpdate;
    manager.Update();
    // "first post" appears although that client started with the pre-update flag only. Idle has
    // the lowest order but is missing, because it is not ready.
    EXPECT_EQ((std::vector<std::string>{"first pre", "last pre", "first post", "last post"}), log);

    log.clear();
    // These events are not part of the update steps: idle is still not ready and yet receives each
    // of them, in the same client order.
    manager.OnLevelLoaded("Assets/Level.unity");
    manager.ResetAllClients();
    manager.EnterPlayMode();
    manager.ExitPlayMode();
    EXPECT_EQ((std::vector<std::string>{"idle level Assets/Level.unity", "first level Assets/Level.unity",
                                        "last level Assets/Level.unity", "idle reset", "first reset", "last reset", "idle enter",
                                        "first enter", "last enter", "idle exit", "first exit", "last exit"}),
              log);

    manager.UnregisterClient(first);
    // Taking out a client that is no longer registered has to change nothing; two clients remain,
    // and last moves up to index 1.
    manager.UnregisterClient(first);
    ASSERT_EQ(2u, manager.GetClients().size());
    EXPECT_EQ(&last, manager.GetClients()[1]);
    idle.ready = false;
    last.ready = false;
    log.clear();
    manager.Update();
    EXPECT_TRUE(log.empty()) << "no client is ready";
}

TEST_F(GISceneManagerTest, LightSetChangesAreReportedAsRemovalsAndAdditions)
{
    LoggingClient client("client", log, 3, kGIClientLightCheck);
    manager.RegisterClient(client);
    manager.Update();
    EXPECT_TRUE(log.empty()) << "no lights: the empty set equals the initial one";

    // The two updates that follow give one entry: the first reports the light and the client
    // stores it, the second finds equal sets.
    Light& light = MakeLight(Light::kPoint, Vector3f(1, 2, 3));
    manager.Update();
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"client lights +1 -0 of 1"}), log) << "unchanged lights are not reported again";

    log.clear();
    // A disabled light counts as gone, so the set shrinks to 0, and enabling it again is an
    // ordinary addition.
    light.SetEnabled(false);
    manager.Update();
    light.SetEnabled(true);
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"client lights +0 -1 of 0", "client lights +1 -0 of 1"}), log);

    // A new colour is a new key: the old entry goes, the new one comes.
    log.clear();
    light.SetColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"client lights +1 -1 of 1"}), log);
    ASSERT_EQ(1u, client.GetLights().GetSize());
    // It is the same light object under a new key, which is why one change shows up as one removal
    // and one addition while the count stays 1.
    EXPECT_EQ(light.GetInstanceID(), client.GetLights().GetRecords()[0].instanceID);
    EXPECT_EQ(GIKey::FromHash(ComputeLightHash(light)), client.GetLights().GetRecords()[0].hash);

    // A twin with the same settings has the same key and collapses into one entry.
    log.clear();
    // The key comes from the light's settings and not from its instance, so position, type and
    // colour have to match the first light exactly.
    Light& twin = MakeLight(Light::kPoint, Vector3f(1, 2, 3));
    twin.SetColor(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    manager.Update();
    EXPECT_TRUE(log.empty()) << "the same key set";
    EXPECT_EQ(1u, client.GetLights().GetSize());
}

TEST_F(GISceneManagerTest, AreaLightsAreCollectedOnlyWithTheirBakeModeInTheMask)
{
    LoggingClient client("client", log, 3, kGIClientLightCheck);
    manager.RegisterClient(client);
    MakeLight(Light::kArea).SetLightmapping(4);
    struct Case
    {
        int32_t mask;
        bool collected;
    };
    // Bit 2 of the mask decides, although the light's own setting is 4. Masks 4 and 5 lack that
    // bit, 2 and 7 have it.
    for (const Case& c : {Case{4, false}, Case{5, false}, Case{2, true}, Case{7, true}})
    {
        // The reset makes the light new for each case; otherwise mask 7 would find the set that
        // mask 2 had stored and report nothing. The log is cleared afterwards because the reset
        // writes an entry too.
        client.ResetGIState();
        log.clear();
        client.mask = c.mask;
        manager.Update();
        EXPECT_EQ(c.collected ? 1u : 0u, log.size()) << "mask " << c.mask;
    }
}

TEST_F(GISceneManagerTest, TheEnvironmentIsSentOnlyWhenItsHashChanges)
{
    LoggingClient client("client", log, 3, kGIClientEnvironmentCheck);
    manager.RegisterClient(client);
    manager.Update();
    EXPECT_TRUE(log.empty()) << "(0, 0) equals the initial hash";
    // Only the last byte differs from zero, so a comparison that skipped the end of the hash would
    // miss the change. The next change is in the first byte.
    client.environment.bytes[15] = 1;
    manager.Update();
    manager.Update();
    EXPECT_EQ((std::vector<std::string>{"client environment"}), log);
    client.environment.bytes[0] = 2;
    manager.Update();
    // The log was not cleared, so this is the earlier entry plus one new one.
    EXPECT_EQ(2u, log.size());
    EXPECT_EQ(2, client.GetEnvironmentHash().bytes[0]);
    client.ResetGIState();
    EXPECT_EQ(0, client.GetEnvironmentHash().bytes[0]);
}

TEST(GIModule, StartsAndStopsInOrderAndItsStepIsHarmlessAfterwards)
{
    ASSERT_NE(nullptr, GetGISceneManager()) << "the runtime initialisation started the module";
    // The test stops the running module and starts it again below, so that the tests after it find
    // it running as before.
    CleanupGIModule();
    EXPECT_FALSE(HasGISceneManager());
    EXPECT_FALSE(HasGIRuntimeManager());
    EXPECT_EQ(nullptr, GetIEnlighten());
    EXPECT_EQ(nullptr, dynamic_cast<GIKitAllocator*>(&GIKit::GetAllocator()));
    // The player loop keeps its callback after the clean-up. The three calls that follow therefore
    // run without a manager and have to return without touching one.
    EXPECT_EQ(&GISceneManagerUpdateStep, GetPlayerLoopCallbacks().globalIlluminationUpdate);
    GetPlayerLoopCallbacks().globalIlluminationUpdate();
    GISceneManagerLevelLoaded("mainData");
    GISceneManagerResetAllClients();

    InitializeGIModule();
    ASSERT_NE(nullptr, GetGISceneManager());
    ASSERT_NE(nullptr, GetGIRuntimeManager());
    EXPECT_NE(nullptr, dynamic_cast<GIKitAllocator*>(&GIKit::GetAllocator()));
    // The interface pointer is compared after a cast, since the base subobject may lie at another
    // address than the object itself.
    EXPECT_EQ(static_cast<IEnlighten*>(GetGIRuntimeManager()), GetIEnlighten());
    ASSERT_EQ(1u, GetGISceneManager()->GetClients().size());
    EXPECT_EQ(GetGIRuntimeManager(), GetGISceneManager()->GetClients()[0]);
    bool enterHandler = false, exitHandler = false;
    // Looks for an occupied slot in each of the two callback lists, without relying on the
    // position the module was given.
    for (size_t slot = 0; slot < 24; ++slot)
    {
        enterHandler = enterHandler || GetGlobalCallbacks().unfiredHook16.GetSlot(slot) != nullptr;
        exitHandler = exitHandler || GetGlobalCallbacks().exitPlayMode.GetSlot(slot) != nullptr;
    }
    EXPECT_TRUE(enterHandler);
    EXPECT_TRUE(exitHandler);
}

TEST(GISortedKeyArray, NormalisesLazilyAndHashesItsKeys)
{
    SortedKeyArray<LightHashEntry> set;
    EXPECT_EQ(GIKey(), set.GetSetHash());
    LightHashEntry a, b;
    a.hash.words[0] = 2;
    a.instanceID = 1;
    b.hash.words[0] = 1;
    b.hash.words[1] = 9;
    b.instanceID = 2;
    set.Append(a);
    set.Append(b);
    // The third append repeats a. Appending only stores the entry; sorting and dropping duplicates
    // wait until the set is read, so three appends end as a size of 2.
    set.Append(a);
    EXPECT_TRUE(set.NeedsSort());
    ASSERT_EQ(2u, set.GetSize());
    EXPECT_EQ(2, set.GetRecords()[0].instanceID) << "(1, 9) sorts before (2, 0)";
    const GIKey hash = set.GetSetHash();
    EXPECT_NE(GIKey(), hash);
    EXPECT_FALSE(set.IsHashDirty());

    // Erasing a key that is not there must leave the computed hash valid, while a real change
    // makes it stale.
    EXPECT_FALSE(set.Erase(GIKey())) << "an absent key";
    EXPECT_FALSE(set.IsHashDirty());
    EXPECT_TRUE(set.Erase(b.hash));
    EXPECT_EQ(nullptr, set.Find(b.hash));
    ASSERT_NE(nullptr, set.Find(a.hash));
    // After the erase, b is appended behind a, the reverse of the sorted order. The equal hash
    // shows that the result depends on the keys, not on how they got there.
    set.Append(b);
    EXPECT_EQ(hash, set.GetSetHash()) << "the same keys, the same hash";
    set.Clear();
    EXPECT_EQ(GIKey(), set.GetSetHash());
}
