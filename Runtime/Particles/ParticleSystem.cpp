#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ObjectModel/GameManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/Modules/IParticleSystem.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleRenderBuffers.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Serialization/TransferSlots.h"

ZOLVA_DEFINE_TRANSFER_SLOTS(ParticleSystem)

namespace
{
void SyncParticleJobs()
{
    if (IParticleSystem* module = GetIParticleSystem())
        module->SyncJobs();
}

void AddToActiveList(ParticleSystem& system)
{
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->AddToActiveList(system);
}

void RemoveFromActiveList(ParticleSystem& system)
{
    if (ParticleSystemManager* manager = GetParticleSystemManager())
        manager->RemoveFromActiveList(system);
}

double CurrentFrameTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

float FixedDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

// The system's longest start lifetime plus the longest chain of the sub-emitters its particles
// can set off. A system already on the chain ends it, so systems that feed each other terminate.
float LongestLifetimeChain(const ParticleSystem& system, std::vector<const ParticleSystem*>& chain)
{
    float longestChild = 0.0f;
    if (system.subModule->GetEnabled())
    {
        chain.push_back(&system);
        ParticleSystem* children[SubModule::kMaxSubEmitters];
        const int count = system.subModule->GetAllSubEmitters(children);
        for (int i = 0; i < count; ++i)
        {
            if (std::find(chain.begin(), chain.end(), children[i]) == chain.end())
                longestChild = std::max(longestChild, LongestLifetimeChain(*children[i], chain));
        }
        chain.pop_back();
    }
    return system.initialModule.startLifetime.FindMinMax().y + longestChild;
}

float Modulo(float value, float divisor)
{
    return std::fmod(value, divisor);
}
} // namespace

ParticleSystem::ParticleSystem(MemLabelId label)
    : Component(label),
      sizeModule(std::make_unique<SizeModule>()),
      rotationModule(std::make_unique<RotationModule>()),
      colorModule(std::make_unique<ColorModule>()),
      uvModule(std::make_unique<UVModule>()),
      velocityModule(std::make_unique<VelocityModule>()),
      forceModule(std::make_unique<ForceModule>()),
      externalForcesModule(std::make_unique<ExternalForcesModule>()),
      clampVelocityModule(std::make_unique<ClampVelocityModule>()),
      sizeBySpeedModule(std::make_unique<SizeBySpeedModule>()),
      rotationBySpeedModule(std::make_unique<RotationBySpeedModule>()),
      colorBySpeedModule(std::make_unique<ColorBySpeedModule>()),
      collisionModule(std::make_unique<CollisionModule>()),
      subModule(std::make_unique<SubModule>()),
      deltaTime(1.0f),
      collisionLastQuality(0),
      collisionInterval(0),
      collisionCountdown(0),
      raycastBudget(0),
      activeIndex(-1),
      updateThread(-1),
      settings(std::make_unique<ParticleSystemSettings>()),
      state(std::make_unique<ParticleSystemState>())
{
}

ParticleSystem::~ParticleSystem()
{
    // Destroyed without the clean-up step (a class clean-up): it must not stay behind in the list.
    RemoveFromActiveList(*this);
}

void ParticleSystem::CleanupBeforeDestroy()
{
    // Its update job may still be running.
    if (activeIndex >= 0)
        SyncParticleJobs();
    RemoveFromActiveList(*this);
    shapeModule.UnlinkMesh();
    Component::CleanupBeforeDestroy();
}

namespace
{
// Stored settings beyond their range take its nearer end; a value that is not a number the lower.
float Limit(float value, float low, float high)
{
    return value >= low ? std::min(value, high) : low;
}

// Far beyond any effect's use; a faster system would only take more steps a frame than a frame
// steps.
constexpr float kMaxSpeed = 1000.0f;
}

void ParticleSystem::CheckSettingsConsistency()
{
    settings->lengthInSec = Limit(settings->lengthInSec, 0.1f, 100000.0f);
    settings->startDelay = Limit(settings->startDelay, 0.0f, std::numeric_limits<float>::infinity());
    settings->speed = Limit(settings->speed, 0.0f, kMaxSpeed);
}

