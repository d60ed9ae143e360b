/*
 * Checks that the update manager and its systems get their memory through the kit's allocation
 * hook, that a failed allocation gives null, and that updates run on the worker group. The
 * recording allocator lists the requested descriptions and counts live blocks, so a missing
 * release shows up as a count above zero. An allocator has to be installed before Create and stay
 * until the manager is released.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/GIKit/GIKitRecords.h"
#include "Platform/GIKit/Tests/GIKitTestAllocator.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Tests/LogCapture.h"
#include "Runtime/Lighting/RealtimeGI/AtlasedSystem.h"
#include "Runtime/Lighting/RealtimeGI/GIKitAllocator.h"
#include "Runtime/Lighting/RealtimeGI/GIUpdateManager.h"
#include "Runtime/Lighting/RealtimeGI/GIWorkerThreadGroup.h"

TEST(GIUpdateManager, IsMadeThroughTheHookAndItsFactoryMakesAtlasedSystems)
{
    RecordingGIKitAllocator allocator;
    GIUpdateManager* manager = GIUpdateManager::Create({});
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ("GIUpdateManager (properties)", allocator.Descriptions().front());

    GIKit::SystemCore core;
    // The GUID fills the first 16 bytes of the core's header, so words 1 and 2 come back as
    // Guid{1, 2}.
    const uint64_t guid[2] = {1, 2};
    memcpy(core.header, guid, sizeof(guid));
    GIKit::CpuSystem* system = manager->AllocateSystem(&core, nullptr, nullptr, 1);
    ASSERT_NE(nullptr, system);
    EXPECT_EQ("AtlasedSystem", allocator.Descriptions().back());
    auto* atlased = dynamic_cast<AtlasedSystem*>(system);
    ASSERT_NE(nullptr, atlased);
    EXPECT_EQ((GIKit::Guid{1, 2}), atlased->GetGuid());
    EXPECT_EQ(nullptr, atlased->GetAtlasSet());
    // A new system has no atlas set yet, so each output type has to report no pointer, a pitch of
    // 0 and nothing written.
    for (int32_t type = 0; type < GIKit::CpuSystem::kOutputTypeCount; ++type)
    {
        EXPECT_EQ(nullptr, atlased->GetOutputPointer(type)) << type;
        EXPECT_EQ(0, atlased->GetOutputPitch(type)) << type;
        EXPECT_FALSE(atlased->IsOutputWritten(type)) << type;
    }
    // The caller owns the system and releases it before the manager that made it.
    system->Release();
    manager->Release();
    EXPECT_EQ(0, allocator.Live());
}

TEST(GIUpdateManager, AFailedAllocationGivesNull)
{
    RecordingGIKitAllocator allocator;
    allocator.failing = true;
    EXPECT_EQ(nullptr, GIUpdateManager::Create({}));
    EXPECT_EQ(nullptr, CreateAtlasedSystem());
    // The refused requests are listed too, so both functions did ask the hook and did not fail
    // earlier.
    EXPECT_EQ((std::vector<std::string>{"GIUpdateManager (properties)", "AtlasedSystem"}), allocator.Descriptions());
}

TEST(GIUpdateManager, RunsItsUpdatesOnTheGroupsWorkersAndReleasesTheGroupWhenReleased)
{
    LogCapture capture;
    GIKitAllocator engineAllocator;
    GIKit::SetAllocator(&engineAllocator);
    GIKit::UpdateManagerProperties properties;
    // The manager takes the group over and releases it with itself, so the test never releases it.
    properties.threadGroup = ZOLVA_NEW(GIWorkerThreadGroup, kMemGI)(2);
    GIUpdateManager* manager = GIUpdateManager::Create(properties);
    ASSERT_NE(nullptr, manager);
    EXPECT_NE(std::string::npos, LogCapture::Text().find("Setting up 2 worker threads for GIKit.\n"));

    // The commands are only queued here; Update applies them, which is why five are counted after
    // a single update.
    for (uint64_t i = 1; i <= 5; ++i)
    {
        GIKit::Command add;
        add.kind = GIKit::CommandKind::kAddSystem;
        add.guid = GIKit::Guid{i, 0};
        manager->EnqueueCommand(add);
    }
    manager->Update();
    EXPECT_EQ(5u, manager->GetAppliedCommands().size());
    EXPECT_EQ(1, manager->GetUpdateCount());
    // Every piece of the update was taken before Update returned.
    EXPECT_EQ(0, manager->ExecuteWorkerStep(0));

    // The manager has to go first: its blocks came from the engine allocator, which is a local of
    // this test and is uninstalled next.
    manager->Release();
    GIKit::SetAllocator(nullptr);
}

TEST(GIKitAllocator, GivesAlignedEngineBlocks)
{
    GIKitAllocator allocator;
    void* block = allocator.Allocate(100, 64, __FILE__, __LINE__, "aligned");
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
    EXPECT_NE(nullptr, GetMemoryManager().GetAllocatorContainingPtr(block));
    allocator.Free(block, __FILE__, __LINE__, "aligned");
}
