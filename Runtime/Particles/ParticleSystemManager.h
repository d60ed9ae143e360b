#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Memory/DynamicArray.h"

class ParticleSystem;

// One share of a job list: the entries [first, last) of the list's split order, claimed one at a
// time, from the front by the thread the share belongs to and from the back by the others once
// their own shares are done, so that a slow or descheduled thread holds up only the system it is
// running. Each share has a cache line of its own.
struct alignas(64) ParticleUpdateShare
{
    // first in the low half and last in the high half of one word: both ends claim with one
    // compare-exchange.
    std::atomic<uint64_t> range{0};

    void Reset(uint32_t first, uint32_t last) { range.store(uint64_t(last) << 32 | first, std::memory_order_relaxed); }
    // Takes the next entry from the front (or the back); false once the share is empty.
    bool Claim(bool fromBack, uint32_t& entry);
};

// The systems of one job group and their shares, one per thread that can run them. A system
// belongs to the share of the thread that updated it last, so its particles stay in that core's
// caches from frame to frame; a thread that finds its share done takes over what is left of the
// others, and the systems it takes are its own the next frame. Kept by the manager from frame to
// frame, so a schedule step allocates nothing once the list has grown to the number of systems.
struct ParticleUpdateList
{
    // At most this many shares (the workers and the main thread).
    enum { kMaxShares = 16 };

    // In list order, as the schedule step builds it.
    dynamic_array<ParticleSystem*> systems;
    // The same systems share by share (Split).
    dynamic_array<ParticleSystem*> ordered;
    ParticleUpdateShare shares[kMaxShares];
    unsigned shareCount = 0;

    ParticleUpdateList();
    // Splits systems into count shares (1 to kMaxShares) in ordered: each system joins the share
    // of the thread that updated it last; systems no thread has updated yet join the smallest
    // share in turn (the lowest of equals), in list order.
    void Split(unsigned count);
    // Updates the systems of the calling thread's share, then helps with what is left of the
    // others; any thread.
    void Run();

private:
    // Each system's share during Split.
    dynamic_array<uint8_t> m_ShareOf;
};

// The calling thread's number among the threads that have run particle update jobs, from 0 in
// the order they first ask.
int GetParticleUpdateThread();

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
