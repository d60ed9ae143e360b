#pragma once

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class ParticleSystem;

// The systems that need updating (playing, or still holding particles) and the fences of this
// frame's update jobs. Created by the ParticleSystem class initialisation and freed by its
// clean-up; main thread only.
struct ParticleSystemManager
{
    ParticleSystemManager();

    dynamic_array<ParticleSystem*> activeSystems;
    // Systems whose sub-emitter module is enabled; waited for inside the schedule step.
    JobFence subEmitterJobsFence;
    JobFence updateJobsFence;
    // A schedule step ran and its sync has not finished yet.
    bool jobsInFlight;

    // Appends a system that is not listed and stores its index.
    void AddToActiveList(ParticleSystem& system);
    // Moves the last entry into the system's slot; nothing when it is not listed.
    void RemoveFromActiveList(ParticleSystem& system);
};

// Null outside the class's initialise and clean-up.
ParticleSystemManager* GetParticleSystemManager();
void CreateParticleSystemManager();
void DestroyParticleSystemManager();