Transform* ParticleSystem::GetTransform() const
{
    return GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
}

void ParticleSystem::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    initialModule.ResetSeed(*settings);
    shapeModule.AwakeFromLoad(*this, *settings);
    if (!IsActive() || mode == kDefaultAwakeFromLoad)
        return;
    if (Transform* transform = GetTransform())
    {
        state->localToWorld = transform->GetLocalToWorldMatrixNoScale();
        Matrix4x4f::InvertAffine(state->localToWorld, state->worldToLocal);
    }
    state->maxSize = 0.0f;
    state->invalidateProcedural = false;
    // Loading a whole scene passes exactly 0x10; only other wake-ups start a system by themselves.
    if (IsPlayMode() && settings->playOnAwake && int(mode) != 0x10)
        Play(true);
    if (state->playing || GetParticleCount() > 0)
        AddToActiveList(*this);
}

void ParticleSystem::Reset()
{
    Component::Reset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->QueryComponentByType(kParticleSystemRendererClassID) != nullptr)
        return;
    std::string error;
    auto* renderer =
        static_cast<ParticleSystemRenderer*>(AddComponent(*gameObject, kParticleSystemRendererClassID, nullptr, &error));
    if (renderer == nullptr)
        LogStringMsg("%s", error.c_str());
    else
        renderer->SetMaterial(PPtr<Material>(), 0);
}

void ParticleSystem::Deactivate(int)
{
    SyncParticleJobs();
    state->needRestart = true;
    state->stopEmitting = true;
    Clear(true);
    RemoveFromActiveList(*this);
}

void ParticleSystem::Play(bool autoPrewarm)
{
    if (!IsActive())
        return;
    if (state->isSubEmitter)
    {
        if (!state->playing)
        {
            state->playing = true;
            state->needRestart = true;
        }
        return;
    }
    state->stopEmitting = false;
    state->playing = true;
    if (state->needRestart)
    {
        initialModule.ResetSeed(*settings);
        shapeModule.ResetSeed(*settings);
        if (!(settings->prewarm && autoPrewarm))
            state->delayT = settings->startDelay;
        if (autoPrewarm)
            AutoPrewarm();
        state->playing = true;
        state->needRestart = false;
        state->t = 0.0f;
        state->numLoops = 0;
        state->invalidateProcedural = false;
        state->accumulatedDt = 0.0f;
        state->emissionState.Clear();
    }
    if (state->culled && IsProceduralPossible())
    {
        Cull();
        return;
    }
    AddToActiveList(*this);
}

void ParticleSystem::AutoPrewarm()
{
    if (settings->prewarm && settings->looping)
        Simulate(true, 0.0f);
}

void ParticleSystem::Clear(bool updateBounds)
{
    particles.array_resize(0);
    particlesStaging.array_resize(0);
    state->emitReplay.clear();
    if (state->stopEmitting)
    {
        state->playing = false;
        RemoveFromActiveList(*this);
    }
    if (updateBounds)
    {
        UpdateBounds();
        FinishUpdate();
    }
}

void ParticleSystem::StartAsSubEmitterTarget()
{
    if (!IsActive())
        return;
    state->playing = true;
    state->stopEmitting = true;
    AddToActiveList(*this);
}

bool ParticleSystem::IsProceduralPossible() const
{
    const ParticleSystemRenderer* renderer = ParticleSystemRenderer::FindOnGameObject(*this);
    return IsProceduralPossible(renderer != nullptr && renderer->GetRenderMode() == kParticleRenderStretched);
}

bool ParticleSystem::IsProceduralPossible(bool stretchedRenderer) const
{
    if (stretchedRenderer)
        return false;
    return state->supportsProcedural && !state->invalidateProcedural;
}

