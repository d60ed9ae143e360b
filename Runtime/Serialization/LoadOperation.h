#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Serialization/AsyncOperation.h"
#include "Runtime/Serialization/InstanceIDQueue.h"

class Object;

// Loads a list of objects on the preload thread; the heavy assets among them (textures, meshes,
// animation clips) and then every other read object are integrated one by one on the main thread
// within each frame's budget. The base of the scene load.
class LoadOperation : public PreloadManagerOperation
{
public:
    LoadOperation();
    ~LoadOperation() override;

    void Perform() override;
    // Done once integrated and the procedural-material system, when there is one, has finished the
    // work of the current load.
    bool IsDone() const override;
    // Integrates queued objects until the budget is spent; never waits for the activation mutex.
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;

    std::vector<InstanceID>& GetInstanceIDs() { return m_InstanceIDs; }
    InstanceIDQueue& GetIntegrationQueue() { return m_IntegrationQueue; }

    // The per-object callback of a threaded read: queues the heavy assets at once.
    static void PushIfSlicedAsset(Object& object, void* integrationQueue);

private:
    std::vector<InstanceID> m_InstanceIDs;
    InstanceIDQueue m_IntegrationQueue;
};

// Main-thread work that the loaders leave to other subsystems. Installed by their owners; an entry
// left empty does nothing.
struct LoadIntegrationHooks
{
    // Uploads texture data read since the last call.
    void (*uploadQueuedTextures)() = nullptr;
    // The clock that bounds time slices, in nanoseconds; left empty for the monotonic clock.
    uint64_t (*nanoseconds)() = nullptr;
    // The procedural-material system, installed together while it exists: a load starts (preload
    // thread), whether the work of the current load is finished, and its update (discarding the
    // submitted work while the preload manager stops). Without it loads never wait for one.
    void (*beginProceduralLoad)() = nullptr;
    bool (*isProceduralLoadFinished)() = nullptr;
    void (*updateProcedural)(bool discardSubmitted) = nullptr;
};
void SetLoadIntegrationHooks(const LoadIntegrationHooks& hooks);
const LoadIntegrationHooks& GetLoadIntegrationHooks();
uint64_t GetLoadIntegrationNanoseconds();
// Whether a procedural-material system exists and still works on the current load.
bool IsProceduralLoadPending();
// Tells the procedural-material system, when there is one, that a load starts.
void BeginProceduralLoad();
