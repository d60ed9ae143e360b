#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Platform/GIKit/GIKitBase.h"
#include "Platform/GIKit/GIKitInputs.h"
#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitSystems.h"

namespace GIKit
{
class IGpuTextureAllocator;
class IThreadGroup;
struct SystemCore;
struct InputWorkspace;
struct ProbeSetCore;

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

// What a parameter command (kSetParameter) sets, in its first argument; the object is found by
// the command's GUID among the kit's objects of the kind, and nothing happens without one.
enum ParameterKind : int64_t
{
    // Arguments 1 and 2: the albedo and emission textures' addresses; 3: the kit's scale (bits of a float).
    kParameterSystemAlbedo = 0,
    // Arguments 1 and 2: the environment GUID's words.
    kParameterSystemEnvironment = 1,
    kParameterProbeSetEnvironment = 2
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
//
// What its update computes (the stand-in's deterministic result, no solver): every added system's
// bound outputs 0 and 1 get, per texel, the system's albedo × the mean colour of its environment
// plus its emission (the albedo and emission texel under the output texel), RGBM-encoded, and are
// marked written; the systems then commit their written outputs. Every added probe set writes the
// mean environment colour as each probe's constant terms, one per colour channel (the linear terms
// 0), and raises its output-changed flag. An object whose environment GUID is not the current
// environment's sees black.
class MultithreadCpuUpdateManager : public IReleasable
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    MultithreadCpuUpdateManager(const MultithreadCpuUpdateManager&) = delete;
    MultithreadCpuUpdateManager& operator=(const MultithreadCpuUpdateManager&) = delete;

    // Stops, releases every object it holds, runs the destructor and frees the manager through
    // the allocation hook (the manager must have been made through it).
    void Release() override;

    // A new system from the factory, with the core's GUID, output size and albedo size; the
    // workspace, visibility data and flags are the kit's (borrowed, not read here). Null without
    // a core or when the factory fails. The caller owns it until it is added (Release otherwise).
    CpuSystem* AllocateSystem(const SystemCore* core, const InputWorkspace* workspace, const void* visibility, int32_t flags);
    // A new probe set with the core's GUID and probe count writing into output (one record per
    // probe, borrowed until the set is removed); the two arguments and the order are the kit's.
    // Null without a core or output, or when the block cannot be had.
    ProbeSet* AllocateProbeSet(const ProbeSetCore* core, int32_t argument0, int32_t argument1, int32_t order,
                               ProbeL1Output* output);
    // Queue the object's addition; the kit owns it from here (it is released when it is removed,
    // or with the manager). A system's outputs 0 and 1 are bound here, on the calling thread. False, nothing queued, for null or the null GUID: the kit refuses
    // an object it could not address; the caller still owns the refused object.
    bool AddSystem(CpuSystem* system);
    bool AddProbeSet(ProbeSet* probeSet);

    void EnqueueCommand(const Command& command);
    // Applies every queued command.
    void Flush();
    // Applies the queued commands, then runs one update (see above): one piece of work per added
    // system, handed to the workers (or done on the calling thread without a thread group).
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

    // Whether an applied addition holds an object with the GUID.
    bool HasSystem(const Guid& guid) const { return m_Systems.count(guid) != 0; }
    bool HasProbeSet(const Guid& guid) const { return m_ProbeSets.count(guid) != 0; }
    CpuSystem* FindSystem(const Guid& guid) const;
    ProbeSet* FindProbeSet(const Guid& guid) const;
    const std::vector<Command, StlAllocator<Command>>& GetAppliedCommands() const { return m_Applied; }
    size_t GetQueuedCommandCount() const { return m_Queue.size(); }
    int32_t GetUpdateCount() const { return m_UpdateCount; }
    // The mean linear colour of the current environment (0 without one), and its GUID.
    const Vector4& GetEnvironmentMean() const { return m_EnvironmentMean; }

protected:
    virtual ~MultithreadCpuUpdateManager();
    // The system factory; the host overrides it to make its own system class. The kit's own
    // makes plain CPU systems.
    virtual CpuSystem* CreateSystem();

private:
    template<class Object>
    using ObjectMap = std::map<Guid, Object*, std::less<Guid>, StlAllocator<std::pair<const Guid, Object*>>>;

    void ApplyCommand(const Command& command);
    void ApplyParameter(const Command& command);
    void SetEnvironment(const Guid& guid, int32_t resolution, const float* texels);
    Vector4 EnvironmentOf(const Guid& guid) const;
    void SolveSystem(CpuSystem& system) const;
    void ReleaseObjects();

    UpdateManagerProperties m_Properties;
    std::vector<Command, StlAllocator<Command>> m_Queue;
    std::vector<Command, StlAllocator<Command>> m_Applied;
    ObjectMap<CpuSystem> m_Systems;
    ObjectMap<ProbeSet> m_ProbeSets;
    // The systems of the running update, in GUID order; the workers take them by index.
    std::vector<CpuSystem*, StlAllocator<CpuSystem*>> m_Work;
    std::atomic<int32_t> m_PendingWork{0};
    int32_t m_UpdateCount = 0;
    bool m_HasEnvironment = false;
    Guid m_EnvironmentGuid;
    Vector4 m_EnvironmentMean;
};
} // namespace GIKit