bool ParticleSystem::CanUseProcedural() const
{
    const int16_t lifetimeState = initialModule.startLifetime.minMaxState;
    if (!settings->moveWithTransform || (lifetimeState != kMinMaxCurveScalar && lifetimeState != kMinMaxCurveCurve) ||
        emissionModule.m_Type == EmissionModule::kEmissionTypeDistance)
        return false;
    if (externalForcesModule->GetEnabled() || clampVelocityModule->GetEnabled() || rotationBySpeedModule->GetEnabled() ||
        collisionModule->GetEnabled() || subModule->GetEnabled())
        return false;
    if (rotationModule->GetEnabled() && !rotationModule->curve.CanBuildSegmented())
        return false;
    if (velocityModule->GetEnabled() && !velocityModule->Curves().CanBuildSegmented())
        return false;
    if (forceModule->GetEnabled() && (forceModule->randomizePerFrame || !forceModule->Curves().CanBuildSegmented()))
        return false;
    return true;
}

void ParticleSystem::Cull()
{
    if (!IsPlayMode())
        return;
    state->culled = true;
    Clear(false);
    state->cullTime = CurrentFrameTime();
    RemoveFromActiveList(*this);
}

void ParticleSystem::OnBecameInvisible()
{
    const ParticleSystemRenderer* renderer = ParticleSystemRenderer::FindOnGameObject(*this);
    if (renderer == nullptr || renderer->GetSceneHandle() == -1)
        return;
    if (!state->culled && IsProceduralPossible())
        Cull();
}

void ParticleSystem::OnBecameVisible()
{
    if (!state->culled)
        return;
    state->culled = false;
    if (state->stopEmitting || !state->playing || !IsPlayMode() || !IsProceduralPossible())
        return;
    const float elapsed = float(CurrentFrameTime() - state->cullTime);
    if (!settings->looping && elapsed + state->t > settings->lengthInSec + initialModule.startLifetime.scalar)
    {
        state->needRestart = true;
        state->stopEmitting = true;
        Clear(true);
        return;
    }
    Simulate(true, elapsed + float(state->numLoops) * settings->lengthInSec + state->t);
    Play(true);
}

bool ParticleSystem::PrepareFastForward(float x, float& stepTime)
{
    const float fixedDt = FixedDeltaTime();
    float maxLife = initialModule.startLifetime.FindMinMax().y;
    const float duration = settings->lengthInSec;
    if (!settings->looping && maxLife + duration < x)
        return false;
    if (subModule->GetEnabled())
    {
        std::vector<const ParticleSystem*> chain;
        maxLife = std::max(maxLife, LongestLifetimeChain(*this, chain));
    }

    const float rem = Modulo(x, fixedDt);
    float step = rem + maxLife;
    const float skipped = x - maxLife - rem;
    float start = 0.0f;
    float skippedAbs = 0.0f;
    float sign = 1.0f;
    if (!settings->prewarm)
        step = std::min(step, x);
    if (settings->prewarm || skipped >= 0.0f)
    {
        sign = skipped >= 0.0f ? 1.0f : -1.0f;
        skippedAbs = std::fabs(skipped);
        start = skipped;
        while (start < 0.0f)
            start += duration;
    }
    state->t = Modulo(start, duration);
    const float end = skippedAbs + start;
    if (!(start + fixedDt > start) || !(end + fixedDt > end))
    {
        ErrorStringObject("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too "
                          "large value.",
                          GetInstanceID());
        return false;
    }

    float accumulated = 0.0f;
    if (start + 0.0001f < end)
    {
        ParticleSystemEmissionState scratch;
        for (float r = start;;)
        {
            const float u = r + fixedDt;
            if (emissionModule.GetEnabled())
                emissionModule.CalculateEmission(scratch, Vector3f(0.0f, 0.0f, 0.0f), Modulo(r, duration), Modulo(u, duration),
                                                 fixedDt, duration);
            if (u + 0.0001f >= end)
                break;
            r = u;
        }
        accumulated = scratch.toEmitAccumulator;
    }
    state->emissionState.toEmitAccumulator = (sign > 0.0f ? accumulated : 1.0f - accumulated) + 0.0001f;
    stepTime = step;
    return true;
}

