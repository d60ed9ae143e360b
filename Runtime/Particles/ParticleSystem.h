#pragma once

#include <cstddef>
#include <memory>

#include "Runtime/ObjectModel/Component.h"
#include "Runtime/ObjectModel/ComponentRequirements.h"
#include "Runtime/ObjectModel/TransferSlots.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ColorModule.h"
#include "Runtime/Particles/EmissionModule.h"
#include "Runtime/Particles/ExternalForcesModule.h"
#include "Runtime/Particles/InitialModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/RotationModule.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/SizeModule.h"
#include "Runtime/Particles/SubModule.h"
#include "Runtime/Particles/UVModule.h"
#include "Runtime/Particles/VelocityModule.h"

class ParticleSystemRenderer;
class Transform;
struct MessageArgument;
struct ParticleRenderBuffers;

// How the renderer draws stretched billboards, for the tails the bounds must cover.
struct ParticleStretchParameters
{
    float velocityScale;
    float lengthScale;
};

// The box of particles [0, count): positions, the tails of stretched billboards when stretch is
// given (particles moving faster than sqrt(0.00001) only), grown by margin on every side; the
// single point at the origin without particles.
MinMaxAABB CalculateParticleBounds(const ParticleSystemParticles& particles, const ParticleStretchParameters* stretch,
                                   float margin);

// One particle effect: its serialized settings, its sixteen modules in their fixed order, its live
// and staging particle buffers and its run-time state. Playback (play, clear, simulate, culling)
// runs on the main thread; the frame update (prepare, update, finish) is split so that the middle
// part can run as a job of the particle module, which owns the list of systems to update.
class ParticleSystem : public Component
{
public:
    explicit ParticleSystem(MemLabelId label);
    ~ParticleSystem() override;

    // Waits for a running update of the system and unlists it.
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Gives the game object a ParticleSystemRenderer (material slot 0 empty) when it has none.
    void Reset() override;
    int GetClassIDVirtual() const override { return kParticleSystemClassID; }
    ZOLVA_TRANSFER_SLOTS
    // Syncs the particle jobs, stops, clears and unlists the system.
    void Deactivate(int mode) override;

    // Nothing without an active game object. Restarts time (and the start delay) when a restart
    // is due, with a prewarm when asked and the system prewarms; lists the system.
    void Play(bool autoPrewarm = true);
    // Simulate (restart, 0) for a looping system that prewarms.
    void AutoPrewarm();
    // Empties both buffers and the emission history; a system that stopped emitting stops playing
    // and leaves the active list. With updateBounds the bounds and the renderer see it empty.
    void Clear(bool updateBounds = true);
    // Brings the system to time seconds (from a restart, or onward from where it is) on the main
    // thread, then pauses it: not playing and not listed, its particles kept.
    void Simulate(bool restart, float time);
    // A child that has just received its first particles from a parent keeps updating until empty.
    void StartAsSubEmitterTarget();
    // Culls a playing system while its renderer, registered in the scene, is invisible, when it
    // can be fast-forwarded later.
    void OnBecameInvisible();
    // Unculls it, fast-forwarding by the time spent culled.
    void OnBecameVisible();
    // False while the renderer draws stretched billboards (their tails need the real velocities).
    // Main thread: it looks the renderer up.
    bool IsProceduralPossible() const;
    // Whether the settings and modules allow fast-forwarding in closed form: local simulation, a
    // constant or curved start lifetime, time emission, none of the modules without a closed form,
    // and integrable curves in the rotation, velocity and force modules (a force without per-step
    // picks). Stored as the state's supportsProcedural after every read.
    bool CanUseProcedural() const;

    // The frame update, in three phases: PrepareForUpdate and FinishUpdate on the main thread,
    // UpdateFrame in the system's job or on the main thread. With fixedStep the steps are the
    // time manager's fixed delta time; closedForm fast-forwards through the emission history.
    void PrepareForUpdate(bool fixedStep, float dt);
    void UpdateFrame(ParticleSystemParticles& buffer, bool fixedStep, bool closedForm, int budget, float dt);
    void FinishUpdate();
    // The sub-step for scaled frame time dt: the fixed delta time with fixedStep, else at most 0.03 s
    // in equal steps.
    static float GetStepSize(bool fixedStep, float dt);
    // The three phases in a row on the main thread, sub-emitter births not deferred.
    void UpdateImmediate(bool fixedStep, bool closedForm, float dt);
    // Appends totalCount particles (the first rateCount rate-emitted, spread over the step of
    // length dt ending at system time t; the rest bursts at its end) within the cap.
    void Emit(ParticleSystemParticles& buffer, size_t rateCount, size_t totalCount, float t, float dt, int stepsAfter);
    // Fires the particle's death sub-emitters, then kills it (the last particle takes its place).
    void KillParticle(ParticleSystemParticles& buffer, size_t index);

