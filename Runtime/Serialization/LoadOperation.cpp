/*
 * Reads a list of objects on the preload thread and integrates them on the main thread in time
 * slices. Perform fills m_IntegrationQueue, first through the per-object callback during the read
 * and then with the activation IDs; IntegrateTimeSliced drains it, and IntegrateMainThread uploads
 * the textures and frees it. The hooks supply the clock, the texture upload and the
 * procedural-material state.
 */
#include "Runtime/Serialization/LoadOperation.h"

#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/CoreServices/Utilities/HookTable.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Serialization/LoadingClassIDs.h"
#include "Runtime/Serialization/PersistentManager.h"

namespace
{
// Initialized at compile time, so hooks can be installed from another file's static constructors
// without depending on their order.
constinit HookTable<LoadIntegrationHooks> s_Hooks;
}

void SetLoadIntegrationHooks(const LoadIntegrationHooks& hooks)
{
    s_Hooks.Set(hooks);
}

const LoadIntegrationHooks& GetLoadIntegrationHooks()
{
    return s_Hooks.Get();
}

uint64_t GetLoadIntegrationNanoseconds()
{
    return s_Hooks.IsSet(&LoadIntegrationHooks::nanoseconds) ? s_Hooks.Get().nanoseconds() : TicksToNanoseconds(GetTicks());
}

bool IsProceduralLoadPending()
{
    // Without procedural materials no load waits for them.
    return s_Hooks.IsSet(&LoadIntegrationHooks::isProceduralLoadFinished) && !s_Hooks.Get().isProceduralLoadFinished();
}

void BeginProceduralLoad()
{
    s_Hooks.Get().beginProceduralLoad();
}

LoadOperation::LoadOperation() : m_IntegrationQueue(kMemSerialization) {}

LoadOperation::~LoadOperation() = default;

void LoadOperation::PushIfSlicedAsset(Object& object, void* integrationQueue)
{
    if (object.IsDerivedFrom(kTextureClassID) || object.IsDerivedFrom(kMeshClassID) || object.IsDerivedFrom(kAnimationClipClassID))
        static_cast<InstanceIDQueue*>(integrationQueue)->Push(object.GetInstanceID());
}

bool LoadOperation::IsDone() const
{
    return PreloadManagerOperation::IsDone() && !IsProceduralLoadPending();
}

void LoadOperation::Perform()
{
    BeginProceduralLoad();
    LoadProgress progress;
    progress.output = &m_Progress;
    // Reading fills the first nine tenths of the progress; Perform sets 1.0 itself at the end.
    progress.scale = 0.9f;
    progress.total = float(m_InstanceIDs.size());
    progress.callback = &PushIfSlicedAsset;
    progress.userData = &m_IntegrationQueue;

    PersistentManager& manager = GetPersistentManager();
    manager.Lock();
    manager.LoadObjectsThreaded(m_InstanceIDs.data(), int(m_InstanceIDs.size()), progress);
    // Copied under the same lock as the read, so no other holder of the lock can come between the
    // two.
    manager.CopyActivationIDsToQueue(m_IntegrationQueue);
    manager.Unlock();
    m_InstanceIDs.clear();
    m_Progress = 1.0f;
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    if (m_IntegrationQueue.GetBytesQueued() == 0)
        return true;

    PersistentManager& manager = GetPersistentManager();
    Mutex& activation = manager.GetActivationMutex();
    if (!activation.TryLock())
        return false;
    const uint64_t start = GetLoadIntegrationNanoseconds();
    // Whole milliseconds are compared: with a budget of 2, a slice at 1,999,999 ns still starts
    // another object. A budget of 0 integrates nothing.
    while (int64_t((GetLoadIntegrationNanoseconds() - start) / 1000000) < budgetMs)
    {
        InstanceID instanceID;
        // Leaves the loop with the mutex still held, which is why it is unlocked after the loop.
        if (!m_IntegrationQueue.Pop(instanceID))
            break;
        // Releases the activation mutex before awakening the object.
        manager.IntegrateLoadedObject(instanceID);
        // Each pass must start with the mutex held, so it is taken again here; if another thread
        // has it, the slice ends with nothing to unlock.
        if (!activation.TryLock())
            return false;
    }
    activation.Unlock();
    // False even when the queue has just run empty; the next call finds no queued bytes and
    // returns true.
    return false;
}

void LoadOperation::IntegrateMainThread()
{
    s_Hooks.Get().uploadQueuedTextures();
    m_IntegrationQueue.FreeAll();
}
