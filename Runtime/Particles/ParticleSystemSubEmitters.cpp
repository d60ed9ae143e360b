/*
 * Lets the particles of one system emit into child systems on birth, collision or death.
 * PrepareSubEmitterData copies what the triggers need from the children before an update;
 * TriggerSubEmitter then turns an event into a command, which is either run at once into the
 * child's staging store or queued in the state. EmitFromCommand does the emitting in both cases,
 * and ExecuteEmitCommands has to run the queue before FreeSubEmitterData clears it.
 * DeliverCollisionEvents stands apart: it sends recorded collisions to both game objects as
 * messages.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rotations.h"
#include "Runtime/ObjectModel/EngineMessages.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Deaths and collisions emit a child's bursts at time 0 and a negligible share of its rate.
constexpr float kEventWindow = 0.0001f;
} // namespace

int ParticleSystem::PrepareSubEmitterData()
{
    int total = 0;
    for (int kind = 0; kind < kSubEmitterKindCount; ++kind)
    {
        std::vector<SubEmitterData>& list = state->subEmitters[kind];
        list.clear();
        ParticleSystem* children[SubModule::kMaxPerKind];
        const int count = subModule->GetSubEmitters(kind, children);
        for (int c = 0; c < count; ++c)
        {
            ParticleSystem& child = *children[c];
            const ParticleSystemSettings& childSettings = child.GetSettings();
            // FLT_MAX keeps a looping child's emission from being cut off at a duration;
            // EmitFromCommand wraps the time into the child's loop instead.
            list.push_back(SubEmitterData{child.emissionModule, child.initialModule.startLifetime.scalar, childSettings.startDelay,
                                          childSettings.looping ? FLT_MAX : childSettings.lengthInSec, &child});
            // A child emits only through its parent.
            ParticleSystemState& childState = child.GetState();
            childState.stopEmitting = true;
            childState.invalidateProcedural = true;
            childState.isSubEmitter = true;
        }
        total += count;
    }
    return total;
}

void ParticleSystem::FreeSubEmitterData()
{
    // Most systems have neither lists nor commands: their state is left unwritten.
    for (std::vector<SubEmitterData>& list : state->subEmitters)
    {
        if (!list.empty())
            list.clear();
    }
    if (!state->emitCommands.empty())
        state->emitCommands.clear();
    StoreIfChanged(state->emitCommandCapacity, size_t(0));
}

// Runs the emission of the coming update on counts alone and adds up the population at each step,
// since a living particle can trigger a child in every step. Deaths are not subtracted. With 10
// particles, no emission and a dt of two steps the result is 10 + 10 + 5 + 10 = 35 for one child;
// PrepareForUpdate multiplies it by the number of children.
size_t ParticleSystem::EstimateSubEmitterCommands(bool fixedStep, float dt)
{
    // The trial spans advance the carry in the real emission state, so it is put back at the end;
    // otherwise the update would start from a carry already used up.
    const ParticleSystemEmissionState saved = state->emissionState;
    const float step = GetStepSize(fixedStep, dt);
    size_t count = particles.array_size();
    // No whole step fits into dt, but time left over from earlier frames may still complete one.
    if (step > dt)
        return 5 + count;
    const float duration = settings->lengthInSec;
    size_t estimate = 0;
    float from = state->t;
    for (float remaining = dt; remaining >= step; remaining -= step)
    {
        float end = from + step;
        float span = step;
        if (settings->looping)
        {
            // A looping span may wrap, leaving end below from, but keeps its full length; a
            // non-looping one shrinks to what is left of the duration.
            end = std::fmod(end, duration);
        }
        else
        {
            end = std::min(end, duration);
            span = end - from;
        }
        if (emissionModule.GetEnabled())
            count += size_t(emissionModule.CalculateEmission(state->emissionState, state->emitterVelocity, from, end, span,
                                                             duration)
                                .totalCount);
        estimate += count;
        from = end;
    }
    state->emissionState = saved;
    return estimate + 5 + count;
}

void ParticleSystem::GetWorldPositionAndVelocity(const ParticleSystemParticles& buffer, size_t i, Vector3f& position,
                                                 Vector3f& velocity) const
{
    position = buffer.position[i];
    velocity = buffer.velocity[i] + buffer.animatedVelocity[i];
    if (settings->moveWithTransform)
    {
        position = state->localToWorld.MultiplyPoint3(position);
        velocity = state->localToWorld.MultiplyVector3(velocity);
    }
}

// Works out how many particles the child emits over the span that starts at fromT and lasts dt.
// The carry belongs to the caller, who can keep it between calls so that fractions of a particle
// add up over the steps.
void ParticleSystem::TriggerSubEmitter(const ParticleSystemParticles& buffer, float& carry, SubEmitterData& data, int kind,
                                       int subEmitterIndex, size_t particleIndex, float fromT, float dt, float duration)
{
    SubEmitterEmitCommand command;
    GetWorldPositionAndVelocity(buffer, particleIndex, command.position, command.velocity);
    ParticleSystemEmissionState emission;
    emission.toEmitAccumulator = carry;
    const float toT = std::min(duration, fromT + dt);
    const EmissionModule::Counts counts =
        data.emission.CalculateEmission(emission, command.velocity, fromT, toT, dt, duration);
    // Written back before the early return: a span too short for a whole particle must still count
    // towards the next one.
    carry = emission.toEmitAccumulator;
    if (counts.totalCount == 0)
        return;
    command.interval = emission.interval;
    command.toEmitAccumulator = emission.toEmitAccumulator;
    command.kind = kind;
    command.subEmitterIndex = subEmitterIndex;
    command.totalCount = counts.totalCount;
    command.rateCount = counts.rateCount;
    command.dt = dt;
    command.t = toT;
    command.age = 0.0f;
    if (!state->deferSubEmitters)
    {
        EmitFromCommand(*data.emitter, command, true);
        return;
    }
    // Later triggers of a full update are dropped.
    if (state->emitCommands.size() < state->emitCommandCapacity)
        state->emitCommands.push_back(command);
}

void ParticleSystem::TriggerEventSubEmitters(int kind, const ParticleSystemParticles& buffer, size_t particleIndex)
{
    std::vector<SubEmitterData>& children = state->subEmitters[kind];
    for (size_t c = 0; c < children.size(); ++c)
    {
        float carry = 0.0f;
        TriggerSubEmitter(buffer, carry, children[c], kind, int(c), particleIndex, 0.0f, kEventWindow, 1.0f);
    }
}

void ParticleSystem::DeliverCollisionEvents()
{
    const GameObject* own = GetGameObjectPtr();
    if (own == nullptr)
        return;
    const InstanceID ownID = own->GetInstanceID();
    // A copy: the scripts answering may destroy this system. Sorted by the hit component, so one
    // message pair goes to each.
    const dynamic_array<ParticleCollisionEvent> events = particles.GetPreviousCollisionEvents();
    InstanceID last = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        // Works only because equal ids are adjacent. An id of 0 matches the starting value and is
        // skipped too.
        if (event.colliderInstanceID == last)
            continue;
        last = event.colliderInstanceID;
        auto* hit = dynamic_cast<Component*>(Object::IDToPointer(event.colliderInstanceID, 0));
        GameObject* other = hit != nullptr ? hit->GetGameObjectPtr() : nullptr;
        // Looked up by id in every round: messages of an earlier round may have destroyed this
        // system, so the loop uses only locals and no member.
        GameObject* source = dynamic_cast<GameObject*>(Object::IDToPointer(ownID, 0));
        if (source == nullptr)
            return;
        if (other == nullptr)
            continue;
        const InstanceID otherID = other->GetInstanceID();
        MessageArgument toSource(other, kGameObjectClassID);
        source->SendMessageAny(kParticleCollision, toSource);
        // The receivers may have destroyed either side.
        GameObject* target = dynamic_cast<GameObject*>(Object::IDToPointer(otherID, 0));
        source = dynamic_cast<GameObject*>(Object::IDToPointer(ownID, 0));
        if (target == nullptr || source == nullptr)
            continue;
        MessageArgument toTarget(source, kGameObjectClassID);
        target->SendMessageAny(kParticleCollision, toTarget);
    }
}

void ParticleSystem::ExecuteEmitCommands()
{
    for (const SubEmitterEmitCommand& command : state->emitCommands)
    {
        // Children are looked up afresh: a destroyed one drops its commands.
        ParticleSystem* children[SubModule::kMaxPerKind];
        const int count = subModule->GetSubEmitters(command.kind, children);
        // The index was given out by PrepareSubEmitterData; a list that has become shorter since
        // must not be read past its end.
        if (command.subEmitterIndex < count)
            EmitFromCommand(*children[command.subEmitterIndex], command, false);
    }
    state->emitCommands.clear();
}

void ParticleSystem::EmitFromCommand(ParticleSystem& child, const SubEmitterEmitCommand& command, bool toStaging)
{
    if (command.totalCount <= 0)
        return;
    const float speed = Magnitude(command.velocity);
    const Vector3f direction = speed > 0.00001f ? command.velocity / speed : Vector3f(0.0f, 0.0f, 0.0f);
    // The up vector turns with the direction: motion along z gives up (0, 1, 0) and motion along y
    // gives (0, 0, 1), so neither is parallel to its own up.
    const float c = std::fabs(direction.z);
    Quaternionf rotation;
    if (!LookRotationToQuaternion(direction, Vector3f(0.0f, c, 1.0f - c), rotation))
        rotation = Quaternionf::identity();
    ParticleEmission emission;
    emission.matrix.SetTR(command.position, rotation);
    emission.emitterVelocity = command.velocity;
    const ParticleSystemSettings& childSettings = child.GetSettings();
    const ParticleSystemState& childState = child.GetState();
    if (childSettings.moveWithTransform)
    {
        Matrix4x4f inChild = childState.worldToLocal;
        inChild *= emission.matrix;
        emission.matrix = inChild;
        emission.emitterVelocity = childState.worldToLocal.MultiplyVector3(emission.emitterVelocity);
    }
    emission.state.interval = command.interval;
    emission.state.toEmitAccumulator = command.toEmitAccumulator;
    // A looping child's time is wrapped: 7 seconds in a 5 second loop become 2.
    const float t = childSettings.looping ? std::fmod(command.t, childSettings.lengthInSec) : command.t;

    ParticleSystemParticles& target = toStaging ? child.particlesStaging : child.particles;
    const bool wasEmpty = target.array_size() == 0;
    // Marks where the new particles begin, so the catch-up below advances them and leaves the
    // older ones alone.
    const size_t first = target.array_size();
    child.EmitWith(target, emission, size_t(command.rateCount), size_t(command.totalCount), t, command.dt, 0);
    if (wasEmpty && target.array_size() > 0)
        child.StartAsSubEmitterTarget();

    // Catch up by the time since the trigger, in whole fixed steps.
    const TimeManager* time = GetTimeManager();
    const float fixedStep = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    // With a step of 0 the loop below would never use up the age.
    if (fixedStep <= 0.0001f)
        return;
    // An age of 0.05 with a step of 0.02 gives two updates and drops the last 0.01. The size is
    // tested again each time because an update may kill all the new particles.
    for (float age = command.age; age >= fixedStep && first < target.array_size(); age -= fixedStep)
        child.UpdateParticles(target, first, fixedStep);
}
