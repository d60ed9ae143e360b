#include "Runtime/Particles/ParticlesModule.h"

#include <algorithm>

#include "Runtime/Cameras/Culling/GlobalCallbacks.h"
#include "Runtime/Cameras/QualitySettings.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/ObjectModel/Modules/IParticleSystem.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/Modules/ModuleRegistration.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
// Below this frame delta time (paused time) nothing is updated.
constexpr float kMinDeltaTime = 0.0001f;
// Low-quality world collision casts every fifth frame.
constexpr int kLowQuality = 2;
constexpr int kLowQualityInterval = 4;

class ParticlesModule final : public IParticleSystem
{
public:
    void SyncJobs() override { SyncParticleSystemJobs(); }
};

ParticlesModule* g_Module = nullptr;

float FrameDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

void UpdateListJob(void* userData)
{
    static_cast<ParticleUpdateList*>(userData)->Run();
}

// Waits for the jobs of list on fence, updating what is left of the list on the calling thread
// meanwhile, its own share first: the thread takes part even when another thread has taken the
// job the queue kept for it (as one may while the main thread prepares the systems).
void RunAndSync(ParticleUpdateList& list, JobFence& fence)
{
    list.Run();
    SyncFence(fence);
}

// Schedules the systems of list as one group on fence: one job per thread that can run them,
// each thread updating its own share of the systems first. With expectPreparation the jobs wait
// for each system's MarkPrepared before they update it.
void ScheduleList(ParticleUpdateList& list, JobFence& fence, int flags, bool expectPreparation = false)
{
    const size_t count = list.systems.size();
    if (count == 0)
        return;
    const size_t threads = size_t(GetJobQueueThreadCount()) + 1;
    const unsigned shares = unsigned(std::min({count, threads, size_t(ParticleUpdateList::kMaxShares)}));
    list.Split(shares);
    if (expectPreparation)
        list.ExpectPreparation();
    JobBatchEntry jobs[ParticleUpdateList::kMaxShares];
    for (unsigned i = 0; i < shares; ++i)
        jobs[i] = JobBatchEntry{&UpdateListJob, &list};
    ScheduleJobBatch(fence, jobs, shares, flags);
}

bool CanCollideWithWorld(const ParticleSystem& system)
{
    const CollisionModule& collision = *system.collisionModule;
    return system.IsActive() && collision.GetEnabled() && collision.type == CollisionModule::kTypeWorld &&
           system.collisionCountdown == 0;
}

// Whether the system takes a share of the budget (medium or low quality, colliding this frame).
bool SharesRaycastBudget(const ParticleSystem& system)
{
    return CanCollideWithWorld(system) && system.collisionModule->quality > 0;
}

// The first pass of the budget over one system: a quality change reloads the countdown, the
// budget is cleared, and a high-quality system colliding this frame takes its whole particle
// count. Returns whether the system takes a share.
bool ResetRaycastBudget(ParticleSystem& system)
{
    const int quality = system.collisionModule->quality;
    if (quality != system.collisionLastQuality)
    {
        system.collisionInterval = quality == kLowQuality ? kLowQualityInterval : 0;
        system.collisionCountdown = system.collisionInterval;
        system.collisionLastQuality = quality;
    }
    StoreIfChanged(system.raycastBudget, 0);
    if (!CanCollideWithWorld(system))
        return false;
    if (quality > 0)
        return true;
    system.raycastBudget = int(system.GetParticleCount());
    return false;
}

// Whether the system's preparation and budget involve nothing but the system itself, so that it
// can be prepared while the jobs update the systems prepared before it. A sub-emitter parent
// writes into its children when it is prepared, a mesh renderer switches on the axis of rotation
// of the systems it draws, a system that may share the raycast budget needs the particle counts
// of every other sharer, and collision planes come through object references, which may have to
// be loaded (while the jobs would wait for the main thread).
bool PreparesOnItsOwn(const ParticleSystem& system)
{
    if (system.subModule->GetEnabled())
        return false;
    const CollisionModule& collision = *system.collisionModule;
    if (collision.GetEnabled() && (collision.type != CollisionModule::kTypeWorld || collision.quality > 0))
        return false;
    const ParticleSystemRenderer* renderer = ParticleSystemRenderer::FindOnGameObject(system);
    return renderer == nullptr || renderer->GetRenderMode() != kParticleRenderMesh;
}

