#pragma once

#include <cstddef>

#include "Runtime/Particles/AxisCurves.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class Matrix4x4f;
class ParticleSystemParticles;
struct MinMaxAABB;
struct ParticleSystemSettings;
struct ParticleSystemState;

// The per-axis curves below run over the particle's normalised age. Their vectors are in the
// system's local space, or in world space with inWorldSpace, and are carried into the space the
// system simulates in only when the two differ. Each module runs inside its system's update on that
// system's store.

// Velocity over lifetime: adds the curves' velocity to each particle's animated velocity for the
// current step (the initial module clears it first).
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false),
                       inWorldSpace(false) {}

    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to);
    // Closed form over every particle: the velocity at its age into the animated velocity and the
    // distance travelled since birth into its position.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                          ParticleSystemParticles& particles);
    // The displacement a particle of maxLifetime can gather, in the frame of localToWorld.
    MinMaxAABB GetProceduralBounds(const Matrix4x4f& localToWorld, float maxLifetime);
    AxisCurves Curves() { return AxisCurves(x, y, z); }

    MinMaxCurve x, y, z;
    bool inWorldSpace;

    static const char* GetTypeString() { return "VelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
};

// Force over lifetime: accelerates each particle by the curves. With randomizePerFrame the random
// picks come from the module's own generator, anew every step, instead of the particle's stream.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false),
                    inWorldSpace(false),
                    randomizePerFrame(false) {}

    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt);
    // Closed form over every particle: the velocity gained since birth and the distance it added.
    void UpdateProcedural(const ParticleSystemSettings& settings, const ParticleSystemState& state,
                          ParticleSystemParticles& particles);
    MinMaxAABB GetProceduralBounds(const Matrix4x4f& localToWorld, float maxLifetime);
    AxisCurves Curves() { return AxisCurves(x, y, z); }

    MinMaxCurve x, y, z;
    bool inWorldSpace;
    bool randomizePerFrame;
    // Never reseeded: it advances for the module's whole life.
    XorShiftRandom random;

    static const char* GetTypeString() { return "ForceModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
};

// Limit velocity over lifetime: the total velocity (own plus animated) is pulled towards the limit
// by dampen's share of the excess each step, by magnitude or per axis. Only the particle's own
// velocity is rewritten; the animated velocity is left as it is.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false),
                            inWorldSpace(false),
                            separateAxis(false),
                            dampen(1.0f) {}

    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to);
    // dampen into [0, 1], every limit's scalar at least 0 (polynomial forms rebuilt).
    void CheckConsistency();

    MinMaxCurve x, y, z;
    MinMaxCurve magnitude;
    bool inWorldSpace;
    bool separateAxis;
    float dampen;

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
        CheckConsistency();
    }
};
