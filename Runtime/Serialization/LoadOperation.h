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

// Main-thread work that the loaders leave to other subsystems. Installed by their owners; each
// may be null.
struct LoadIntegrationHooks
{
    // Uploads texture data read since the last call.
    void (*uploadQueuedTextures)() = nullptr;
    // The clock that bounds time slices, in nanoseconds; null for the monotonic clock.
    uint64_t (*nanoseconds)() = nullptr;
};
void SetLoadIntegrationHooks(const LoadIntegrationHooks& hooks);
const LoadIntegrationHooks& GetLoadIntegrationHooks();
uint64_t GetLoadIntegrationNanoseconds();