    // Sub-emitters. PrepareSubEmitterData lists this update's children by kind (each marked as a
    // sub-emitter that no longer emits by itself) and returns how many there are; main thread.
    int PrepareSubEmitterData();
    // How many commands an update as a job may queue: an estimate of the particles alive over the
    // frame's steps; the emission state is left as it was.
    size_t EstimateSubEmitterCommands(bool fixedStep, float dt);
    // Counts the child's emission over [fromT, min(duration, fromT + dt)) for particle
    // particleIndex of buffer with carry as the carry of fractional particles; emits it into the
    // child's staging buffer at once on the main thread, else queues it (dropped when the queue is
    // full).
    void TriggerSubEmitter(const ParticleSystemParticles& buffer, float& carry, SubEmitterData& data, int kind,
                           int subEmitterIndex, size_t particleIndex, float fromT, float dt, float duration);
    // Emits the queued commands into the children that are still live; main thread.
    void ExecuteEmitCommands();
    // Emits command's particles into child (its staging or live buffer) where the triggering particle
    // was, pointing along its velocity, and catches them up by the command's age in fixed steps. A
    // child that was empty starts playing as a sub-emitter target.
    static void EmitFromCommand(ParticleSystem& child, const SubEmitterEmitCommand& command, bool toStaging);
    // Fires every child of kind (collision or death) for particle i at the child's time 0.
    void TriggerEventSubEmitters(int kind, const ParticleSystemParticles& buffer, size_t particleIndex);
    // Sends "OnParticleCollision" for last frame's collision events: one message pair per hit
    // component, to this system's game object and to the hit one. Main thread, after the update
    // jobs; scripts may run.
    void DeliverCollisionEvents();
    // Particle i of buffer in world space: its position and its total velocity.
    void GetWorldPositionAndVelocity(const ParticleSystemParticles& buffer, size_t i, Vector3f& position,
                                     Vector3f& velocity) const;
    void UpdateBounds();
    // The same with the initial module's gravity already taken (closed-form bounds fall by it).
    void UpdateBounds(const Vector3f& gravity);
    // Moves the staging buffer's particles into the live buffer.
    void MergeStaging();

    ParticleSystemParticles& GetParticles() { return particles; }
    size_t GetParticleCount() const { return particles.array_size(); }
    ParticleSystemParticles& GetStagingParticles() { return particlesStaging; }
    ParticleSystemSettings& GetSettings() { return *settings; }
    const ParticleSystemSettings& GetSettings() const { return *settings; }
    ParticleSystemState& GetState() { return *state; }
    const ParticleSystemState& GetState() const { return *state; }

    // The appearance of particles [from, to) of source (this system's store, or the range a
    // renderer copied this system's particles to) in the same range of buffers: their colour and
    // size, then this system's enabled colour, colour-by-speed, size and size-by-speed modules in
    // that order. Sheet positions exist only while a sheet module fills them; without one an
    // existing sheetIndex range is zeroed.
    void UpdateRenderBuffers(const ParticleSystemParticles& source, ParticleRenderBuffers& buffers, size_t from, size_t to);
    // Tiles across and down of the texture sheet: 1 and 1 while the sheet module is disabled.
    void GetTextureSheetTiles(int& tilesX, int& tilesY) const;

    // Ends every transfer pass: the settings' limits.
    void CheckSettingsConsistency();

