#pragma once

#include <cstddef>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleSystemSettings;
struct ParticleSystemState;

// A wind zone as the particle wind reads it, taken from the wind subsystem's active zones.
struct ParticleWindZone
{
    // World position of the zone's transform.
    Vector3f position;
    // The transform's local z axis in world space, scale included (not normalised).
    Vector3f direction;
    // 0 directional, 1 spherical.
    int mode;
    float radius;
    float windMain;
    float pulseMagnitude;
    float pulseFrequency;
};

// Appends the active wind zones in their list order. The wind subsystem sits above the particles
// and installs its query when it registers; without one there are no zones. Main thread.
using ParticleWindZoneQuery = void (*)(dynamic_array<ParticleWindZone>& zones);
void SetParticleWindZoneQuery(ParticleWindZoneQuery query);
ParticleWindZoneQuery GetParticleWindZoneQuery();

// External forces: wind zones push the particles, scaled by multiplier. Directional zones push
// every particle along their direction; spherical ones pull particles towards their centre,
// strongest there and nothing at the radius, and only when the sphere touches the system's bounds.
class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() : ParticleSystemModule(false),
                             multiplier(1.0f) {}

    // Samples the wind zones into the state for this frame. Main thread, before the update runs.
    void PrepareWindZones(const ParticleSystemSettings& settings, ParticleSystemState& state) const;
    // Empties the samples once the frame's update is over. Main thread.
    static void FreeWindZones(ParticleSystemState& state);
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;

    float multiplier;

    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
};
