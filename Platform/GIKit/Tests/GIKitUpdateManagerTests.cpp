/*
 * Drives the update manager from queued commands to computed texels. Adding objects and setting
 * inputs only queues commands; Flush or Update applies them in order, and Update then computes the
 * systems on the calling thread or through a thread group. Helpers build the input records by
 * hand, and BufferSystem with its manager supplies systems whose output can be inspected. The
 * manager tests install the recording allocator before making a manager and release the manager
 * before the allocator leaves scope, so the live count can show whether blocks remain. RGBM
 * encoding and the allocation macros are tested directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/GIKitThreadGroup.h"
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Platform/GIKit/Tests/GIKitTestAllocator.h"

namespace
{
// The GUID has the same (word, ~word) form that the core helpers write, so a command reaches the
// object built from the same word. Word 0 gives (0, ~0), which is not the null GUID.
GIKit::Command MakeCommand(GIKit::CommandKind kind, uint64_t guidWord, int64_t argument = 0)
{
    GIKit::Command command;
    command.kind = kind;
    command.guid = GIKit::Guid{guidWord, ~guidWord};
    command.arguments[0] = argument;
    return command;
}

// A system core with the GUID (word, ~word), an environment resolution of 8 and the sizes given.
GIKit::SystemCore MakeSystemCore(uint64_t guidWord, int32_t outputWidth = 2, int32_t outputHeight = 2, int32_t albedoWidth = 2,
                                 int32_t albedoHeight = 2)
{
    GIKit::SystemCore core;
    const uint64_t words[2] = {guidWord, ~guidWord};
    memcpy(core.header, words, sizeof(words));
    // These values follow the sixteen GUID bytes directly; their order is part of the record's
    // layout.
    const int32_t values[5] = {8, outputWidth, outputHeight, albedoWidth, albedoHeight};
    memcpy(core.header + 16, values, sizeof(values));
    return core;
}

// Laid out like the system core up to byte 20, where the probe count stands in place of the output
// width.
GIKit::ProbeSetCore MakeProbeSetCore(uint64_t guidWord, int32_t probeCount)
{
    GIKit::ProbeSetCore core;
    const uint64_t words[2] = {guidWord, ~guidWord};
    memcpy(core.header, words, sizeof(words));
    const int32_t values[2] = {8, probeCount};
    memcpy(core.header + 16, values, sizeof(values));
    return core;
}

// A system whose outputs 0 and 1 are its own buffers of outputWidth × outputHeight texels.
class BufferSystem final : public GIKit::CpuSystem
{
public:
    // The 0xEE fill is neither black nor a value the tests expect, so a texel that the update
    // skips shows up in the comparison. Binding again would wipe earlier results, which is why the
    // binds are counted.
    void BindOutput(int32_t type, void*) override
    {
        buffers[type].assign(size_t(GetOutputWidth() * GetOutputHeight() * 4), 0xEE);
        ++bindCount[type];
    }
    // Null until the output is bound. The cast is needed because the method is const but hands out
    // memory to write to.
    void* GetOutputPointer(int32_t type) const override
    {
        return buffers[type].empty() ? nullptr : const_cast<uint8_t*>(buffers[type].data());
    }
    // The pitch is in bytes, four for each texel of a row, and 0 while the output is unbound.
    int32_t GetOutputPitch(int32_t type) const override { return buffers[type].empty() ? 0 : GetOutputWidth() * 4; }
    // Counts a commit only for outputs written since the previous one. Clearing the flag keeps an
    // update that computes nothing from being counted again.
    void CommitWrittenOutputs() override
    {
        for (int32_t type = 0; type < kOutputTypeCount; ++type)
        {
            if (IsOutputWritten(type))
                ++commits[type];
            SetOutputWritten(type, false);
        }
    }

    std::vector<uint8_t> buffers[kOutputTypeCount];
    int bindCount[kOutputTypeCount] = {};
    int commits[kOutputTypeCount] = {};
};

// Replaces the factory method behind AllocateSystem, so the systems it returns are BufferSystems
// and a test may cast them back to that type.
class BufferSystemManager final : public GIKit::MultithreadCpuUpdateManager
{
public:
    using MultithreadCpuUpdateManager::MultithreadCpuUpdateManager;

protected:
    GIKit::CpuSystem* CreateSystem() override { return GIKIT_NEW(BufferSystem, "BufferSystem"); }
};

// Gives null when the allocation is refused, so callers check the result. A manager is ended with
// Release, not with delete.
GIKit::MultithreadCpuUpdateManager* MakeManager(const GIKit::UpdateManagerProperties& properties = {})
{
    return GIKIT_NEW(GIKit::MultithreadCpuUpdateManager, "test manager", properties);
}

// Runs every record on the calling thread and remembers what it did.
class InlineThreadGroup final : public GIKit::IThreadGroup
{
public:
    // The log is borrowed and must outlive the group, because Release writes to it too.
    explicit InlineThreadGroup(std::vector<const char*>& log) : m_Log(log) {}
    void Release() override { m_Log.push_back("Release"); }
    void CreateThreads() override { m_Log.push_back("CreateThreads"); }
    void DestroyThreads() override { m_Log.push_back("DestroyThreads"); }
    // ExecuteTasks reads exactly this many records, so the two numbers have to change together.
    int32_t GetNumThreads() const override { return 2; }
    void ExecuteTasks(GIKit::TaskRecord* records) override
    {
        m_Log.push_back("ExecuteTasks");
        for (int i = 0; i < 2; ++i)
        {
            workerIndices.push_back(records[i].workerIndex);
            // The records run one after the other, so the first one can use up all the work before
            // the second starts. That makes the outcome the same on each run.
            GIKit::RunTask(records[i]);
        }
    }

    std::vector<int32_t> workerIndices;

private:
    std::vector<const char*>& m_Log;
};
} // namespace

TEST(GIKitUpdateManager, AppliesQueuedCommandsInTheirOrderAtAFlush)
{
    RecordingGIKitAllocator allocator;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager();
    ASSERT_NE(nullptr, manager);
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kAddSystem, 3));
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kUpdateLight, 9, 1));
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kRemoveSystem, 3));
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kSetUpdateCounter, 0, -1));
    // Nothing is applied at the time of queuing; all four commands wait for the flush.
    EXPECT_TRUE(manager->GetAppliedCommands().empty());
    EXPECT_EQ(4u, manager->GetQueuedCommandCount());

    manager->Flush();
    const auto& applied = manager->GetAppliedCommands();
    ASSERT_EQ(4u, applied.size());
    const GIKit::CommandKind kinds[] = {GIKit::CommandKind::kAddSystem, GIKit::CommandKind::kUpdateLight,
                                        GIKit::CommandKind::kRemoveSystem, GIKit::CommandKind::kSetUpdateCounter};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(kinds[i], applied[i].kind) << i;
    // The applied list keeps the GUID and arguments of each command as well as its kind.
    EXPECT_EQ((GIKit::Guid{9, ~uint64_t(9)}), applied[1].guid);
    EXPECT_EQ(1, applied[1].arguments[0]);
    EXPECT_EQ(-1, applied[3].arguments[0]);
    EXPECT_EQ(0u, manager->GetQueuedCommandCount());
    // The add and the removal name the same GUID, so after both have run in order no system is
    // left under it.
    EXPECT_FALSE(manager->HasSystem(GIKit::Guid{3, ~uint64_t(3)}));
    manager->Release();
    EXPECT_EQ(0, allocator.Live());
}

TEST(GIKitUpdateManager, AnUpdateHandsOnePieceOfWorkPerSystemToTheWorkers)
{
    RecordingGIKitAllocator allocator;
    std::vector<const char*> log;
    // The group lives on the stack. The manager calls its Release at the end, which here only logs
    // and frees nothing.
    InlineThreadGroup group(log);
    GIKit::UpdateManagerProperties properties;
    properties.threadGroup = &group;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager(properties);
    ASSERT_NE(nullptr, manager);
    for (uint64_t i = 1; i <= 3; ++i)
    {
        const GIKit::SystemCore core = MakeSystemCore(i);
        // AddSystem takes over the new system: the test never releases it, and the live count at
        // the end still has to be 0.
        ASSERT_TRUE(manager->AddSystem(manager->AllocateSystem(&core, nullptr, nullptr, 1)));
    }
    EXPECT_FALSE(manager->HasSystem(GIKit::Guid{2, ~uint64_t(2)})) << "added when the command is applied";

    manager->Update();
    EXPECT_EQ(1, manager->GetUpdateCount());
    EXPECT_TRUE(manager->HasSystem(GIKit::Guid{2, ~uint64_t(2)}));
    // Both records ran, each with its own worker index, although one worker was enough for the
    // three systems.
    EXPECT_EQ((std::vector<int32_t>{0, 1}), group.workerIndices);
    // The three pieces went to the first worker's loop; nothing was left for the second.
    EXPECT_EQ(0, manager->ExecuteWorkerStep(0));

    manager->Release();
    // The threads are created before the first tasks are run, and destroyed before the group
    // itself is released.
    EXPECT_EQ((std::vector<const char*>{"CreateThreads", "ExecuteTasks", "DestroyThreads", "Release"}), log);
    EXPECT_EQ(0, allocator.Live());
}

TEST(GIKitUpdateManager, WithoutAThreadGroupTheUpdateRunsOnTheCallingThread)
{
    RecordingGIKitAllocator allocator;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager();
    ASSERT_NE(nullptr, manager);
    // This command carries a GUID but no system object; it still counts as applied.
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kAddSystem, 1));
    manager->Update();
    // The update has already worked through its own queue, so a further step finds nothing to do.
    EXPECT_EQ(0, manager->ExecuteWorkerStep(0));
    EXPECT_EQ(1u, manager->GetAppliedCommands().size());
    manager->Release();
}

TEST(GIKitUpdateManager, TheKitFactoryMakesPlainSystemsThroughTheHook)
{
    RecordingGIKitAllocator allocator;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager();
    ASSERT_NE(nullptr, manager);
    // The four sizes all differ, so a swapped width and height, or output and albedo, would be
    // noticed.
    const GIKit::SystemCore core = MakeSystemCore(5, 3, 4, 6, 7);
    EXPECT_EQ(nullptr, manager->AllocateSystem(nullptr, nullptr, nullptr, 1)) << "no core";
    GIKit::CpuSystem* system = manager->AllocateSystem(&core, nullptr, nullptr, 1);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ((GIKit::Guid{5, ~uint64_t(5)}), system->GetGuid());
    EXPECT_EQ(3, system->GetOutputWidth());
    EXPECT_EQ(4, system->GetOutputHeight());
    EXPECT_EQ(6, system->GetAlbedoWidth());
    EXPECT_EQ(7, system->GetAlbedoHeight());
    // The system itself is the last block asked for, under the description that the stock factory
    // passes.
    EXPECT_EQ("CpuSystem", allocator.Descriptions().back());
    for (int32_t type = 0; type < GIKit::CpuSystem::kOutputTypeCount; ++type)
    {
        EXPECT_EQ(nullptr, system->GetOutputPointer(type));
        EXPECT_FALSE(system->IsOutputWritten(type));
    }
    // The written flag stands on its own: it can be set on an output that has no buffer.
    system->SetOutputWritten(4, true);
    EXPECT_TRUE(system->IsOutputWritten(4));
    // This system was never added to the manager, so the test has to release it.
    system->Release();

    // A refused allocation must come back as null from AllocateSystem, with no block left counted
    // as live.
    allocator.failing = true;
    EXPECT_EQ(nullptr, manager->AllocateSystem(&core, nullptr, nullptr, 1));
    allocator.failing = false;
    manager->Release();
    EXPECT_EQ(0, allocator.Live());
}

TEST(GIKitUpdateManager, RejectsWorkerPropertiesWithNegativeOrNonFiniteScales)
{
    RecordingGIKitAllocator allocator;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager();
    ASSERT_NE(nullptr, manager);
    GIKit::UpdateManagerWorkerProperties properties;
    properties.bounceScale = 0.5f;
    EXPECT_TRUE(manager->SetWorkerProperties(properties));
    // The getter shows the accepted values at once, before the queued command is applied.
    EXPECT_EQ(0.5f, manager->GetWorkerProperties().bounceScale);

    // Starts from accepted values, so the one changed scale is the only possible cause of a
    // refusal.
    GIKit::UpdateManagerWorkerProperties bad = properties;
    bad.indirectOutputScale = -1.0f;
    EXPECT_FALSE(manager->SetWorkerProperties(bad));
    // NaN compares false with everything, so a test for "less than zero" alone would let it
    // through.
    bad.indirectOutputScale = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(manager->SetWorkerProperties(bad));
    // A refused set leaves the earlier value, here the default 1, in place.
    EXPECT_EQ(1.0f, manager->GetWorkerProperties().indirectOutputScale);

    manager->Flush();
    // Of the three calls only the accepted one queued a command.
    ASSERT_EQ(1u, manager->GetAppliedCommands().size());
    EXPECT_EQ(GIKit::CommandKind::kSetWorkerProperties, manager->GetAppliedCommands()[0].kind);
    manager->Release();
}

TEST(GIKitMemory, NewAndDeleteGoThroughTheInstalledHookAndAFailureGivesNull)
{
    RecordingGIKitAllocator allocator;
    int* value = GIKIT_NEW(int, "an int", 42);
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(42, *value);
    EXPECT_EQ(1, allocator.Live());
    EXPECT_EQ("an int", allocator.Descriptions().back());
    GIKIT_DELETE(value, "an int");
    EXPECT_EQ(0, allocator.Live());

    // With the hook refusing, the macro has no memory to construct the int in and must give null,
    // so there is nothing to delete.
    allocator.failing = true;
    EXPECT_EQ(nullptr, GIKIT_NEW(int, "refused", 1));
}

TEST(GIKitUpdateManager, RefusesObjectsWithoutAnAddressAndReleasesWhatItHolds)
{
    RecordingGIKitAllocator allocator;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager();
    ASSERT_NE(nullptr, manager);
    // Word 0 still yields a second word of all ones, so the sixteen GUID bytes are cleared below
    // to get a true null GUID.
    const GIKit::SystemCore nullGuid = MakeSystemCore(0);
    GIKit::SystemCore zero = nullGuid;
    memset(zero.header, 0, 16);
    GIKit::CpuSystem* refused = manager->AllocateSystem(&zero, nullptr, nullptr, 1);
    ASSERT_NE(nullptr, refused);
    EXPECT_FALSE(manager->AddSystem(refused)) << "the null GUID";
    EXPECT_FALSE(manager->AddSystem(nullptr));
    EXPECT_EQ(0u, manager->GetQueuedCommandCount());
    // A refused system stays with the caller, who must release it.
    refused->Release();

    // One entry for each of the three probes. The memory belongs to the test, and the probe set
    // only points at it.
    std::vector<GIKit::ProbeL1Output> output(3);
    const GIKit::ProbeSetCore probes = MakeProbeSetCore(4, 3);
    EXPECT_EQ(nullptr, manager->AllocateProbeSet(&probes, 0, 0, 4, nullptr)) << "no output";
    GIKit::ProbeSet* probeSet = manager->AllocateProbeSet(&probes, 0, 0, 4, output.data());
    ASSERT_NE(nullptr, probeSet);
    EXPECT_EQ(3, probeSet->GetProbeCount());
    ASSERT_TRUE(manager->AddProbeSet(probeSet));
    const GIKit::SystemCore core = MakeSystemCore(9);
    ASSERT_TRUE(manager->AddSystem(manager->AllocateSystem(&core, nullptr, nullptr, 1)));
    manager->Flush();
    EXPECT_TRUE(manager->HasProbeSet(GIKit::Guid{4, ~uint64_t(4)}));
    EXPECT_TRUE(manager->HasSystem(GIKit::Guid{9, ~uint64_t(9)}));
    // The probe set leaves by command while system 9 stays until Release, so the final count
    // covers both ways for an object to go.
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kRemoveProbeSet, 4));
    manager->Flush();
    EXPECT_FALSE(manager->HasProbeSet(GIKit::Guid{4, ~uint64_t(4)}));
    manager->Release();
    EXPECT_EQ(0, allocator.Live()) << "removed and still-held objects are released";
}

// The stand-in's result: albedo × the mean environment colour plus emission, RGBM-encoded, into
// every bound output, committed after the update; probes get the mean as their first coefficient.
TEST(GIKitUpdateManager, AnUpdateFillsTheBoundOutputsAndTheProbeOutputsFromTheInputs)
{
    RecordingGIKitAllocator allocator;
    auto* manager = GIKIT_NEW(BufferSystemManager, "test manager", GIKit::UpdateManagerProperties());
    ASSERT_NE(nullptr, manager);
    // Output and albedo are both 2 × 1, so each output texel takes its colour from exactly one
    // albedo texel.
    const GIKit::SystemCore core = MakeSystemCore(1, 2, 1, 2, 1);
    auto* system = static_cast<BufferSystem*>(manager->AllocateSystem(&core, nullptr, nullptr, 1));
    ASSERT_NE(nullptr, system);
    // The raw pointer remains usable after this, since the manager keeps the system until its own
    // Release.
    ASSERT_TRUE(manager->AddSystem(system));
    std::vector<GIKit::ProbeL1Output> probes(2);
    const GIKit::ProbeSetCore probeCore = MakeProbeSetCore(2, 2);
    ASSERT_TRUE(manager->AddProbeSet(manager->AllocateProbeSet(&probeCore, 0, 0, 4, probes.data())));

    const GIKit::Guid environment{7, 8};
    // Six 2 × 2 images of four floats, 96 values in all. Red is 1 and blue 2 throughout, while
    // green is 0 in the first 48 values and 1 in the rest, so the mean colour is (1, 0.5, 2).
    std::vector<float> texels(6 * 2 * 2 * 4);
    for (size_t i = 0; i < texels.size(); i += 4)
    {
        texels[i] = 1.0f;
        texels[i + 1] = i < texels.size() / 2 ? 0.0f : 1.0f;
        texels[i + 2] = 2.0f;
    }
    GIKit::Command set;
    set.kind = GIKit::CommandKind::kSetEnvironment;
    set.guid = environment;
    set.arguments[0] = 2;
    set.data = texels.data();
    manager->EnqueueCommand(set);
    // Links the environment to system 1 and to probe set 2. Argument 0 selects the parameter, and
    // the environment's GUID is split over arguments 1 and 2.
    for (auto [kind, guid] : {std::pair{GIKit::kParameterSystemEnvironment, uint64_t(1)}, std::pair{GIKit::kParameterProbeSetEnvironment, uint64_t(2)}})
    {
        GIKit::Command parameter = MakeCommand(GIKit::CommandKind::kSetParameter, guid, kind);
        parameter.arguments[1] = int64_t(environment.a);
        parameter.arguments[2] = int64_t(environment.b);
        manager->EnqueueCommand(parameter);
    }
    // Albedo texels: white and black; emission: (0.2, 0, 0) on the second.
    const uint8_t albedo[8] = {255, 255, 255, 255, 0, 0, 0, 255};
    // 51 / 255 = 0.2, the red that is expected further down.
    const uint8_t emission[8] = {0, 0, 0, 0, 51, 0, 0, 0};
    GIKit::Command inputs = MakeCommand(GIKit::CommandKind::kSetParameter, 1, GIKit::kParameterSystemAlbedo);
    // The command carries the arrays as plain addresses, so they must stay alive while updates can
    // read them.
    inputs.arguments[1] = int64_t(reinterpret_cast<intptr_t>(albedo));
    inputs.arguments[2] = int64_t(reinterpret_cast<intptr_t>(emission));
    manager->EnqueueCommand(inputs);

    manager->Update();
    uint8_t white[4], red[4];
    // White albedo gives 1 * (1, 0.5, 2) + 0; black albedo leaves only the emission, (0.2, 0, 0).
    // The expected bytes come from the same encoder, so this test checks the lighting sum, and the
    // encoder has a test of its own.
    GIKit::EncodeRGBM(1.0f, 0.5f, 2.0f, white);
    GIKit::EncodeRGBM(0.2f, 0.0f, 0.0f, red);
    for (int32_t type = 0; type < 2; ++type)
    {
        EXPECT_EQ(1, system->bindCount[type]) << type;
        EXPECT_EQ(std::vector<uint8_t>({white[0], white[1], white[2], white[3], red[0], red[1], red[2], red[3]}),
                  system->buffers[type])
            << type;
        EXPECT_EQ(1, system->commits[type]) << type;
    }
    EXPECT_EQ(0, system->bindCount[2]) << "the kit computes outputs 0 and 1";
    const GIKit::ProbeSet* probeSet = manager->FindProbeSet(GIKit::Guid{2, ~uint64_t(2)});
    // Each channel's constant term; the linear terms stay 0.
    const float expected[3][4] = {{1.0f, 0, 0, 0}, {0.5f, 0, 0, 0}, {2.0f, 0, 0, 0}};
    for (int channel = 0; channel < 3; ++channel)
        for (int coefficient = 0; coefficient < 4; ++coefficient)
            EXPECT_FLOAT_EQ(expected[channel][coefficient], probes[1].coefficients[channel][coefficient]) << channel << " " << coefficient;
    // The exchange returns the changed flag and clears it, so the second call gives 0. The cast is
    // there because FindProbeSet returns a const pointer.
    EXPECT_EQ(1, const_cast<GIKit::ProbeSet*>(probeSet)->ExchangeOutputChanged());
    EXPECT_EQ(0, const_cast<GIKit::ProbeSet*>(probeSet)->ExchangeOutputChanged());

    // Nothing changed: the system is not computed again; a removed environment makes it black.
    manager->Update();
    EXPECT_EQ(1, system->commits[0]);
    // This GUID, (0, ~0), names no environment that was set; the removal that matters is the next
    // one.
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kRemoveEnvironment, 0));
    GIKit::Command remove;
    remove.kind = GIKit::CommandKind::kRemoveEnvironment;
    remove.guid = environment;
    manager->EnqueueCommand(remove);
    manager->Update();
    // Losing its environment makes the system due again. The white texel has no light left and
    // encodes to four zeros, while the emissive one keeps its red.
    EXPECT_EQ(2, system->commits[0]);
    EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, 0, red[0], red[1], red[2], red[3]}), system->buffers[0]);
    EXPECT_FLOAT_EQ(0.0f, probes[0].coefficients[0][0]);
    manager->Release();
    EXPECT_EQ(0, allocator.Live());
}

// The fourth byte is the shared multiplier, with 5.0 as full scale. For (0.5, 0.25, 0) it is 0.5 /
// 5 * 255 = 25.5, rounded up to 26, which stands for about 0.51; the channels become 0.5 / 0.51 *
// 255 = 250 and 125. Rounded down to 25 it would stand for 0.49, and red would not fit in its
// byte. Values above 5 saturate, negative ones count as 0, and black gives four zeros without a
// division by zero.
TEST(GIKitRGBM, EncodesWithTheMultiplierRoundedUp)
{
    struct Case
    {
        float r, g, b;
        uint8_t expected[4];
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f, {0, 0, 0, 0}},
                          {5.0f, 0.0f, 2.5f, {255, 0, 128, 255}},
                          {9.0f, 1.0f, 0.0f, {255, 51, 0, 255}},
                          {0.5f, 0.25f, 0.0f, {250, 125, 0, 26}},
                          {-1.0f, 0.5f, 0.0f, {0, 250, 0, 26}}};
    for (const Case& c : cases)
    {
        uint8_t texel[4];
        GIKit::EncodeRGBM(c.r, c.g, c.b, texel);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], texel[i]) << c.r << " " << c.g << " " << c.b << " channel " << i;
    }
}