    static const char* GetTypeString() { return "ParticleSystem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void RegisterClass();
    static void InitializeClass();
    static void CleanupClass();
    // The emission mesh's change and delete messages, forwarded to the shape module.
    static void OnMeshModified(Object* receiver, int messageID, MessageArgument& argument);
    static void OnMeshDeleted(Object* receiver, int messageID, MessageArgument& argument);

    InitialModule initialModule;
    ShapeModule shapeModule;
    EmissionModule emissionModule;
    std::unique_ptr<SizeModule> sizeModule;
    std::unique_ptr<RotationModule> rotationModule;
    std::unique_ptr<ColorModule> colorModule;
    std::unique_ptr<UVModule> uvModule;
    std::unique_ptr<VelocityModule> velocityModule;
    std::unique_ptr<ForceModule> forceModule;
    std::unique_ptr<ExternalForcesModule> externalForcesModule;
    std::unique_ptr<ClampVelocityModule> clampVelocityModule;
    std::unique_ptr<SizeBySpeedModule> sizeBySpeedModule;
    std::unique_ptr<RotationBySpeedModule> rotationBySpeedModule;
    std::unique_ptr<ColorBySpeedModule> colorBySpeedModule;
    std::unique_ptr<CollisionModule> collisionModule;
    std::unique_ptr<SubModule> subModule;

    // Written by the particle module's schedule step each frame.
    float deltaTime;
    int collisionLastQuality;
    int collisionInterval;
    int collisionCountdown;
    int raycastBudget;
    // Position in the particle module's active list; -1 while not listed.
    int activeIndex;
    // The update thread (GetParticleUpdateThread) that last ran the system's update job; -1 before
    // the first. Written by the job, read by the next schedule step.
    int updateThread;

private:
    void Cull();
    bool IsProceduralPossible(bool stretchedRenderer) const;
    // What the update needs of the renderer, taken on the main thread before each update so that
    // the job never looks at the game object's components.
    void CaptureRendererSettings(const ParticleSystemRenderer* renderer);
    // Decides how much of time x is stepped when fast-forwarding and sets t and the emission
    // carry; false (with an error logged for a precision failure) when nothing can be simulated.
    bool PrepareFastForward(float x, float& stepTime);
    void SteppingLoop(ParticleSystemParticles& buffer, bool fixedStep, bool closedForm, float step);
    // Gravity and the per-step module contributions for particles [from, to), by dt.
    void UpdateModules(ParticleSystemParticles& buffer, size_t from, size_t to, float dt);
    // Whether no enabled module but the initial one moves particles each step: gravity alone.
    bool MovedByGravityOnly() const;
    void UpdateParticles(ParticleSystemParticles& buffer, size_t from, float dt);
    // Where and how new particles start: the emission matrix, the emitter velocity and the emission
    // state that spaces the rate-emitted ones.
    struct ParticleEmission
    {
        Matrix4x4f matrix;
        Vector3f emitterVelocity;
        ParticleSystemEmissionState state;
    };
    void EmitWith(ParticleSystemParticles& buffer, const ParticleEmission& emission, size_t rateCount, size_t totalCount,
                  float t, float dt, int stepsAfter);
    void FreeSubEmitterData();
    void AddEmitReplay(size_t rateCount, size_t totalCount, float t, float dt);
    void ReplayProcedural();
    float GetMarginSize() const;
    Transform* GetTransform() const;

    ParticleSystemParticles particles;
    ParticleSystemParticles particlesStaging;
    // The initial module's gravity, taken once at the start of each frame update.
    Vector3f frameGravity = Vector3f(0.0f, 0.0f, 0.0f);
    // The renderer's stretched-billboard scales while it draws them (for the bounds' tails).
    bool rendererStretched = false;
    ParticleStretchParameters rendererStretch = {0.0f, 0.0f};
    std::unique_ptr<ParticleSystemSettings> settings;
    std::unique_ptr<ParticleSystemState> state;
};

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(settings->lengthInSec, "lengthInSec");
    transfer.Transfer(settings->startDelay, "startDelay");
    transfer.Transfer(settings->speed, "speed");
    transfer.Transfer(settings->randomSeed, "randomSeed");
    transfer.Transfer(settings->looping, "looping");
    transfer.Transfer(settings->prewarm, "prewarm");
    transfer.Transfer(settings->playOnAwake, "playOnAwake");
    transfer.Transfer(settings->moveWithTransform, "moveWithTransform");
    CheckSettingsConsistency();
    transfer.Transfer(initialModule, InitialModule::GetTypeString());
    transfer.Transfer(shapeModule, ShapeModule::GetTypeString());
    transfer.Transfer(emissionModule, EmissionModule::GetTypeString());
    transfer.Transfer(*sizeModule, SizeModule::GetTypeString());
    transfer.Transfer(*rotationModule, RotationModule::GetTypeString());
    transfer.Transfer(*colorModule, ColorModule::GetTypeString());
    transfer.Transfer(*uvModule, UVModule::GetTypeString());
    transfer.Transfer(*velocityModule, VelocityModule::GetTypeString());
    transfer.Transfer(*forceModule, ForceModule::GetTypeString());
    transfer.Transfer(*externalForcesModule, ExternalForcesModule::GetTypeString());
    transfer.Transfer(*clampVelocityModule, ClampVelocityModule::GetTypeString());
    transfer.Transfer(*sizeBySpeedModule, SizeBySpeedModule::GetTypeString());
    transfer.Transfer(*rotationBySpeedModule, RotationBySpeedModule::GetTypeString());
    transfer.Transfer(*colorBySpeedModule, ColorBySpeedModule::GetTypeString());
    transfer.Transfer(*collisionModule, CollisionModule::GetTypeString());
    transfer.Transfer(*subModule, SubModule::GetTypeString());
    if (transfer.IsReading())
    {
        state->supportsProcedural = CanUseProcedural();
        // A read system is stepped until it wakes.
        state->invalidateProcedural = true;
    }
}
