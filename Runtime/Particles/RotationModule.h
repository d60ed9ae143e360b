#pragma once

#include <cstddef>

#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;

// Rotation over lifetime: adds the curve's angular speed (radians per second) at the particle's
// normalised age to its rotational speed for the current step. Negative values spin it back.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    // Adds to rotationalSpeed[i] for i in [from, to); nothing when the store keeps no rotational speed.
    void Update(ParticleSystemParticles& particles, size_t from, size_t to);
    // Closed form: adds to every particle's rotation what the curve has turned it by since birth.
    // False (nothing changed) when the curve fits no polynomial form.
    bool UpdateProcedural(ParticleSystemParticles& particles) const;

    MinMaxCurve curve;

    static const char* GetTypeString() { return "RotationModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
    }
};

// Rotation by speed: the particle's speed, mapped from range onto [0, 1], picks the curve's
// angular speed.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false),
                              range(0.0f, 1.0f) {}

    void Update(ParticleSystemParticles& particles, size_t from, size_t to);
    // Keeps range.y at least 0.001 above range.x.
    void CheckConsistency();

    MinMaxCurve curve;
    Vector2f range;

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
        CheckConsistency();
    }
};
