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
    enum
    {
        kMaxShares = 16
    };

    // In list order, as the schedule step builds it.
    dynamic_array<ParticleSystem*> systems;
    // The same systems share by share (Split).
    dynamic_array<ParticleSystem*> ordered;
    ParticleUpdateShare shares[kMaxShares];
    unsigned shareCount = 0;

    ParticleUpdateList();
    // Splits systems into count shares (1 to kMaxShares) in ordered: each system joins the share
    // of the thread that updated it last; systems no thread has updated yet join the smallest
    // share in turn (the lowest of equals), in list order. Every entry counts as prepared.
    void Split(unsigned count);
    // Marks every entry unprepared: the jobs then wait for MarkPrepared before they update an
    // entry, so the main thread can prepare the systems while the jobs run. Before the jobs are
    // scheduled.
    void ExpectPreparation();
    // The order to prepare the entries in so that every share's first systems are ready first:
    // the first entry of each share, then the second of each, and so on.
    template<class Visit>
    void ForEachEntryFrontsFirst(Visit visit) const
    {
        for (uint32_t depth = 0;; ++depth)
        {
            bool any = false;
            for (unsigned k = 0; k < shareCount; ++k)
            {
                if (m_ShareFirst[k] + depth < m_ShareFirst[k + 1])
                {
                    visit(m_ShareFirst[k] + depth);
                    any = true;
                }
            }
            if (!any)
                return;
        }
    }
    // Entry is prepared: a job may update it now. Main thread.
    void MarkPrepared(uint32_t entry);
    // Updates the systems of the calling thread's share, then helps with what is left of the
    // others; any thread.
    void Run();

private:
    void WaitUntilPrepared(uint32_t entry);

    // Each system's share during Split.
    dynamic_array<uint8_t> m_ShareOf;
    // Where each share starts in ordered; the last entry is the system count.
    uint32_t m_ShareFirst[kMaxShares + 1] = {};
    // Per entry of ordered: non-zero once the system is prepared.
    dynamic_array<uint32_t> m_Prepared;
    // Jobs asleep until an entry is prepared.
    std::atomic<int> m_PreparationWaiters{0};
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
