/*
 * Drives a GIRuntimeManager through settings, light, environment and material changes and checks
 * which commands reach the GI kit, and in what order. The main fixture puts fresh lightmap
 * settings with one realtime-GI system into the game-manager slot and then makes the runtime,
 * which reads those settings through the slot. Changes collect in the runtime and its update
 * manager until OnPostUpdate or Flush applies them, so tests flush before they read the
 * applied-command list. Asking for the update manager creates it on demand and empties the
 * runtime's registries, so tests that fill a registry by hand and then expect commands ask for it
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/GIKit/GIKitInputs.h"
#include "Platform/GIKit/GIKitThreadGroup.h"
#include "Runtime/CoreServices/Files/FileSystem.h"
#include "Runtime/CoreServices/Math/ColorSpaceConversion.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/CoreServices/Tests/ScratchPath.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RealtimeGI/GIChangeHashes.h"
#include "Runtime/Lighting/RealtimeGI/GIRuntimeManager.h"
#include "Runtime/Lighting/RealtimeGI/GIUpdateManager.h"
#include "Runtime/Lighting/RealtimeGI/Tests/GIDataFileWriter.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/Player/iOS/DeviceInfo.h"

namespace
{
// Writes the two words straight into the key, so a test can compare them with the words the kit
// received: RuntimeKey(10) shows up in a command as guid.a == 10.
GIKey RuntimeKey(uint64_t first, uint64_t second = 0)
{
    GIKey key;
    key.words[0] = first;
    key.words[1] = second;
    return key;
}

// A runtime manager of the test's own (registered with the module's scene manager) and lightmap
// settings in their slot.
class GIRuntimeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The data store reads its files through the file system.
        CreateFileSystem();
        m_Previous = GetGameManagerAt(kGameManagerSlotLightmapSettings);
        settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManagerAt(kGameManagerSlotLightmapSettings, settings);
        // One realtime-GI system, so that updates reach the kit.
        settings->GetRealtimeGISceneMapping().GetSystems().push_back(RealtimeGISystemInformation());
        runtime = std::make_unique<GIRuntimeManager>();
    }
    // The order matters: the runtime goes first, while the settings are still in their slot,
    // because its destructor detaches the output of the probes it finds through them. The slot is
    // then restored before the settings are destroyed, so that it does not hold a dead object.
    void TearDown() override
    {
        runtime.reset();
        SetGameManagerAt(kGameManagerSlotLightmapSettings, m_Previous);
        DestroySingleObject(settings);
        DestroyFileSystem();
    }

    // The kinds of the commands the kit applied, from index first on.
    std::vector<GIKit::CommandKind> AppliedKinds(size_t first = 0)
    {
        // Reads the list of the current update manager only; when the runtime replaces its
        // manager, the list starts again from nothing. A first at or past the end gives an empty
        // result.
        std::vector<GIKit::CommandKind> kinds;
        const auto& applied = runtime->GetUpdateManager()->GetAppliedCommands();
        for (size_t i = first; i < applied.size(); ++i)
            kinds.push_back(applied[i].kind);
        return kinds;
    }
    size_t Count(GIKit::CommandKind kind)
    {
        size_t count = 0;
        for (GIKit::CommandKind applied : AppliedKinds())
            count += applied == kind ? 1 : 0;
        return count;
    }

    LightmapSettings* settings = nullptr;
    std::unique_ptr<GIRuntimeManager> runtime;

private:
    Object* m_Previous = nullptr;
};
} // namespace

TEST_F(GIRuntimeManagerTest, UpdateFlagsAndBakeModeMasksFollowTheSettings)
{
    struct Case
    {
        bool realtime, baked;
        int32_t flags, mask;
    };
    // The two values differ in one bit, 0x04, which is set only outside play mode.
    const int32_t on = IsPlayMode() ? 0x78 : 0x7C;
    // The flags depend on the realtime switch alone. The mask depends first on the baked switch:
    // with baked off it is 7 either way, and with baked on it is 4 beside realtime and 0 without
    // it.
    const Case cases[] = {{true, true, on, 4}, {true, false, on, 7}, {false, true, 0, 0}, {false, false, 0, 7}};
    for (const Case& c : cases)
    {
        settings->GetGISettings().m_EnableRealtimeLightmaps = c.realtime;
        settings->GetGISettings().m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(c.flags, runtime->GetUpdateFlags()) << c.realtime << c.baked;
        EXPECT_EQ(c.mask, runtime->GetLightBakeModeMask()) << c.realtime << c.baked;
    }
    EXPECT_EQ(3, runtime->GetUpdateOrder());
    EXPECT_TRUE(runtime->IsReadyForUpdate());
}

TEST_F(GIRuntimeManagerTest, ASceneWithoutRealtimeGISystemsMakesNoUpdateManager)
{
    // Drops the system SetUp added. Neither an update nor a reset may then create a manager, and
    // the check uses HasUpdateManager because GetUpdateManager could itself create one.
    settings->GetRealtimeGISceneMapping().GetSystems().clear();
    runtime->OnPostUpdate();
    runtime->ResetGIState();
    EXPECT_FALSE(runtime->HasUpdateManager());
    settings->GetRealtimeGISceneMapping().GetSystems().push_back(RealtimeGISystemInformation());
    // The system count is looked at again in each update, so a system that appears later is enough
    // to get a manager without making the runtime anew.
    runtime->OnPostUpdate();
    EXPECT_TRUE(runtime->HasUpdateManager());
}

TEST_F(GIRuntimeManagerTest, AResetWithoutAnUpdateManagerStillClearsEverything)
{
    EXPECT_EQ(RuntimeKey(0, 8), runtime->GetEnvironmentGuid());
    // A system is recorded twice, from data hash to GUID in the registry and from GUID back to
    // data hash in the map. The reset has to empty both, or GetDataHash would go on answering for
    // a system that is gone.
    runtime->GetAddedSystems().Append(GIAddedSystem{RuntimeKey(1), RuntimeKey(10)});
    runtime->GetGuidToHash()[RuntimeKey(10)] = RuntimeKey(1).ToHash();
    EXPECT_EQ(RuntimeKey(1), GIKey::FromHash(runtime->GetDataHash(RuntimeKey(10))));
    EXPECT_EQ(GIKey(), GIKey::FromHash(runtime->GetDataHash(RuntimeKey(11)))) << "an unknown GUID";
    LightHashEntry light;
    light.hash = RuntimeKey(5);
    runtime->GetLights().Append(light);

    runtime->ResetGIState();
    // The reset writes all ones and not the starting value (0, 8), so a runtime that was reset can
    // be told from a new one by this key.
    EXPECT_EQ(RuntimeKey(~uint64_t(0), ~uint64_t(0)), runtime->GetEnvironmentGuid());
    EXPECT_EQ(0u, runtime->GetAddedSystems().GetSize());
    EXPECT_TRUE(runtime->GetGuidToHash().empty());
    EXPECT_EQ(0u, runtime->GetLights().GetSize());
    EXPECT_EQ(GIRuntimeManager::kEnvironmentResolution, runtime->GetEnvironmentResolution());
}

// The probes read the runtime's output while it lives; a destroyed runtime leaves them none.
TEST_F(GIRuntimeManagerTest, DestructionDetachesTheProbeOutput)
{
    auto* probes = static_cast<LightProbes*>(Object::Produce(LightProbes::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    probes->GetData().m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
    settings->SetLightProbes(probes);
    const std::vector<float> output(12, 1.0f);
    // The probes keep this raw pointer and not a copy, as the next check shows, so whoever owns
    // the floats has to clear it before they go away.
    probes->SetRealtimeOutput(output.data(), 1);
    ASSERT_EQ(output.data(), probes->GetRealtimeOutput());

    // Destroyed early, with the settings and probes still reachable; the reset in TearDown then
    // finds an empty pointer and does nothing.
    runtime.reset();
    EXPECT_EQ(nullptr, probes->GetRealtimeOutput());
    // The settings let go of the probes before these are destroyed, since TearDown still works
    // with the settings.
    settings->SetLightProbes(nullptr);
    DestroySingleObject(probes);
}

TEST_F(GIRuntimeManagerTest, AResetRemovesEveryAddedObjectFromTheKitInOrder)
{
    ASSERT_NE(nullptr, runtime->GetUpdateManager());
    // Appended in the order 2, 1 so that sorting can be seen: the removals below arrive as GUID 10
    // (hash 1) and then GUID 20 (hash 2).
    runtime->GetAddedSystems().Append(GIAddedSystem{RuntimeKey(2), RuntimeKey(20)});
    runtime->GetAddedSystems().Append(GIAddedSystem{RuntimeKey(1), RuntimeKey(10)});
    runtime->GetAddedProbeSets().Append(GIAddedProbeSet{RuntimeKey(3), RuntimeKey(30)});
    runtime->GetAddedCubeMaps().Append(GIAddedCubeMap{RuntimeKey(4), RuntimeKey(40), 8});
    // Applies whatever creating the manager had queued, so that the commands from index before on
    // come from the reset alone.
    runtime->GetUpdateManager()->Flush();
    const size_t before = runtime->GetUpdateManager()->GetAppliedCommands().size();
    runtime->ResetGIState();

    using K = GIKit::CommandKind;
    EXPECT_EQ((std::vector<K>{K::kRemoveSystem, K::kRemoveSystem, K::kRemoveProbeSet, K::kRemoveCubeMap}), AppliedKinds(before));
    // The reset keeps the update manager and its command list, which is why the index taken
    // earlier is still valid here.
    const auto& applied = runtime->GetUpdateManager()->GetAppliedCommands();
    EXPECT_EQ(10u, applied[before].guid.a) << "systems in data-hash order";
    EXPECT_EQ(20u, applied[before + 1].guid.a);
    EXPECT_EQ(0u, runtime->GetAddedProbeSets().GetSize());
    EXPECT_EQ(nullptr, runtime->GetUpdateManager()->GetThreadGroup()) << "the kit's workers are stopped";
    EXPECT_EQ(RuntimeKey(~uint64_t(0), ~uint64_t(0)), runtime->GetEnvironmentGuid());
}

TEST(GIRuntimeWorkers, TheWorkerCountFollowsTheCPUUsage)
{
    struct Case
    {
        int32_t usage, processors, count;
    };
    // The usage acts as a percentage held between 0 and 100, and the result is at least one
    // worker. So 60 % of 5 processors gives 3, 150 % of 4 counts as 100 % and gives 4, and both 0
    // % and -10 % of 4 give 1.
    const Case cases[] = {{25, 4, 1}, {50, 4, 2}, {100, 4, 4}, {0, 4, 1}, {150, 4, 4}, {-10, 4, 1}, {25, 8, 2}, {60, 5, 3}, {100, 1, 1}};
    Object* previous = GetGameManagerAt(kGameManagerSlotLightmapSettings);
    auto* settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The calculation needs no runtime object; it finds the usage through this slot. That is why a
    // plain test without the fixture has to install settings itself and put the old ones back.
    SetGameManagerAt(kGameManagerSlotLightmapSettings, settings);
    for (const Case& c : cases)
    {
        settings->SetRuntimeCPUUsage(c.usage);
        EXPECT_EQ(c.count, GIRuntimeManager::CalculateWorkerCount(c.processors)) << c.usage << "% of " << c.processors;
    }
    SetGameManagerAt(kGameManagerSlotLightmapSettings, nullptr);
    EXPECT_EQ(2, GIRuntimeManager::CalculateWorkerCount(8)) << "25 % without lightmap settings";
    SetGameManagerAt(kGameManagerSlotLightmapSettings, previous);
    DestroySingleObject(settings);
}

TEST_F(GIRuntimeManagerTest, AChangedCPUUsageRecreatesTheUpdateManagerAndSendsEverythingAgain)
{
    settings->SetRuntimeCPUUsage(25);
    runtime->OnPostUpdate();
    // The expected count is worked out from the machine's own processor count, because a fixed
    // number would hold only on some machines.
    const int32_t processors = GetProcessorCount();
    EXPECT_EQ(GIRuntimeManager::CalculateWorkerCount(processors), runtime->GetWorkerThreadCount());
    GIUpdateManager* first = runtime->GetUpdateManager();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, first->GetUpdateCount());

    // Gives the runtime a system, a light and an environment hash to forget; the checks below find
    // all three cleared once the manager has been replaced.
    runtime->GetAddedSystems().Append(GIAddedSystem{RuntimeKey(1), RuntimeKey(10)});
    LightHashEntry light;
    light.hash = RuntimeKey(5);
    runtime->GetLights().Append(light);
    Hash128 environment;
    environment.bytes[0] = 1;
    runtime->OnEnvironmentChanged(environment);

    settings->SetRuntimeCPUUsage(100);
    // The new usage is noticed inside the update, which replaces the manager and then updates the
    // new one in the same call. Its update count is therefore 1, where the old manager would have
    // reached 2. Comparing addresses would prove less, since a new object may reuse the old one's
    // memory.
    runtime->OnPostUpdate();
    EXPECT_EQ(GIRuntimeManager::CalculateWorkerCount(processors), runtime->GetWorkerThreadCount());
    ASSERT_NE(nullptr, runtime->GetUpdateManager());
    EXPECT_EQ(runtime->GetWorkerThreadCount(), runtime->GetUpdateManager()->GetThreadGroup()->GetNumThreads());
    EXPECT_EQ(1, runtime->GetUpdateManager()->GetUpdateCount()) << "a new update manager";
    EXPECT_EQ(0u, runtime->GetAddedSystems().GetSize());
    EXPECT_EQ(0u, runtime->GetLights().GetSize());
    EXPECT_EQ(0, runtime->GetEnvironmentHash().bytes[0]);
    // The count covers the new manager's list only, so the properties sent to the first manager do
    // not add to it.
    EXPECT_EQ(1u, Count(GIKit::CommandKind::kSetWorkerProperties)) << "forced at creation";
}

TEST_F(GIRuntimeManagerTest, WorkerPropertiesAreSentOnlyWhenOneOfTheirSettingsChanged)
{
    runtime->OnPostUpdate();
    using K = GIKit::CommandKind;
    EXPECT_EQ((std::vector<K>{K::kSetWorkerProperties, K::kSetUpdateCounter}), AppliedKinds());
    EXPECT_FLOAT_EQ(0.2f, runtime->GetWorkerProperties().temporalCoherenceMinimum);
    runtime->OnPostUpdate();
    // The albedo boost is a GI setting but not one of the worker properties, so changing it must
    // not cause them to be sent.
    settings->GetGISettings().m_AlbedoBoost = 3.0f;
    runtime->OnPostUpdate();
    EXPECT_EQ(1u, Count(K::kSetWorkerProperties)) << "unchanged, or a setting they do not carry";

    // One setting changes per pass, so each has to trigger a send by itself: the first send plus
    // these three makes 4.
    for (float* setting : {&settings->GetGISettings().m_BounceScale, &settings->GetGISettings().m_IndirectOutputScale,
                           &settings->GetGISettings().m_TemporalCoherenceThreshold})
    {
        *setting = 0.5f;
        runtime->OnPostUpdate();
    }
    EXPECT_EQ(4u, Count(K::kSetWorkerProperties));
    // Six updates have run by now, but the counter was sent only in the four that also sent worker
    // properties. An update with nothing to say adds no command.
    EXPECT_EQ(4u, Count(K::kSetUpdateCounter));
    EXPECT_FLOAT_EQ(0.5f, runtime->GetUpdateManager()->GetWorkerProperties().bounceScale);
    EXPECT_FLOAT_EQ(0.5f, runtime->GetUpdateManager()->GetWorkerProperties().temporalCoherenceThreshold);

    // Refused properties are reported at every update until the kit takes them.
    settings->GetGISettings().m_BounceScale = -1.0f;
    LogCapture capture;
    runtime->OnPostUpdate();
    runtime->OnPostUpdate();
    const std::string text = LogCapture::Text();
    const std::string message = "GIRuntimeManager: Failed to set worker properties.\n";
    ASSERT_NE(std::string::npos, text.find(message)) << text;
    // The search starts one character past the first hit, so it succeeds only if the message was
    // logged a second time.
    EXPECT_NE(std::string::npos, text.find(message, text.find(message) + 1)) << text;
    // Six updates before the refused value and two with it make 8, so the refusal did not end
    // either update early.
    EXPECT_EQ(8, runtime->GetUpdateManager()->GetUpdateCount()) << "the rest of the update still runs";
}

TEST_F(GIRuntimeManagerTest, OneUpdateSendsTheWorkerPropertiesThenTheQueuedMaterialsThenUpdatesTheKit)
{
    // mkdtemp replaces the X characters in place, so it needs a writable string, and the folder
    // name is copied only after the call.
    std::string pattern = ScratchPath("gi-runtime-XXXXXX");
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    const std::string folder = pattern;
    const GIKey data = RuntimeKey(0x77), input = RuntimeKey(0x66), guid = RuntimeKey(0x1000), instance = RuntimeKey(0x55, 0x44);
    GIKit::InstanceRectangle rectangle;
    // The rectangle carries the same GUID as the renderer's instance hash below. That match is how
    // a colour set on a renderer finds its texels, here a single one.
    rectangle.instance = GIKit::Guid{instance.words[0], instance.words[1]};
    rectangle.width = 1;
    rectangle.height = 1;
    std::vector<uint8_t> material(sizeof(rectangle));
    memcpy(material.data(), &rectangle, sizeof(rectangle));
    WriteGIFixtureSystem(folder, data.ToHash(), 2, 2, material);
    ASSERT_TRUE(runtime->GetDataStore().LoadSystem(folder, data.ToHash()));
    // The files can go already: the store has loaded the system into memory, and the later steps
    // use only that copy.
    std::filesystem::remove_all(folder);

    RealtimeGISceneMapping& mapping = settings->GetRealtimeGISceneMapping();
    // Removes the system from SetUp so that the one pushed below gets index 0, the value
    // renderer.systemId refers to.
    mapping.GetSystems().clear();
    RealtimeGIRendererInformation renderer;
    renderer.renderer = PPtr<Object>(InstanceID(1234));
    renderer.systemId = 0;
    memcpy(renderer.instanceHash.bytes, instance.words, 16);
    mapping.GetRenderers().push_back(renderer);
    RealtimeGISystemInformation system;
    system.rendererSize = 1;
    memcpy(system.inputSystemHash.bytes, input.words, 16);
    // This hash is the key the data was written and loaded under, and so links the scene's system
    // to its entry in the data store.
    memcpy(system.radiositySystemHash.bytes, data.words, 16);
    mapping.GetSystems().push_back(system);
    // Has to follow the push of the renderer, because the updates below look renderers up by
    // instance ID.
    mapping.BuildRendererIndex();

    EXPECT_FALSE(runtime->UpdateEmission(1234, ColorRGBA(1, 1, 1, 1))) << "the system is not in the kit yet";
    // Made first: making it clears the registries.
    ASSERT_NE(nullptr, runtime->GetUpdateManager());
    // Registers the system by hand, as if it had been added to the kit. The same call for renderer
    // 1234 that failed above now succeeds.
    runtime->GetAddedSystems().Append(GIAddedSystem{data, guid});
    runtime->GetGuidToHash()[guid] = data.ToHash();
    EXPECT_FALSE(runtime->UpdateEmission(999, ColorRGBA(1, 1, 1, 1))) << "a renderer outside every system";
    ASSERT_TRUE(runtime->UpdateEmission(1234, ColorRGBA(1, 1, 1, 1)));
    ASSERT_EQ(1u, runtime->GetPendingMaterialUpload().size());
    EXPECT_TRUE(runtime->UpdateMaterials(1234));
    EXPECT_EQ(guid, runtime->GetPendingMaterialRefresh()[0]);
    EXPECT_FALSE(runtime->UpdateMaterials(999));

    runtime->OnPostUpdate();
    using K = GIKit::CommandKind;
    EXPECT_EQ((std::vector<K>{K::kSetWorkerProperties, K::kSetUpdateCounter, K::kSetParameter}), AppliedKinds());
    const GIKit::Command& parameter = runtime->GetUpdateManager()->GetAppliedCommands().back();
    EXPECT_EQ(guid.words[0], parameter.guid.a);
    // The command carries the addresses of the store's own albedo and emission buffers as
    // arguments 1 and 2, so a material change is written into the loaded data and no separate copy
    // is made for the command.
    SystemRadiosityData* loaded = runtime->GetDataStore().FindSystem(data.ToHash());
    EXPECT_EQ(int64_t(reinterpret_cast<intptr_t>(loaded->GetCurrentAlbedoBuffer())), parameter.arguments[1]);
    EXPECT_EQ(int64_t(reinterpret_cast<intptr_t>(loaded->GetCurrentEmissionBuffer())), parameter.arguments[2]);
    EXPECT_EQ(255, loaded->GetCurrentEmissionBuffer()[0]) << "the instance's texel took the colour";
    EXPECT_EQ(1, runtime->GetUpdateManager()->GetUpdateCount());
    EXPECT_TRUE(runtime->GetPendingMaterialUpload().empty());
    EXPECT_TRUE(runtime->GetPendingMaterialRefresh().empty()) << "the refresh was done in this update";
}

TEST_F(GIRuntimeManagerTest, LightChangesReachTheKitAndLightsThatDoNotConvertAreOnlyRecorded)
{
    ASSERT_NE(nullptr, runtime->GetUpdateManager());
    runtime->GetUpdateManager()->Flush();
    const size_t before = runtime->GetUpdateManager()->GetAppliedCommands().size();
    auto* point = static_cast<Light*>(Object::Produce(Light::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    auto* area = static_cast<Light*>(Object::Produce(Light::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // This is a real light, but of a type that gives the kit nothing, unlike the point light,
    // which keeps its default type.
    area->SetType(Light::kArea);
    LightHashEntry gone, kept, noLight, areaEntry;
    gone.hash = RuntimeKey(1);
    kept.hash = RuntimeKey(2);
    kept.instanceID = point->GetInstanceID();
    noLight.hash = RuntimeKey(3);
    // The ID belongs to an existing object that is not a light, which covers a different reason
    // for not converting than the area light does.
    noLight.instanceID = settings->GetInstanceID();
    areaEntry.hash = RuntimeKey(4);
    areaEntry.instanceID = area->GetInstanceID();
    // Only the light to be removed is recorded beforehand, so one entry minus one removed plus
    // three added leaves the 3 checked below.
    runtime->GetLights().Append(gone);

    LightSetChanges changes;
    changes.removed.push_back(gone);
    for (const LightHashEntry& entry : {kept, noLight, areaEntry})
        changes.added.push_back(entry);
    runtime->OnLightsChanged(changes, 3);
    runtime->GetUpdateManager()->Flush();
    using K = GIKit::CommandKind;
    // The removal comes before the update, and of the three added lights only the point light
    // gives a command. Its hash, 2, serves as the light's GUID in the kit.
    EXPECT_EQ((std::vector<K>{K::kRemoveLight, K::kUpdateLight, K::kSetUpdateCounter}), AppliedKinds(before));
    const GIKit::Command& update = runtime->GetUpdateManager()->GetAppliedCommands()[before + 1];
    EXPECT_EQ(2u, update.guid.a);
    EXPECT_EQ(GIKit::kInputLightPoint, update.light.type);
    EXPECT_EQ((std::vector<int64_t>{1, 0, 0, 1}), std::vector<int64_t>(update.arguments, update.arguments + 4));
    EXPECT_EQ(3u, runtime->GetLights().GetSize()) << "every added light is recorded";
    EXPECT_EQ(nullptr, runtime->GetLights().Find(gone.hash));

    // Nothing sent, nothing asked of the kit.
    LightSetChanges quiet;
    // With a single light that does not convert, not even the update counter is sent, so the list
    // keeps its length.
    quiet.added.push_back(areaEntry);
    const size_t after = runtime->GetUpdateManager()->GetAppliedCommands().size();
    runtime->OnLightsChanged(quiet, 1);
    runtime->GetUpdateManager()->Flush();
    EXPECT_EQ(after, runtime->GetUpdateManager()->GetAppliedCommands().size());
    DestroySingleObject(point);
    DestroySingleObject(area);
}

TEST_F(GIRuntimeManagerTest, TheEnvironmentHashIsOverriddenForABakedEnvironment)
{
    Object* previous = GetGameManagerAt(kGameManagerSlotRenderSettings);
    auto* render = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault));
    render->GetData().m_AmbientMode = RenderSettings::kAmbientFlat;
    render->GetData().m_AmbientSkyColor = ColorRGBA(0.5f, 0.25f, 0.125f, 1.0f);
    render->GetData().m_AmbientIntensity = 1.0f;
    SetGameManagerAt(kGameManagerSlotRenderSettings, render);
    const GIKey scene = GIKey::FromHash(ComputeSceneEnvironmentHash());
    // A zero hash here would make the sent and unsent cases below look the same.
    ASSERT_NE(GIKey(), scene);
    struct Case
    {
        uint32_t mode;
        bool realtime, baked, sent;
    };
    // With baked lightmaps off, the scene's hash is used in either mode. With them on, it survives
    // only in mode 0 with realtime on; the other combinations give the zero hash, which stands for
    // no environment.
    const Case cases[] = {{0, true, true, true}, {0, false, true, false}, {1, true, true, false}, {1, true, false, true}, {1, false, false, true}, {0, false, false, true}};
    for (const Case& c : cases)
    {
        settings->GetGISettings().m_EnvironmentLightingMode = c.mode;
        settings->GetGISettings().m_EnableRealtimeLightmaps = c.realtime;
        settings->GetGISettings().m_EnableBakedLightmaps = c.baked;
        EXPECT_EQ(c.sent ? scene : GIKey(), GIKey::FromHash(runtime->ComputeEnvironmentHash())) << c.mode << c.realtime << c.baked;
    }

    // A hash renders the buffer and sets the kit's environment; (0, 0) removes it.
    ASSERT_NE(nullptr, runtime->GetUpdateManager());
    runtime->GetUpdateManager()->Flush();
    size_t before = runtime->GetUpdateManager()->GetAppliedCommands().size();
    // The loop leaves both kinds of lightmap switched off, yet the environment still reaches the
    // kit: this call acts on the hash it is given and does not look at the switches again.
    runtime->OnEnvironmentChanged(scene.ToHash());
    runtime->GetUpdateManager()->Flush();
    using K = GIKit::CommandKind;
    EXPECT_EQ((std::vector<K>{K::kSetEnvironment, K::kMarkAllForUpdate, K::kSetUpdateCounter}), AppliedKinds(before));
    EXPECT_EQ(8 * 8 * 96, runtime->GetEnvironmentBufferSize());
    const GIKit::Command& set = runtime->GetUpdateManager()->GetAppliedCommands()[before];
    // The kit is handed the runtime's own buffer, not a copy of it.
    EXPECT_EQ(runtime->GetEnvironmentBuffer(), set.data);
    EXPECT_EQ(8, set.arguments[0]);
    EXPECT_EQ(8u, set.guid.b) << "the environment GUID";
    // The sky colour's red, 0.5, is converted from gamma to linear space; the intensity of 1
    // leaves it otherwise unchanged.
    EXPECT_NEAR(GammaToLinearSpace(0.5f), runtime->GetEnvironmentBuffer()[0], 1e-5f);
    EXPECT_EQ(scene, GIKey::FromHash(runtime->GetEnvironmentHash()));

    before = runtime->GetUpdateManager()->GetAppliedCommands().size();
    runtime->OnEnvironmentChanged(Hash128());
    // The next call gets a valid hash but has no render settings to draw from, so the rendering
    // fails and the environment is removed instead of an old buffer being kept.
    SetGameManagerAt(kGameManagerSlotRenderSettings, nullptr);
    runtime->OnEnvironmentChanged(scene.ToHash());
    runtime->GetUpdateManager()->Flush();
    // Both changes go out in one flush, so there are two pairs of remove and mark but a single
    // update counter to close the batch. The second removal is sent although the first has already
    // taken the environment away.
    EXPECT_EQ((std::vector<K>{K::kRemoveEnvironment, K::kMarkAllForUpdate, K::kRemoveEnvironment, K::kMarkAllForUpdate,
                              K::kSetUpdateCounter}),
              AppliedKinds(before))
        << "(0, 0) removes it, and so does an environment that cannot be rendered";
    SetGameManagerAt(kGameManagerSlotRenderSettings, previous);
    DestroySingleObject(render);
}

TEST_F(GIRuntimeManagerTest, WithoutRealtimeGISystemsLightsAndEnvironmentAreOnlyRecorded)
{
    // With no system in the scene, both change calls must store their new state without creating a
    // manager or rendering an environment buffer.
    settings->GetRealtimeGISceneMapping().GetSystems().clear();
    LightSetChanges changes;
    LightHashEntry entry;
    entry.hash = RuntimeKey(9);
    changes.added.push_back(entry);
    runtime->OnLightsChanged(changes, 1);
    Hash128 environment;
    environment.bytes[0] = 3;
    runtime->OnEnvironmentChanged(environment);
    EXPECT_FALSE(runtime->HasUpdateManager());
    EXPECT_EQ(1u, runtime->GetLights().GetSize());
    EXPECT_EQ(3, runtime->GetEnvironmentHash().bytes[0]);
    EXPECT_EQ(nullptr, runtime->GetEnvironmentBuffer());
}
