#include <gtest/gtest.h>

#include <vector>

#include "Platform/GIKit/GIKitThreadGroup.h"
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Platform/GIKit/Tests/GIKitTestAllocator.h"

namespace
{
GIKit::Command MakeCommand(GIKit::CommandKind kind, uint64_t guidWord, int64_t argument = 0)
{
    GIKit::Command command;
    command.kind = kind;
    command.guid = GIKit::Guid{guidWord, ~guidWord};
    command.arguments[0] = argument;
    return command;
}

GIKit::MultithreadCpuUpdateManager* MakeManager(const GIKit::UpdateManagerProperties& properties = {})
{
    return GIKIT_NEW(GIKit::MultithreadCpuUpdateManager, "test manager", properties);
}

// Runs every record on the calling thread and remembers what it did.
class InlineThreadGroup final : public GIKit::IThreadGroup
{
public:
    explicit InlineThreadGroup(std::vector<const char*>& log) : m_Log(log) {}
    void Release() override { m_Log.push_back("Release"); }
    void CreateThreads() override { m_Log.push_back("CreateThreads"); }
    void DestroyThreads() override { m_Log.push_back("DestroyThreads"); }
    int32_t GetNumThreads() const override { return 2; }
    void ExecuteTasks(GIKit::TaskRecord* records) override
    {
        m_Log.push_back("ExecuteTasks");
        for (int i = 0; i < 2; ++i)
        {
            workerIndices.push_back(records[i].workerIndex);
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
    EXPECT_TRUE(manager->GetAppliedCommands().empty());
    EXPECT_EQ(4u, manager->GetQueuedCommandCount());

    manager->Flush();
    const auto& applied = manager->GetAppliedCommands();
    ASSERT_EQ(4u, applied.size());
    const GIKit::CommandKind kinds[] = {GIKit::CommandKind::kAddSystem, GIKit::CommandKind::kUpdateLight,
                                        GIKit::CommandKind::kRemoveSystem, GIKit::CommandKind::kSetUpdateCounter};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(kinds[i], applied[i].kind) << i;
    EXPECT_EQ((GIKit::Guid{9, ~uint64_t(9)}), applied[1].guid);
    EXPECT_EQ(1, applied[1].arguments[0]);
    EXPECT_EQ(-1, applied[3].arguments[0]);
    EXPECT_EQ(0u, manager->GetQueuedCommandCount());
    EXPECT_FALSE(manager->HasSystem(GIKit::Guid{3, ~uint64_t(3)}));
    manager->Release();
    EXPECT_EQ(0, allocator.Live());
}

TEST(GIKitUpdateManager, AnUpdateHandsOnePieceOfWorkPerSystemToTheWorkers)
{
    RecordingGIKitAllocator allocator;
    std::vector<const char*> log;
    InlineThreadGroup group(log);
    GIKit::UpdateManagerProperties properties;
    properties.threadGroup = &group;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager(properties);
    ASSERT_NE(nullptr, manager);
    for (uint64_t i = 1; i <= 3; ++i)
        manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kAddSystem, i));

    manager->Update();
    EXPECT_EQ(1, manager->GetUpdateCount());
    EXPECT_TRUE(manager->HasSystem(GIKit::Guid{2, ~uint64_t(2)}));
    EXPECT_EQ((std::vector<int32_t>{0, 1}), group.workerIndices);
    // The three pieces went to the first worker's loop; nothing was left for the second.
    EXPECT_EQ(0, manager->ExecuteWorkerStep(0));

    manager->Release();
    EXPECT_EQ((std::vector<const char*>{"CreateThreads", "ExecuteTasks", "DestroyThreads", "Release"}), log);
    EXPECT_EQ(0, allocator.Live());
}

TEST(GIKitUpdateManager, WithoutAThreadGroupTheUpdateRunsOnTheCallingThread)
{
    RecordingGIKitAllocator allocator;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager();
    ASSERT_NE(nullptr, manager);
    manager->EnqueueCommand(MakeCommand(GIKit::CommandKind::kAddSystem, 1));
    manager->Update();
    EXPECT_EQ(0, manager->ExecuteWorkerStep(0));
    EXPECT_EQ(1u, manager->GetAppliedCommands().size());
    manager->Release();
}

TEST(GIKitUpdateManager, TheKitFactoryMakesPlainSystemsThroughTheHook)
{
    RecordingGIKitAllocator allocator;
    GIKit::MultithreadCpuUpdateManager* manager = MakeManager();
    ASSERT_NE(nullptr, manager);
    GIKit::CpuSystem* system = manager->AllocateSystem(GIKit::Guid{5, 6});
    ASSERT_NE(nullptr, system);
    EXPECT_EQ((GIKit::Guid{5, 6}), system->GetGuid());
    EXPECT_EQ("CpuSystem", allocator.Descriptions().back());
    for (int32_t type = 0; type < GIKit::CpuSystem::kOutputTypeCount; ++type)
    {
        EXPECT_EQ(nullptr, system->GetOutputPointer(type));
        EXPECT_FALSE(system->IsOutputWritten(type));
    }
    system->SetOutputWritten(4, true);
    EXPECT_TRUE(system->IsOutputWritten(4));
    system->Release();

    allocator.failing = true;
    EXPECT_EQ(nullptr, manager->AllocateSystem(GIKit::Guid{7, 8}));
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
    EXPECT_EQ(0.5f, manager->GetWorkerProperties().bounceScale);

    GIKit::UpdateManagerWorkerProperties bad = properties;
    bad.indirectOutputScale = -1.0f;
    EXPECT_FALSE(manager->SetWorkerProperties(bad));
    bad.indirectOutputScale = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(manager->SetWorkerProperties(bad));
    EXPECT_EQ(1.0f, manager->GetWorkerProperties().indirectOutputScale);

    manager->Flush();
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

    allocator.failing = true;
    EXPECT_EQ(nullptr, GIKIT_NEW(int, "refused", 1));
}