// The schedule step for listed systems that all prepare on their own: the update jobs are
// scheduled first, and each system's job starts on it as soon as the main thread has prepared
// it, so the workers run while the main thread prepares the rest. The systems are prepared front
// by front of the jobs' shares, so that every job has its first system soon.
void PrepareWhileTheJobsRun(ParticleSystemManager& manager, float dt)
{
    ParticleUpdateList& list = manager.updateJobs;
    manager.subEmitterJobs.systems.clear();
    list.systems.assign(manager.activeSystems.begin(), manager.activeSystems.end());
    manager.jobsInFlight = true;
    ScheduleList(list, manager.updateJobsFence, 0, true);
    list.ForEachEntryFrontsFirst([&](uint32_t entry) {
        ParticleSystem& system = *list.ordered[entry];
        StoreIfChanged(system.GetState().deferSubEmitters, true);
        system.PrepareForUpdate(false, dt);
        ResetRaycastBudget(system);
        StoreIfChanged(system.deltaTime, dt);
        list.MarkPrepared(entry);
    });
}

int QualityRaycastBudget()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr && quality->GetLevelCount() > 0 ? quality->GetCurrent().particleRaycastBudget : 0;
}

void UpdateAfterSceneLoad()
{
    ParticlesScheduleJobs();
    ParticlesCompleteJobs();
}

} // namespace

void ShareParticleRaycastBudget(ParticleSystemManager& manager)
{
    int sharing = 0;
    for (ParticleSystem* system : manager.activeSystems)
    {
        if (ResetRaycastBudget(*system))
            ++sharing;
    }
    if (sharing == 0)
        return;

    const int total = QualityRaycastBudget();
    int remainder = total;
    for (ParticleSystem* system : manager.activeSystems)
    {
        if (!SharesRaycastBudget(*system))
            continue;
        system->raycastBudget = std::clamp(total / sharing, 0, int(system->GetParticleCount()));
        remainder = std::max(remainder - system->raycastBudget, 0);
    }
    for (ParticleSystem* system : manager.activeSystems)
    {
        if (SharesRaycastBudget(*system))
        {
            const int extra = std::min(int(system->GetParticleCount()) - system->raycastBudget, remainder);
            system->raycastBudget += extra;
            remainder -= extra;
        }
        if (system->collisionCountdown != 0)
            --system->collisionCountdown;
        else
            StoreIfChanged(system->collisionCountdown, system->collisionInterval);
    }
}

void ParticlesScheduleJobs()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    const float dt = FrameDeltaTime();
    if (manager == nullptr || dt < kMinDeltaTime)
        return;

    // The job lists are rewritten below: a schedule step that follows another without its sync
    // first waits for the jobs still reading them (and running on the systems prepared here).
    for (JobFence* fence : {&manager->subEmitterJobsFence, &manager->updateJobsFence})
    {
        if (!fence->IsEmpty())
            SyncFence(*fence);
    }
    // Preparing a system changes no game object's activity, so the inactive systems can leave
    // the list before any system is prepared.
    dynamic_array<ParticleSystem*>& systems = manager->activeSystems;
    bool onTheirOwn = GetJobQueueThreadCount() > 0;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem& system = *systems[i];
        if (!system.IsActive())
        {
            // The former last system now sits in this slot and is examined next.
            manager->RemoveFromActiveList(system);
            continue;
        }
        onTheirOwn = onTheirOwn && PreparesOnItsOwn(system);
        ++i;
    }
    if (onTheirOwn && !systems.empty())
    {
        PrepareWhileTheJobsRun(*manager, dt);
        return;
    }
    for (ParticleSystem* system : systems)
    {
        StoreIfChanged(system->GetState().deferSubEmitters, true);
        system->PrepareForUpdate(false, dt);
    }
    manager->jobsInFlight = true;
    ShareParticleRaycastBudget(*manager);

    manager->subEmitterJobs.systems.clear();
    manager->updateJobs.systems.clear();
    for (ParticleSystem* system : systems)
    {
        StoreIfChanged(system->deltaTime, dt);
        (system->subModule->GetEnabled() ? manager->subEmitterJobs : manager->updateJobs).systems.push_back(system);
    }
    ScheduleList(manager->subEmitterJobs, manager->subEmitterJobsFence, kJobHighPriority);
    ScheduleList(manager->updateJobs, manager->updateJobsFence, 0);
    // Systems with sub-emitters are finished before the step returns; the others run on.
    if (!manager->subEmitterJobsFence.IsEmpty())
        RunAndSync(manager->subEmitterJobs, manager->subEmitterJobsFence);
}

