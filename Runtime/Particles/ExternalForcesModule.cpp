/*
 * Applies wind to particles in two stages. PrepareWindZones asks the installed query for zones,
 * works out their pulsing strength at the current level time and leaves samples in the state.
 * Update reads those samples and adds to the particles' velocities, and FreeWindZones empties them
 * afterwards. Zones are given in world space, so Update first takes them into the space the
 * particles simulate in.
 */
#include "Runtime/Particles/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Intersection.h"
#include "Runtime/CoreServices/Math/MathConstants.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Sphere.h"
#include "Runtime/ObjectModel/TimeManager.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
ParticleWindZoneQuery g_WindZoneQuery = nullptr;
}

void SetParticleWindZoneQuery(ParticleWindZoneQuery query)
{
    g_WindZoneQuery = query;
}

ParticleWindZoneQuery GetParticleWindZoneQuery()
{
    return g_WindZoneQuery;
}

void ExternalForcesModule::PrepareWindZones(const ParticleSystemSettings&, ParticleSystemState& state) const
{
    // Cleared before the query is checked, so removing the query leaves no samples of an earlier
    // frame behind.
    if (!state.windZones.empty())
        state.windZones.clear();
    if (g_WindZoneQuery == nullptr)
        return;
    dynamic_array<ParticleWindZone> zones;
    g_WindZoneQuery(zones);
    const TimeManager* time = GetTimeManager();
    // Time since the scene finished loading.
    const float t = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    for (const ParticleWindZone& zone : zones)
    {
        // At a pulse frequency of 1 the fastest cosine takes 2 seconds for a full turn; the other
        // two run at 0.375 and 0.05 of its pace, which makes the gusts uneven.
        const float theta = t * kPI * zone.pulseFrequency;
        const float pulse = std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta);
        WindZoneSample sample;
        sample.position = zone.position;
        sample.direction = zone.direction;
        sample.mode = zone.mode;
        sample.radius = zone.radius;
        // The pulse lies between -3 and 3, and 0.333 brings it to about -1 to 1. At t = 0 it is 3,
        // so windMain 2 and pulseMagnitude 0.5 give 2 × (1 + 0.5 × 0.999) = 2.999.
        sample.strength = zone.windMain * (1.0f + zone.pulseMagnitude * pulse * 0.333f);
        state.windZones.push_back(sample);
    }
}

void ExternalForcesModule::FreeWindZones(ParticleSystemState& state)
{
    if (!state.windZones.empty())
        state.windZones.clear();
}

void ExternalForcesModule::Update(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                                  ParticleSystemParticles& particles, size_t from, size_t to, float dt) const
{
    Matrix4x4f toSimulation;
    if (settings.moveWithTransform)
        Matrix4x4f::InvertAffine(state.localToWorld, toSimulation);
    else
        toSimulation.SetIdentity();
    const MinMaxAABB& bounds = state.minMaxAABB;
    const AABB box((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    Vector3f* velocity = particles.velocity.data();
    const Vector3f* position = particles.position.data();
    for (const WindZoneSample& zone : state.windZones)
    {
        const float s = zone.strength * multiplier;
        if (zone.mode == 0)
        {
            // A direction takes no translation, and its length scales the push.
            const Vector3f push = toSimulation.MultiplyVector3(zone.direction) * (s * dt);
            for (size_t i = from; i < to; ++i)
                velocity[i] += push;
        }
        else if (zone.mode == 1)
        {
            const Vector3f center = toSimulation.MultiplyPoint3(zone.position);
            if (!IntersectAABBSphere(box, Sphere(center, zone.radius)))
                continue;
            for (size_t i = from; i < to; ++i)
            {
                const Vector3f toCenter = center - position[i];
                const float distance = Magnitude(toCenter);
                // A particle at the centre has no direction towards it; the zero vector avoids
                // dividing by a vanishing distance.
                const Vector3f unit = distance > 0.00001f ? toCenter / distance : Vector3f(0.0f, 0.0f, 0.0f);
                // A zone of radius 0 pushes nothing rather than dividing by it.
                const float f = zone.radius > 0.0f ? std::clamp(distance / zone.radius, 0.0f, 1.0f) : 1.0f;
                // At half the radius 1 - 0.25 = 0.75 of s is left; from the radius outwards the
                // clamp leaves 0.
                velocity[i] += unit * (s * (1.0f - f * f) * dt);
            }
        }
    }
}
