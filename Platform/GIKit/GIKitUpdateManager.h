#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "Platform/GIKit/GIKitBase.h"
#include "Platform/GIKit/GIKitInputs.h"
#include "Platform/GIKit/GIKitMemory.h"

namespace GIKit
{
class IGpuTextureAllocator;
class IThreadGroup;

// A system object of the kit. The kit writes each output type's texels through the pointer and
// pitch the system gives, then marks the output written; the host decides what committing the
// written outputs means. Released through the allocation hook.
class CpuSystem : public IReleasable
{
public:
    static constexpr int32_t kOutputTypeCount = 5;

    CpuSystem() = default;
    CpuSystem(const CpuSystem&) = delete;
    CpuSystem& operator=(const CpuSystem&) = delete;

    void Release() override;

    const Guid& GetGuid() const { return m_Guid; }
    void SetGuid(const Guid& guid) { m_Guid = guid; }

    // Outputs the host does not bind have no buffer: null pointer, pitch 0.
    virtual void BindOutput(int32_t /*outputType*/, void* /*argument*/) {}
    virtual void* GetOutputPointer(int32_t /*outputType*/) const { return nullptr; }
    virtual int32_t GetOutputPitch(int32_t /*outputType*/) const { return 0; }
    virtual void SetOutputWritten(int32_t outputType, bool written) { m_OutputWritten[outputType] = written ? 1 : 0; }
    virtual void CommitWrittenOutputs() {}
    bool IsOutputWritten(int32_t outputType) const { return m_OutputWritten[outputType] != 0; }

protected:
    virtual ~CpuSystem() = default;

    uint8_t m_OutputWritten[kOutputTypeCount] = {};

private:
    Guid m_Guid;
};

// Tuning of the update work; the host fills it and the kit interprets it.
struct UpdateManagerWorkerProperties
{
    int32_t updateMode = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float directionalityScale = 0.75f;
    float temporalCoherenceThreshold = 1.0f;
    float temporalCoherenceMinimum = 0.0625f;
    float probeOutputScale = 1.0f;
    bool freezeInputs = false;
    bool freezeOutputs = false;
    bool updateSystems = true;
    bool updateProbeSets = true;
    bool updateCubeMaps = true;
    bool debugChecks = false;
};

// Borrowed by the update manager, except the thread group, whose use it takes over: it creates
// the group's threads when it is made and destroys them and releases the group when it stops.
// The kit's blocks all go through the installed allocation hook.
struct UpdateManagerProperties
{
    IThreadGroup* threadGroup = nullptr;
    IGpuTextureAllocator* textureAllocator = nullptr;
    UpdateManagerWorkerProperties workerProperties;
};

enum class CommandKind : int32_t
{
    kAddSystem,
    kRemoveSystem,
    kAddProbeSet,
    kRemoveProbeSet,
    kAddCubeMap,
    kRemoveCubeMap,
    kUpdateLight,
    kRemoveLight,
    kSetEnvironment,
    kRemoveEnvironment,
    kSetParameter,
    kSetWorkerProperties,
    kSetUpdateCounter,
    kMarkAllForUpdate
};

// One state change of the kit, as queued and as applied. The arguments, the data pointer and the
// light are the command's own (a light update carries its light by value); the data is borrowed
// until the command has been applied.
struct Command
{
    CommandKind kind = CommandKind::kMarkAllForUpdate;
    Guid guid;
    int64_t arguments[4] = {};
    const void* data = nullptr;
    InputLight light;
};

// The kit's update manager over the host's worker threads. Commands are queued by the thread
// that drives the manager and applied, in the order they were queued, by Flush and at the start
// of Update; every applied command is kept in the applied record. Not thread-safe: one thread
// drives it; only the worker step runs on the workers.
class MultithreadCpuUpdateManager : public IReleasable
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    // Stops, runs the destructor and frees the manager through the allocation hook (the manager
    // must have been made through it).
    void Release() override;

    // A new system object from the factory with the GUID; null when the factory fails. The
    // caller owns it until it is added.
    CpuSystem* AllocateSystem(const Guid& guid);

    void EnqueueCommand(const Command& command);
    // Applies every queued command.
    void Flush();
    // Applies the queued commands, then runs one update: one piece of work per added system,
    // handed to the workers (or done on the calling thread without a thread group).
    void Update();
    // The kit's stop: flushes, destroys the group's threads and releases the group. Later
    // updates run on the calling thread.
    void Shutdown();

    // One piece of the current update for the worker: 1 when it did one, 0 when none is left.
    virtual int32_t ExecuteWorkerStep(int32_t workerIndex);

    bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    const UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_Properties.workerProperties; }
    IGpuTextureAllocator* GetTextureAllocator() const { return m_Properties.textureAllocator; }
    IThreadGroup* GetThreadGroup() const { return m_Properties.threadGroup; }

    bool HasSystem(const Guid& guid) const { return m_Systems.count(guid) != 0; }
    const std::vector<Command, StlAllocator<Command>>& GetAppliedCommands() const { return m_Applied; }
    size_t GetQueuedCommandCount() const { return m_Queue.size(); }
    int32_t GetUpdateCount() const { return m_UpdateCount; }

protected:
    virtual ~MultithreadCpuUpdateManager();
    // The system factory; the host overrides it to make its own system class. The kit's own
    // makes plain CPU systems.
    virtual CpuSystem* CreateSystem();

private:
    void ApplyCommand(const Command& command);

    UpdateManagerProperties m_Properties;
    std::vector<Command, StlAllocator<Command>> m_Queue;
    std::vector<Command, StlAllocator<Command>> m_Applied;
    std::set<Guid, std::less<Guid>, StlAllocator<Guid>> m_Systems;
    std::atomic<int32_t> m_PendingWork{0};
    int32_t m_UpdateCount = 0;
};
} // namespace GIKit
