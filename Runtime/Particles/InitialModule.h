#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class Matrix4x4f;
class ParticleSystemParticles;
struct ParticleSystemEmitReplay;
struct ParticleSystemSettings;
struct ParticleSystemState;

// The start values of new particles (lifetime, colour, size, rotation, seed) drawn from the
// system's own generator, gravity every step, and the particle cap. Always enabled.
class InitialModule : public ParticleSystemModule
{
public:
    InitialModule();

    // Seeds the generator with the system's seed, or with the next automatic seed when it is 0.
    void ResetSeed(const ParticleSystemSettings& settings);

    // Gives particles [first, count) their start values at system time t; matrix places them
    // (translation) and points them (z axis, unit length).
    void Start(const ParticleSystemSettings& settings, ParticleSystemParticles& particles, const Matrix4x4f& matrix,
               size_t first, float t);
    // Appends the particles of one remembered emitting step that are still alive, at their
    // remaining lifetimes, at the origin of the system's space pointing along +z. A particle that
    // has died takes one draw, an appended one two, as when it was emitted.
    void StartFromReplay(const ParticleSystemSettings& settings, ParticleSystemParticles& particles,
                         const ParticleSystemEmitReplay& record);
    // A gravity step (gravity × dt) of at most this squared length is not applied.
    static constexpr float kMinSqrGravityStep = 0.00000001f;

    // The first module of every particle update: gravity into the velocity, the per-step module
    // contributions cleared, for particles [from, to).
    void Update(const ParticleSystemSettings& settings, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t from, size_t to, float dt) const;
    // The same with the gravity of GetGravity already taken, as the frame update does once a frame.
    static void Update(ParticleSystemParticles& particles, size_t from, size_t to, float dt, const Vector3f& gravity);
    // Gravity acceleration in simulation space. Without the physics module the default gravity is
    // used, with a warning logged once per process when the modifier is not 0.
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleSystemState& state) const;

    // Ends every transfer pass: start lifetime's scalar into [0.05, 100000], start size's at least 0
    // (both forms rebuilt), the particle cap at least 0.
    void CheckConsistency();

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier;
    float inheritVelocity;
    int maxNumParticles;
    XorShiftRandom random;

    static const char* GetTypeString() { return "InitialModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        enabled = true;
        TransferEnabled(transfer);
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        CheckConsistency();
    }

private:
    struct StartValues
    {
        ColorRGBA32 color;
        float lifetime;
        float size;
        float rotation;
    };
    // The start curves at one batch's normalised time.
    struct StartCurves
    {
        StartCurves(InitialModule& module, float normalizedTime);
        MinMaxGradientAtTime color;
        MinMaxCurveAtTime lifetime;
        MinMaxCurveAtTime size;
        MinMaxCurveAtTime rotation;
    };
    // One draw: the shared pick r for the curves and the colour byte.
    StartValues DrawStartValues(const StartCurves& curves);
    // Writes particle i (already sized) with one more draw for its seed.
    void WriteParticle(ParticleSystemParticles& particles, size_t i, const Matrix4x4f& matrix, const StartValues& values,
                       float lifetime, float startLifetime);
};
