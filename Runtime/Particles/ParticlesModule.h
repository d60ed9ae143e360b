#pragma once

// Start-up, shut-down and per-frame steps of the particle module.

struct ParticleSystemManager;

// Installs the class callbacks of ParticleSystem and, right after, of ParticleSystemRenderer.
void RegisterModuleClasses_ParticleSystem();
// Hands the module's class registration and its initialise and clean-up callbacks to the object
// model. Call before the engine registers its classes and modules.
void RegisterModuleCallbacks_ParticleSystem();
// Creates the module object and registers it as the IParticleSystem, installs the two player-loop
// steps and the update run right after a scene has loaded; returns its argument.
void* ParticleSystemModule_Initialize(void* previous);
// Frees the module object and registers null; returns its argument.
void* ParticleSystemModule_Cleanup(void* previous);

// The schedule step: prepares every listed system on the main thread and runs its update as a
// job; systems with an enabled sub-emitter module have finished when it returns.
void ParticlesScheduleJobs();
// The sync step: waits for the jobs, finishes every system and unlists those that have ended.
void ParticlesCompleteJobs();
// Waits for this frame's update jobs and finishes every listed system (IParticleSystem::SyncJobs).
void SyncParticleSystemJobs();
// Shares the quality level's world-collision raycast budget between the listed systems and
// advances their low-quality countdowns.
void ShareParticleRaycastBudget(ParticleSystemManager& manager);