void ParticleSystem::Simulate(bool restart, float time)
{
    bool closedForm = false;
    float stepTime = time;
    if (restart)
    {
        state->needRestart = true;
        state->stopEmitting = true;
        Clear(true);
        Play(false);
        if (state->delayT > 0.0f)
        {
            const float delay = state->delayT;
            state->delayT = std::max(delay - time, 0.0f);
            time = std::max(time - delay, 0.0f);
        }
        if (!PrepareFastForward(time, stepTime))
        {
            state->needRestart = true;
            state->stopEmitting = true;
            Clear(true);
            return;
        }
        closedForm = IsProceduralPossible();
    }
    else
    {
        state->playing = true;
    }
    UpdateImmediate(true, closedForm, stepTime);
    state->playing = false;
    state->needRestart = false;
    RemoveFromActiveList(*this);
}

void ParticleSystem::UpdateRenderBuffers(const ParticleSystemParticles& source, ParticleRenderBuffers& buffers,
                                         size_t from, size_t to)
{
    std::copy(source.color.begin() + from, source.color.begin() + to, buffers.colors.begin() + from);
    std::copy(source.size.begin() + from, source.size.begin() + to, buffers.sizes.begin() + from);
    if (colorModule->GetEnabled())
        colorModule->Update(source, buffers.colors.data(), from, to);
    if (colorBySpeedModule->GetEnabled())
        colorBySpeedModule->Update(source, buffers.colors.data(), from, to);
    if (sizeModule->GetEnabled())
        sizeModule->Update(source, buffers.sizes.data(), from, to);
    if (sizeBySpeedModule->GetEnabled())
        sizeBySpeedModule->Update(source, buffers.sizes.data(), from, to);
    if (uvModule->GetEnabled())
    {
        if (buffers.sheetIndex.empty())
        {
            buffers.sheetIndex.resize(buffers.count);
            std::fill(buffers.sheetIndex.begin(), buffers.sheetIndex.begin() + from, 0.0f);
        }
        uvModule->Evaluate(source, buffers.sheetIndex.data(), from, to);
    }
    else if (!buffers.sheetIndex.empty())
    {
        // Another system's sheet shares the buffers: these particles show the whole texture.
        std::fill(buffers.sheetIndex.begin() + from, buffers.sheetIndex.begin() + to, 0.0f);
    }
}

void ParticleSystem::GetTextureSheetTiles(int& tilesX, int& tilesY) const
{
    tilesX = 1;
    tilesY = 1;
    if (uvModule->GetEnabled())
        uvModule->GetNumTiles(tilesX, tilesY);
}

void ParticleSystem::RegisterClass()
{
    Object::RegisterClass(kParticleSystemClassID, kComponentClassID, "ParticleSystem", sizeof(ParticleSystem),
                          &Object::ProduceHelper<ParticleSystem>, false);
}

void ParticleSystem::OnMeshModified(Object* receiver, int, MessageArgument&)
{
    // The emission mesh's cache is read by the system's update job.
    SyncParticleJobs();
    static_cast<ParticleSystem*>(receiver)->shapeModule.BuildMeshCache();
}

void ParticleSystem::OnMeshDeleted(Object* receiver, int, MessageArgument&)
{
    SyncParticleJobs();
    static_cast<ParticleSystem*>(receiver)->shapeModule.DidDeleteMesh();
}

void ParticleSystem::InitializeClass()
{
    CreateParticleSystemManager();
    RegisterMessageCallback(kParticleSystemClassID, kDidModifyMesh, &ParticleSystem::OnMeshModified, kDidModifyMesh.parameterType);
    RegisterMessageCallback(kParticleSystemClassID, kDidModifyMeshDelete, &ParticleSystem::OnMeshDeleted,
                            kDidModifyMeshDelete.parameterType);
}

void ParticleSystem::CleanupClass()
{
    DestroyParticleSystemManager();
}
