/*
 * Advances a particle system by one frame in three stages that must run in order. PrepareForUpdate
 * gathers what the update needs from the transform, renderer, children, planes and wind zones;
 * UpdateFrame splits the time into steps and simulates; FinishUpdate runs queued child emissions,
 * releases the per-frame data and hands the bounds to the renderer. Particles are either moved
 * step by step or, in closed form, rebuilt from records of the emitting steps. The stages share
 * the system's state, the frame's gravity and the captured stretch settings.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Longest sub-step of a variable-step update.
constexpr float kMaxVariableStep = 0.03f;
// Sub-emitter commands one update may queue, whatever the estimate.
constexpr size_t kMaxEmitCommands = 1024;
// Covers a prewarm of 20 seconds of lifetime in fixed steps of 0.02 s, and a frame of 1/60 s at
// the highest speed; with the particle cap it bounds a frame's work.
constexpr int kMaxStepsPerFrame = 1000;

// The initial module's update of particle i alone: the gravity step, the per-step contributions
// cleared.
void ApplyGravityStep(ParticleSystemParticles& buffer, size_t i, const Vector3f& step)
{
    if (SqrMagnitude(step) > InitialModule::kMinSqrGravityStep)
        buffer.velocity[i] += step;
    buffer.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    if (buffer.usesRotationalSpeed)
        buffer.rotationalSpeed[i] = 0.0f;
}

float FixedStepSize()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}
} // namespace

MinMaxAABB CalculateParticleBounds(const ParticleSystemParticles& particles, const ParticleStretchParameters* stretch,
                                   float margin)
{
    const size_t count = particles.array_size();
    if (count == 0)
        return MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    MinMaxAABB box(particles.position[0], particles.position[0]);
    for (size_t i = 1; i < count; ++i)
        box.Encapsulate(particles.position[i]);
    if (stretch != nullptr)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const Vector3f total = particles.velocity[i] + particles.animatedVelocity[i];
            const float sqrSpeed = SqrMagnitude(total);
            if (sqrSpeed <= 0.00001f)
                continue;
            // The tail's length is velocityScale times the speed plus lengthScale times the size.
            // Without animated velocity, speed 4, size 1, velocityScale 0.5 and lengthScale 2 give
            // a scale of 1, so the box is extended 4 units back.
            const float scale = stretch->velocityScale + stretch->lengthScale * particles.size[i] / std::sqrt(sqrSpeed);
            box.Encapsulate(particles.position[i] - particles.velocity[i] * scale);
        }
    }
    const Vector3f grow(margin, margin, margin);
    box.m_Min -= grow;
    box.m_Max += grow;
    return box;
}

float ParticleSystem::GetStepSize(bool fixedStep, float dt)
{
    if (fixedStep)
        return FixedStepSize();
    if (dt <= kMaxVariableStep)
        return dt;
    // Rounds the number of steps up so that they are equal and none exceeds the limit: 0.1 s gives
    // 4 steps of 0.025 s.
    return dt / std::ceil(dt / kMaxVariableStep);
}

void ParticleSystem::PrepareForUpdate(bool fixedStep, float dt)
{
    // Read before the matrix is replaced, as the emitter velocity below is the distance moved
    // since then divided by dt.
    const Vector3f oldPosition = state->localToWorld.GetPosition();
    if (Transform* transform = GetTransform())
    {
        // worldToLocal is always the inverse of the stored localToWorld: an emitter that has not
        // moved keeps both.
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrixNoScale();
        if (std::memcmp(&state->localToWorld, &localToWorld, sizeof(localToWorld)) != 0)
        {
            state->localToWorld = localToWorld;
            Matrix4x4f::InvertAffine(localToWorld, state->worldToLocal);
        }
        StoreIfChanged(state->emitterScale, transform->GetWorldScale());
    }
    if (state->playing && dt > 0.0001f)
    {
        StoreIfChanged(state->emitterVelocity, settings->moveWithTransform
                                                   ? Vector3f(0.0f, 0.0f, 0.0f)
                                                   : (state->localToWorld.GetPosition() - oldPosition) / dt);
    }
    // Staged particles are folded in before the command estimate, which counts only the main
    // store.
    MergeStaging();
    const ParticleSystemRenderer* renderer = ParticleSystemRenderer::FindOnGameObject(*this);
    CaptureRendererSettings(renderer);
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleRenderMesh)
        ParticleSystemRenderer::SetUsesAxisOfRotationRecursive(*this, true);
    if (subModule->GetEnabled())
    {
        const int subEmitters = PrepareSubEmitterData();
        const int births = int(state->subEmitters[kSubEmitterBirth].size());
        if (births > 0)
        {
            // Each particle carries one accumulator per birth child. Both stores get them, so that
            // staged particles can be merged together with theirs.
            particles.SetUsesEmitAccumulator(births);
            particlesStaging.SetUsesEmitAccumulator(births);
        }
        if (state->deferSubEmitters)
        {
            // TriggerSubEmitter stops queuing at this capacity, so the reservation below is never
            // outgrown while the update runs. An estimate of 35 with two children gives 70.
            state->emitCommandCapacity =
                std::min<size_t>(kMaxEmitCommands, EstimateSubEmitterCommands(fixedStep, dt) * size_t(subEmitters));
            state->emitCommands.clear();
            state->emitCommands.reserve(state->emitCommandCapacity);
        }
    }
    if (rotationModule->GetEnabled() || rotationBySpeedModule->GetEnabled())
    {
        for (ParticleSystemParticles* buffer : {&particles, &particlesStaging})
        {
            if (!buffer->usesRotationalSpeed)
                buffer->SetUsesRotationalSpeed();
        }
    }
    if (collisionModule->GetEnabled())
        collisionModule->PreparePlanes(*settings, *state);
    if (externalForcesModule->GetEnabled())
        externalForcesModule->PrepareWindZones(*settings, *state);
}

void ParticleSystem::UpdateFrame(ParticleSystemParticles& buffer, bool fixedStep, bool closedForm, int budget, float dt)
{
    // Both rarely change: left unwritten then, the lines stay shared with the main thread.
    StoreIfChanged(state->raycastBudget, budget);
    // UpdateParticles and EmitWith take the gravity from this field, so it has to be set before
    // the first emission or step.
    StoreIfChanged(frameGravity, initialModule.GetGravity(*settings, *state));
    const float dtScaled = std::max(settings->speed, 0.0f) * dt;
    const float step = GetStepSize(fixedStep, dtScaled);
    // Also keeps SteppingLoop from dividing by a zero step. The bounds keep their last value in
    // this case.
    if (step < 0.00001f)
        return;

    if (state->playing)
    {
        const float previousAccumulated = state->accumulatedDt;
        state->accumulatedDt += dtScaled;
        // Distance emission is done once for the frame's whole span, ahead of the steps;
        // SteppingLoop leaves this type out so that nothing is emitted twice.
        if (emissionModule.m_Type == EmissionModule::kEmissionTypeDistance && !state->stopEmitting)
        {
            const float duration = settings->lengthInSec;
            const float end = previousAccumulated + dtScaled + state->t;
            const float endT = settings->looping ? std::fmod(end, duration) : std::min(end, duration);
            EmissionModule::Counts counts = {0, 0};
            if (emissionModule.GetEnabled())
                counts = emissionModule.CalculateEmission(state->emissionState, state->emitterVelocity, state->t, endT, dtScaled,
                                                          duration);
            Emit(buffer, size_t(counts.rateCount), size_t(counts.totalCount), endT, dtScaled, 0);
        }
        SteppingLoop(buffer, fixedStep, closedForm, step);
        if (closedForm)
            ReplayProcedural();
    }
    UpdateBounds(frameGravity);
}

void ParticleSystem::SteppingLoop(ParticleSystemParticles& buffer, bool, bool closedForm, float step)
{
    if (state->delayT > 0.0f)
    {
        // Time is spent on the start delay first and only the excess is simulated: with 0.3 s of
        // delay left and 0.5 s accumulated, 0.2 s remain. A frame shorter than the delay leaves
        // nothing.
        state->delayT -= state->accumulatedDt;
        state->accumulatedDt = std::max(-state->delayT, 0.0f);
        state->delayT = std::max(state->delayT, 0.0f);
    }
    if (state->accumulatedDt < step)
        return;

    const float duration = settings->lengthInSec;
    // A frame simulates at most so many steps and drops the time beyond them: a long pause or a
    // huge time to simulate must not stall the frame, nor a time so large that taking a step off
    // no longer changes it.
    const float steps = std::floor(state->accumulatedDt / step);
    const int stepsInFrame = steps < float(kMaxStepsPerFrame) ? int(steps) : kMaxStepsPerFrame;
    for (int n = 0; n < kMaxStepsPerFrame && state->accumulatedDt >= step; ++n)
    {
        const float from = state->t;
        state->t += step;
        if (settings->looping && state->t > duration)
        {
            // The start of the span is not wrapped with it: in a 5 s loop, a step from 4.75 to
            // 5.25 is passed on as 4.75 to 0.25.
            state->t -= duration;
            state->numLoops += 1;
        }
        if (!settings->looping)
            state->t = std::min(duration, state->t);
        const float to = state->t;
        // Done before this step's triggers, so a command queued in this step starts at age 0 while
        // the older ones gain one step.
        for (SubEmitterEmitCommand& command : state->emitCommands)
            command.age += step;
        // A non-looping system does not emit in the step that reaches its duration.
        if (!settings->looping && to >= duration)
        {
            state->needRestart = true;
            state->stopEmitting = true;
        }

        if (closedForm)
        {
            for (ParticleSystemEmitReplay& record : state->emitReplay)
                record.aliveTime += step;
        }
        else
        {
            // Old particles move before new ones are emitted, since EmitWith advances each new
            // particle by its own share of the step.
            UpdateParticles(buffer, 0, step);
        }

        if (emissionModule.m_Type != EmissionModule::kEmissionTypeDistance && !state->stopEmitting)
        {
            EmissionModule::Counts counts = {0, 0};
            if (emissionModule.GetEnabled())
                counts = emissionModule.CalculateEmission(state->emissionState, state->emitterVelocity, from, to, step, duration);
            // Emit is told how many steps are still to come in this frame, which EmitWith needs to
            // place the particles along the emitter's path.
            if (closedForm)
                AddEmitReplay(size_t(counts.rateCount), size_t(counts.totalCount), to, step);
            else
                Emit(buffer, size_t(counts.rateCount), size_t(counts.totalCount), to, step, stepsInFrame - n - 1);
        }

        state->accumulatedDt -= step;
        // Merging between steps keeps the store from growing while UpdateParticles walks it.
        MergeStaging();
        // External forces look their wind zones up by the bounds.
        if (!closedForm && state->accumulatedDt >= step && externalForcesModule->GetEnabled())
            UpdateBounds(frameGravity);
    }
    // Reached when the step limit ended the loop: whole steps are dropped and the rest is kept, so
    // 0.45 s with a step of 0.1 s leaves 0.05 s.
    if (state->accumulatedDt >= step)
        state->accumulatedDt = std::fmod(state->accumulatedDt, step);
}

void ParticleSystem::UpdateModules(ParticleSystemParticles& buffer, size_t from, size_t to, float dt)
{
    // Must come first: it clears the animated velocity and rotational speed of the last step, to
    // which the modules after it contribute.
    InitialModule::Update(buffer, from, to, dt, frameGravity);
    if (rotationModule->GetEnabled())
        rotationModule->Update(buffer, from, to);
    if (velocityModule->GetEnabled())
        velocityModule->Update(*settings, *state, buffer, from, to);
    if (forceModule->GetEnabled())
        forceModule->Update(*settings, *state, buffer, from, to, dt);
    if (externalForcesModule->GetEnabled())
        externalForcesModule->Update(*settings, *state, buffer, from, to, dt);
    if (clampVelocityModule->GetEnabled())
        clampVelocityModule->Update(*settings, *state, buffer, from, to);
    if (rotationBySpeedModule->GetEnabled())
        rotationBySpeedModule->Update(buffer, from, to);
}

// Has to name every optional module that UpdateModules runs. One missing here would be skipped
// silently, because UpdateParticles and EmitWith replace UpdateModules by a plain gravity step
// when this returns true.
bool ParticleSystem::MovedByGravityOnly() const
{
    return !rotationModule->GetEnabled() && !velocityModule->GetEnabled() && !forceModule->GetEnabled() &&
           !externalForcesModule->GetEnabled() && !clampVelocityModule->GetEnabled() && !rotationBySpeedModule->GetEnabled();
}

// Advances the particles from index from to the end of the buffer by dt and leaves those before it
// untouched, which lets EmitFromCommand catch up newly emitted particles alone.
void ParticleSystem::UpdateParticles(ParticleSystemParticles& buffer, size_t from, float dt)
{
    // With gravity the only force and no death to report, gravity and the cleared contributions
    // can wait for the survivors' integration and share its pass: the dead leave unchanged
    // either way, and a kill moves in a particle that is then updated like the others.
    const bool fused = MovedByGravityOnly() && !(subModule->GetEnabled() && !state->subEmitters[kSubEmitterDeath].empty());
    if (!fused)
        UpdateModules(buffer, from, buffer.array_size(), dt);
    // Every particle ages first, in one loop that vectorises; the dead are then taken out in
    // order. A kill moves the last particle (already aged) into the slot, which is examined next,
    // so each particle still ages once and the survivors end in the same order as when aging and
    // killing share one loop. Local pointers and counts, refreshed after each kill: stores through
    // the arrays cannot then alias the store's own fields, so the loops stay tight.
    float* lifetime = buffer.lifetime.data();
    size_t count = buffer.array_size();
    for (size_t i = from; i < count; ++i)
        lifetime[i] -= dt;
    for (size_t i = from; i < count;)
    {
        // Eight at a time while none of them died: the test vectorises, and deaths are rare.
        if (i + 8 <= count)
        {
            bool anyDead = false;
            for (size_t k = 0; k < 8; ++k)
                anyDead |= lifetime[i + k] < 0.0f;
            // A block with a death falls through to the single test, and the next eight are tried
            // again from the following index. A lifetime of exactly 0 still counts as alive.
            if (!anyDead)
            {
                i += 8;
                continue;
            }
        }
        if (lifetime[i] < 0.0f)
        {
            KillParticle(buffer, i);
            lifetime = buffer.lifetime.data();
            count = buffer.array_size();
            continue;
        }
        ++i;
    }
    if (count > from)
    {
        Vector3f* position = buffer.position.data() + from;
        Vector3f* velocity = buffer.velocity.data() + from;
        Vector3f* animatedVelocity = buffer.animatedVelocity.data() + from;
        const Vector3f step = frameGravity * dt;
        // Unless fused, UpdateModules has already added gravity to the velocities, and adding it
        // here would apply it twice.
        if (!fused)
            IntegrateParticlePositions(position, velocity, animatedVelocity, count - from, dt);
        else if (SqrMagnitude(step) > InitialModule::kMinSqrGravityStep)
            AccelerateAndIntegrateParticles<true>(position, velocity, animatedVelocity, count - from, step, dt);
        else
            AccelerateAndIntegrateParticles<false>(position, velocity, animatedVelocity, count - from, step, dt);
    }
    if (buffer.usesRotationalSpeed)
    {
        // The fused path skipped the clearing in UpdateModules, so speeds left from an earlier
        // step would go on turning the particles.
        if (fused)
            std::fill(buffer.rotationalSpeed.data() + from, buffer.rotationalSpeed.data() + count, 0.0f);
        float* rotation = buffer.rotation.data();
        const float* rotationalSpeed = buffer.rotationalSpeed.data();
        for (size_t i = from; i < count; ++i)
            rotation[i] += rotationalSpeed[i] * dt;
    }
    if (subModule->GetEnabled())
        SubModule::UpdateBirth(*this, buffer, from, count, dt);
    if (collisionModule->GetEnabled())
        collisionModule->Update(*this, buffer, from, dt);
}

void ParticleSystem::KillParticle(ParticleSystemParticles& buffer, size_t index)
{
    // The trigger reads position and velocity by index, so it must come before the removal puts
    // another particle there.
    if (subModule->GetEnabled() && !state->subEmitters[kSubEmitterDeath].empty())
        TriggerEventSubEmitters(kSubEmitterDeath, buffer, index);
    buffer.KillParticle(index);
}

void ParticleSystem::Emit(ParticleSystemParticles& buffer, size_t rateCount, size_t totalCount, float t, float dt, int stepsAfter)
{
    ParticleEmission emission;
    if (settings->moveWithTransform)
        emission.matrix.SetIdentity();
    else
        emission.matrix = state->localToWorld;
    emission.emitterVelocity = state->emitterVelocity;
    emission.state = state->emissionState;
    EmitWith(buffer, emission, rateCount, totalCount, t, dt, stepsAfter);
}

void ParticleSystem::EmitWith(ParticleSystemParticles& buffer, const ParticleEmission& emission, size_t rateCount,
                              size_t totalCount, float t, float dt, int stepsAfter)
{
    if (totalCount == 0)
        return;
    const size_t oldCount = buffer.array_size();
    const size_t maxCount = size_t(initialModule.maxNumParticles);
    // With a limit of 100, 95 living and 20 new particles give 100, so 5 are started. Rate
    // particles are numbered first, so a cut falls on the bursts before it reaches them. A limit
    // below the present count shrinks the store, and nothing is started.
    const size_t newCount = std::min(maxCount, oldCount + totalCount);
    // A population that hovers around a size would otherwise reallocate whenever it peaks.
    if (newCount > buffer.array_capacity())
        buffer.array_reserve(std::min(maxCount, std::max(newCount, buffer.array_capacity() * 2)));
    buffer.array_resize(newCount);
    const size_t first = std::min(oldCount, newCount);

    initialModule.Start(*settings, buffer, emission.matrix, first, t);
    if (shapeModule.GetEnabled())
        shapeModule.Start(*state, buffer, emission.matrix, first);

    const MinMaxCurveAtTime startSpeed(initialModule.startSpeed, t / settings->lengthInSec);
    const Vector3f inherited = emission.emitterVelocity * initialModule.inheritVelocity;
    for (size_t i = first; i < newCount; ++i)
    {
        const float speed = startSpeed.Evaluate(ParticleRandom01(buffer.randomSeed[i], kParticleRandomOffsetStartSpeed));
        buffer.velocity[i] = buffer.velocity[i] * speed + inherited;
    }

    // Rate particles are spread over the step (born f × dt before its end); bursts start at its end.
    const ParticleSystemEmissionState& spacing = emission.state;
    const bool gravityOnly = MovedByGravityOnly();
    for (size_t i = first; i < buffer.array_size();)
    {
        const size_t number = i - first;
        // f is the share of the step a particle has already lived. With a carry of 0.5 and an
        // interval of 0.25, rate particles 0 and 1 get 0.125 and 0.375.
        const float f = number >= rateCount ? 0.0f : std::clamp((float(number) + spacing.toEmitAccumulator) * spacing.interval, 0.0f, 1.0f);
        const float age = f * dt;
        if (gravityOnly)
            ApplyGravityStep(buffer, i, frameGravity * age);
        else
            UpdateModules(buffer, i, i + 1, age);
        // The matrix is that of the frame's end, so the birth point is moved back along the
        // emitter's path: with f at 0.5, a step of 0.02 s and 3 steps to come, by 0.07 s of
        // travel.
        buffer.position[i] -= emission.emitterVelocity * ((f + float(stepsAfter)) * dt);
        buffer.lifetime[i] -= age;
        // A particle whose lifetime is shorter than its age dies here, and i stays for the one
        // moved into its slot.
        if (buffer.lifetime[i] < 0.0f)
        {
            KillParticle(buffer, i);
            continue;
        }
        buffer.position[i] += (buffer.velocity[i] + buffer.animatedVelocity[i]) * age;
        if (buffer.usesRotationalSpeed)
            buffer.rotation[i] += buffer.rotationalSpeed[i] * age;
        if (subModule->GetEnabled())
            SubModule::UpdateBirth(*this, buffer, i, i + 1, age);
        ++i;
    }
}

// Records the step instead of making particles. The limit counts emitted particles, so the dead
// ones of a record take up room until ReplayProcedural drops the whole record. With a limit of 100
// and 90 recorded, a step of 20 is stored as 10.
void ParticleSystem::AddEmitReplay(size_t rateCount, size_t totalCount, float t, float dt)
{
    size_t sum = 0;
    for (const ParticleSystemEmitReplay& record : state->emitReplay)
        sum += size_t(record.numParticles);
    const size_t capped = std::min(size_t(initialModule.maxNumParticles), totalCount + sum);
    if (capped <= sum)
        return;
    ParticleSystemEmitReplay record;
    record.emissionT = t;
    record.aliveTime = 0.0f;
    record.toEmitAccumulator = state->emissionState.toEmitAccumulator;
    // Turned from a share of the step into seconds, as the record does not keep the step length:
    // 0.25 of 0.02 s is 0.005 s.
    record.interval = state->emissionState.interval * dt;
    record.numParticles = int(capped - sum);
    record.numRateParticles = rateCount;
    state->emitReplay.push_back(record);
}

// Rebuilds the whole store from the records, computing each particle from its age rather than from
// its last position. Changes made to the particles between frames are therefore lost.
void ParticleSystem::ReplayProcedural()
{
    particles.array_resize(0);
    const Vector3f gravity = initialModule.GetGravity(*settings, *state);
    // Closed-form systems simulate in their local space.
    Matrix4x4f identity;
    identity.SetIdentity();
    for (size_t r = 0; r < state->emitReplay.size();)
    {
        const ParticleSystemEmitReplay record = state->emitReplay[r];
        const size_t first = particles.array_size();
        initialModule.StartFromReplay(*settings, particles, record);
        if (shapeModule.GetEnabled())
            shapeModule.Start(*state, particles, identity, first);
        const MinMaxCurveAtTime startSpeed(initialModule.startSpeed, record.emissionT / settings->lengthInSec);
        for (size_t i = first; i < particles.array_size(); ++i)
        {
            const float speed = startSpeed.Evaluate(ParticleRandom01(particles.randomSeed[i], kParticleRandomOffsetStartSpeed));
            const size_t k = i - first;
            // Rate particles were born before the end of their step, bursts at it. A record 0.1 s
            // old with a spacing of 0.005 s and a carry of 0.5 gives particle 2 an age of 0.1125
            // s.
            const float age = k < record.numRateParticles
                                  ? record.aliveTime + (float(k) + record.toEmitAccumulator) * record.interval
                                  : record.aliveTime;
            particles.velocity[i] *= speed;
            // Uses the start velocity, so gravity may be added to the velocity only afterwards. A
            // gravity of -10 over an age of 2 moves the particle by -20.
            particles.position[i] += particles.velocity[i] * age + gravity * (age * age * 0.5f);
            particles.velocity[i] += gravity * age;
        }
        if (particles.array_size() == first)
        {
            // No survivor: the last record takes this one's place and is processed next.
            state->emitReplay[r] = state->emitReplay.back();
            state->emitReplay.resize(state->emitReplay.size() - 1);
            continue;
        }
        ++r;
    }
    if (rotationModule->GetEnabled())
        rotationModule->UpdateProcedural(particles);
    if (velocityModule->GetEnabled())
        velocityModule->UpdateProcedural(*settings, *state, particles);
    if (forceModule->GetEnabled())
        forceModule->UpdateProcedural(*settings, *state, particles);
}

// Multiplies the peaks of the curves, which need not occur together, so the margin errs on the
// large side. A largest start size of 2 and a size curve peaking at 1.5 give 2 * 0.71 * 1.5 =
// 2.13. The state's maxSize can only raise the result.
float ParticleSystem::GetMarginSize() const
{
    float largest = initialModule.startSize.FindMinMax().y * 0.71f;
    if (sizeModule->GetEnabled())
        largest *= sizeModule->curve.FindMinMax().y;
    if (sizeBySpeedModule->GetEnabled())
        largest *= sizeBySpeedModule->curve.FindMinMax().y;
    return std::max(state->maxSize, largest);
}

void ParticleSystem::UpdateBounds()
{
    UpdateBounds(initialModule.GetGravity(*settings, *state));
}

void ParticleSystem::UpdateBounds(const Vector3f& gravity)
{
    if (particles.array_size() == 0)
    {
        state->minMaxAABB = MinMaxAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const float margin = GetMarginSize();
    // Stepped systems are measured particle by particle; procedural ones get a box from the
    // extremes of their curves, which does not depend on where the present particles are.
    if (!IsProceduralPossible(rendererStretched))
    {
        // Stretched billboards reach back along their velocity: the box covers their tails.
        state->minMaxAABB = CalculateParticleBounds(particles, rendererStretched ? &rendererStretch : nullptr, margin);
        return;
    }
    const float maxLife = initialModule.startLifetime.FindMinMax().y;
    const Vector3f speeds = initialModule.startSpeed.FindMinMax();
    MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    // Both ends of the speed range count, as a negative speed goes backwards: a lifetime of 5 with
    // speeds from -1 to 3 spans z from -5 to 15.
    box.Encapsulate(Vector3f(0.0f, 0.0f, maxLife * speeds.x));
    box.Encapsulate(Vector3f(0.0f, 0.0f, maxLife * speeds.y));
    if (shapeModule.GetEnabled())
        shapeModule.GetProceduralBounds(box, state->emitterScale, maxLife * speeds.x, maxLife * speeds.y);
    const Vector3f fall = gravity * (maxLife * maxLife * 0.5f);
    for (int axis = 0; axis < 3; ++axis)
    {
        // Gravity extends only the side it pulls towards, since a newborn particle has not fallen
        // yet.
        if (fall[axis] > 0.0f)
            box.m_Max[axis] += fall[axis];
        else
            box.m_Min[axis] += fall[axis];
    }
    // The displacement the velocity and force curves can add over a lifetime.
    auto addTravel = [&box](const MinMaxAABB& travel) {
        box.m_Min += travel.m_Min;
        box.m_Max += travel.m_Max;
    };
    if (velocityModule->GetEnabled())
        addTravel(velocityModule->GetProceduralBounds(state->localToWorld, maxLife));
    if (forceModule->GetEnabled())
        addTravel(forceModule->GetProceduralBounds(state->localToWorld, maxLife));
    const Vector3f grow(margin, margin, margin);
    state->minMaxAABB = MinMaxAABB(box.m_Min - grow, box.m_Max + grow);
}

// Copies what UpdateBounds needs, so that it does not have to read the renderer during the update.
// The stretch values may be out of date while rendererStretched is false, but UpdateBounds does
// not use them then.
void ParticleSystem::CaptureRendererSettings(const ParticleSystemRenderer* renderer)
{
    StoreIfChanged(rendererStretched, renderer != nullptr && renderer->GetRenderMode() == kParticleRenderStretched);
    if (rendererStretched)
        StoreIfChanged(rendererStretch, ParticleStretchParameters{renderer->GetVelocityScale(), renderer->GetLengthScale()});
}

void ParticleSystem::FinishUpdate()
{
    if (!state->emitCommands.empty())
        ExecuteEmitCommands();
    FreeSubEmitterData();
    CollisionModule::FreePlanes(*state);
    ExternalForcesModule::FreeWindZones(*state);
    MergeStaging();
    if (ParticleSystemRenderer* renderer = ParticleSystemRenderer::FindOnGameObject(*this))
    {
        // The inverted infinite box holds nothing, so the first bounds merged into it replace it
        // entirely.
        const float infinity = std::numeric_limits<float>::infinity();
        MinMaxAABB box(Vector3f(infinity, infinity, infinity), Vector3f(-infinity, -infinity, -infinity));
        renderer->CombineBoundsRecursive(*this, box, true);
        renderer->SetLocalAABB(AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f));
    }
}

void ParticleSystem::UpdateImmediate(bool fixedStep, bool closedForm, float dt)
{
    // Set before PrepareForUpdate, which sizes the command queue only in deferred mode; here
    // triggers emit into the children directly.
    state->deferSubEmitters = false;
    PrepareForUpdate(fixedStep, dt);
    UpdateFrame(particles, fixedStep, closedForm, 0, dt);
    FinishUpdate();
}

void ParticleSystem::MergeStaging()
{
    const size_t staged = particlesStaging.array_size();
    if (staged == 0)
        return;
    // Staged particles go behind the existing ones, whose indices stay valid.
    const size_t at = particles.array_size();
    particles.array_resize(at + staged);
    particles.array_merge_preallocated(particlesStaging, at, particles.usesAxisOfRotation, particles.numEmitAccumulators > 0);
    particlesStaging.array_resize(0);
}