void SyncParticleSystemJobs()
{
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr || !manager->jobsInFlight)
        return;
    if (!manager->updateJobsFence.IsEmpty())
        RunAndSync(manager->updateJobs, manager->updateJobsFence);
    if (FrameDeltaTime() < kMinDeltaTime)
        return;
    // Finishing a system can list the sub-emitter children it emits into: by index, not iterator.
    dynamic_array<InstanceID> withEvents(kMemTempAlloc);
    for (size_t i = 0; i < manager->activeSystems.size(); ++i)
    {
        ParticleSystem& system = *manager->activeSystems[i];
        system.FinishUpdate();
        ParticleSystemParticles& particles = system.GetParticles();
        // A system being deactivated syncs here too; its game object is off and hears nothing.
        if (!system.IsActive() || !particles.GetUsesCollisionEvents())
            continue;
        particles.SwapCollisionEventBuffers();
        if (!particles.GetPreviousCollisionEvents().empty())
            withEvents.push_back(system.GetInstanceID());
    }
    manager->jobsInFlight = false;
    // Scripts answering the messages may destroy systems: each is looked up again.
    for (InstanceID id : withEvents)
    {
        if (auto* system = dynamic_cast<ParticleSystem*>(Object::IDToPointer(id, 0)))
            system->DeliverCollisionEvents();
    }
}

void ParticlesCompleteJobs()
{
    SyncParticleSystemJobs();
    ParticleSystemManager* manager = GetParticleSystemManager();
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = manager->activeSystems;
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem& system = *systems[i];
        ParticleSystemState& state = system.GetState();
        if (system.GetParticleCount() == 0 && state.playing && state.stopEmitting)
        {
            state.playing = false;
            manager->RemoveFromActiveList(system);
            continue;
        }
        ++i;
    }
}

void RegisterModuleClasses_ParticleSystem()
{
    Object::RegisterClassCallbacks(kParticleSystemClassID, &ParticleSystem::RegisterClass, &ParticleSystem::InitializeClass,
                                   nullptr, &ParticleSystem::CleanupClass);
    ParticleSystemRenderer::InstallClassCallbacks();
}

void RegisterModuleCallbacks_ParticleSystem()
{
    EngineModuleRegistration registration;
    registration.registerClasses = &RegisterModuleClasses_ParticleSystem;
    registration.initialize = &ParticleSystemModule_Initialize;
    registration.cleanup = &ParticleSystemModule_Cleanup;
    SetEngineModuleRegistration(kEngineModuleParticleSystem, registration);
}

void* ParticleSystemModule_Initialize(void* previous)
{
    g_Module = ZOLVA_NEW(ParticlesModule, kMemParticles)();
    SetIParticleSystem(g_Module);
    PlayerLoopCallbacks loop = GetPlayerLoopCallbacks();
    loop.particlesScheduleJobs = &ParticlesScheduleJobs;
    loop.particlesCompleteJobs = &ParticlesCompleteJobs;
    SetPlayerLoopCallbacks(loop);
    GetGlobalCallbacks().levelIntegrate.Register(&UpdateAfterSceneLoad);
    return previous;
}

void* ParticleSystemModule_Cleanup(void* previous)
{
    SetIParticleSystem(nullptr);
    ZOLVA_DELETE(g_Module, kMemParticles);
    g_Module = nullptr;
    return previous;
}
