#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class ParticleSystem;
struct ParticleUpdateList;

// One update job's share of a job list: the list's entries [first, last), claimed one at a time,
// from the front by the job itself and from the back by the list's other jobs once their own
// shares are done, so that a slow or descheduled job holds up only the system it is running.
// Each share has a cache line of its own.
struct alignas(64) ParticleUpdateShare
{
    // first in the low half and last in the high half of one word: both ends claim with one
    // compare-exchange.
    std::atomic<uint64_t> range{0};
    ParticleUpdateList* list = nullptr;
    unsigned index = 0;

    void Reset(uint32_t first, uint32_t last) { range.store(uint64_t(last) << 32 | first, std::memory_order_relaxed); }
    // Takes the next entry from the front (or the back); false once the share is empty.
    bool Claim(bool fromBack, uint32_t& entry);
};

// The systems of one job group and their shares. Kept by the manager from frame to frame, so a
// schedule step allocates nothing once the list has grown to the number of systems.
struct ParticleUpdateList
{
    // One share per thread that can run them (the workers and the main thread), at most this many.
    enum { kMaxShares = 16 };

    dynamic_array<ParticleSystem*> systems;
    ParticleUpdateShare shares[kMaxShares];
    unsigned shareCount = 0;

    ParticleUpdateList();
    // Updates the systems of share first, then helps with what is left of the others; any thread.
    void Run(unsigned first);
};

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
    // The systems each fence's jobs update; read by the jobs until the fence is synced.
    ParticleUpdateList subEmitterJobs;
    ParticleUpdateList updateJobs;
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
