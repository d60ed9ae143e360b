/*
 * Looks up the child systems a particle system can trigger and fires the birth children while
 * their parent particles are alive. Children sit in one flat slot order grouped by kind, which
 * Slot defines and the getters walk, packing linked ones to the front. UpdateBirth works instead
 * from the SubEmitterData kept in the parent's state.
 */
#include "Runtime/Particles/SubModule.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Particles/ParticleSystem.h"

const PPtr<ParticleSystem>& SubModule::Slot(int index) const
{
    // Callers compute kind * kMaxPerKind + slot, so this order must follow the kind numbering. The
    // index is not checked.
    const PPtr<ParticleSystem>* const slots[kMaxSubEmitters] = {&subEmitterBirth, &subEmitterBirth1, &subEmitterCollision,
                                                                &subEmitterCollision1, &subEmitterDeath, &subEmitterDeath1};
    return *slots[index];
}

int SubModule::GetSubEmitters(int kind, ParticleSystem* (&out)[kMaxPerKind]) const
{
    if (kind < 0 || kind >= kSubEmitterKindCount)
        return 0;
    int count = 0;
    for (int slot = 0; slot < kMaxPerKind; ++slot)
    {
        // Entries of out past the returned count are left unwritten, whereas GetAllSubEmitters
        // sets them to null.
        if (ParticleSystem* child = Slot(kind * kMaxPerKind + slot))
            out[count++] = child;
    }
    return count;
}

int SubModule::GetSubEmitterCount(int kind) const
{
    ParticleSystem* children[kMaxPerKind];
    return GetSubEmitters(kind, children);
}

int SubModule::GetAllSubEmitters(ParticleSystem* (&out)[kMaxSubEmitters]) const
{
    std::fill(std::begin(out), std::end(out), nullptr);
    int count = 0;
    for (int slot = 0; slot < kMaxSubEmitters; ++slot)
    {
        if (ParticleSystem* child = Slot(slot))
            out[count++] = child;
    }
    return count;
}

void SubModule::UpdateBirth(ParticleSystem& parent, ParticleSystemParticles& particles, size_t from, size_t to, float dt)
{
    std::vector<SubEmitterData>& births = parent.GetState().subEmitters[kSubEmitterBirth];
    // The smaller count keeps b valid for both births and emitAccumulator.
    const size_t children = std::min(births.size(), size_t(particles.numEmitAccumulators));
    for (size_t b = 0; b < children; ++b)
    {
        SubEmitterData& data = births[b];
        for (size_t j = from; j < to; ++j)
        {
            // The particle's age at the start of this step, counted from the child's start delay.
            const float age = std::max(particles.startLifetime[j] - particles.lifetime[j] - dt, 0.0f);
            const float t = age - data.startDelay;
            // With start lifetime 5, 3 left, dt 0.1 and a delay of 0.5, t is 1.4; a duration of 1
            // skips it, 2 triggers.
            if (t < 0.0f || t >= data.duration)
                continue;
            parent.TriggerSubEmitter(particles, particles.emitAccumulator[b][j], data, kSubEmitterBirth, int(b), j, t, dt,
                                     data.duration);
        }
    }
}
