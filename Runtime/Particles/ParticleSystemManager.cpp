/*
 * Divides the frame update of particle systems among threads and keeps the list of systems that
 * need it. Split orders a job group's systems into one range per share; Run then empties the
 * calling thread's range from the front and the others' from the back. Split marks the entries
 * prepared, so ExpectPreparation has to come after it and before the jobs start; Run then waits at
 * each entry for MarkPrepared. The manager is a single global object whose list and the systems'
 * activeIndex fields refer to each other and change together.
 */
#include "Runtime/Particles/ParticleSystemManager.h"

#include <algorithm>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/SpinLock.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
ParticleSystemManager* g_Manager = nullptr;
// How often a job waiting for its system's preparation polls before it sleeps: some tens of
// microseconds.
constexpr int kPreparationPolls = 256;
}

// Both ends sit in one word, so two threads can't take the same last entry. With the range [2, 5),
// a front claim returns 2 and leaves [3, 5); a back claim returns 4 and leaves [2, 4).
bool ParticleUpdateShare::Claim(bool fromBack, uint32_t& entry)
{
    uint64_t value = range.load(std::memory_order_relaxed);
    for (;;)
    {
        const uint32_t first = uint32_t(value);
        const uint32_t last = uint32_t(value >> 32);
        if (first >= last)
            return false;
        const uint64_t claimed = fromBack ? (uint64_t(last - 1) << 32 | first) : (uint64_t(last) << 32 | (first + 1));
        // A failed exchange reloads value, so the next round tests the current range again.
        if (range.compare_exchange_weak(value, claimed, std::memory_order_relaxed))
        {
            entry = fromBack ? last - 1 : first;
            return true;
        }
    }
}

ParticleUpdateList::ParticleUpdateList()
    : systems(kMemParticles),
      ordered(kMemParticles),
      m_ShareOf(kMemParticles),
      m_Prepared(kMemParticles)
{
    systems.reserve(32);
    ordered.reserve(32);
    m_ShareOf.reserve(32);
    m_Prepared.reserve(32);
}

void ParticleUpdateList::Split(unsigned count)
{
    // At least one share, because the count is a divisor here and in Run.
    shareCount = std::clamp(count, 1u, unsigned(kMaxShares));
    const size_t systemCount = systems.size();
    uint32_t sizes[kMaxShares] = {};
    m_ShareOf.clear();
    m_ShareOf.append_uninitialized(systemCount);
    for (size_t i = 0; i < systemCount; ++i)
    {
        const int thread = systems[i]->updateThread;
        if (thread < 0)
            continue;
        // Thread numbers can exceed the share count: with 4 shares, thread 5 maps to share 1.
        m_ShareOf[i] = uint8_t(unsigned(thread) % shareCount);
        ++sizes[m_ShareOf[i]];
    }
    for (size_t i = 0; i < systemCount; ++i)
    {
        if (systems[i]->updateThread >= 0)
            continue;
        // Runs after the pass above so that sizes already count the systems with a thread. From
        // sizes 2, 0, 1, three new systems go to shares 1, 1 and 2.
        const unsigned smallest = unsigned(std::min_element(sizes, sizes + shareCount) - sizes);
        m_ShareOf[i] = uint8_t(smallest);
        ++sizes[smallest];
    }
    uint32_t next[kMaxShares];
    uint32_t first = 0;
    for (unsigned k = 0; k < shareCount; ++k)
    {
        // Running sums give the starts: sizes 2, 0, 3 start at 0, 2, 2 and end at 5.
        next[k] = first;
        m_ShareFirst[k] = first;
        shares[k].Reset(first, first + sizes[k]);
        first += sizes[k];
    }
    // The closing entry gives the last share an end for ForEachEntryFrontsFirst.
    m_ShareFirst[shareCount] = first;
    ordered.clear();
    ordered.append_uninitialized(systemCount);
    for (size_t i = 0; i < systemCount; ++i)
        ordered[next[m_ShareOf[i]]++] = systems[i];
    m_Prepared.clear();
    m_Prepared.resize(systemCount, 1u);
}

void ParticleUpdateList::ExpectPreparation()
{
    std::fill(m_Prepared.begin(), m_Prepared.end(), 0u);
}

void ParticleUpdateList::MarkPrepared(uint32_t entry)
{
    // Pairs with the waiter count a job raises before it sleeps: either the job sees the entry
    // prepared or this sees the job waiting.
    std::atomic_ref<uint32_t> prepared(m_Prepared[entry]);
    prepared.store(1u, std::memory_order_seq_cst);
    if (m_PreparationWaiters.load(std::memory_order_seq_cst) != 0)
        prepared.notify_all();
}

void ParticleUpdateList::WaitUntilPrepared(uint32_t entry)
{
    // The main thread prepares a system in well under a microsecond, so the wait is short; a job
    // still waiting after the polls (the main thread lost its core) sleeps until it is woken.
    std::atomic_ref<uint32_t> prepared(m_Prepared[entry]);
    for (int poll = 0; poll < kPreparationPolls; ++poll)
    {
        // Acquire pairs with the store in MarkPrepared: the job then sees what the main thread
        // wrote while preparing the system.
        if (prepared.load(std::memory_order_acquire) != 0)
            return;
        CpuPause();
    }
    m_PreparationWaiters.fetch_add(1, std::memory_order_seq_cst);
    while (prepared.load(std::memory_order_seq_cst) == 0)
        prepared.wait(0u, std::memory_order_acquire);
    // Relaxed is enough, since a count that drops late costs only a needless notify.
    m_PreparationWaiters.fetch_sub(1, std::memory_order_relaxed);
}

void ParticleUpdateList::Run()
{
    const int thread = GetParticleUpdateThread();
    const unsigned own = unsigned(thread) % shareCount;
    for (unsigned k = 0; k < shareCount; ++k)
    {
        // Starts at the thread's own share and wraps round: thread 6 of 4 shares visits 2, 3, 0,
        // 1.
        ParticleUpdateShare& share = shares[(own + k) % shareCount];
        uint32_t entry;
        while (share.Claim(k != 0, entry))
        {
            WaitUntilPrepared(entry);
            ParticleSystem& system = *ordered[entry];
            // The next Split reads this to place the system in this thread's share.
            StoreIfChanged(system.updateThread, thread);
            system.UpdateFrame(system.GetParticles(), false, false, system.raycastBudget, system.deltaTime);
        }
    }
}

int GetParticleUpdateThread()
{
    static std::atomic<int> s_Threads{0};
    thread_local const int t_Thread = s_Threads.fetch_add(1, std::memory_order_relaxed);
    return t_Thread;
}

ParticleSystemManager::ParticleSystemManager() : activeSystems(kMemDynamicArray),
                                                 jobsInFlight(false)
{
    activeSystems.reserve(32);
}

void ParticleSystemManager::AddToActiveList(ParticleSystem& system)
{
    if (system.activeIndex >= 0)
        return;
    system.activeIndex = int(activeSystems.size());
    activeSystems.push_back(&system);
}

// Changes the list's order: removing B from A, B, C, D leaves A, D, C, so a loop by index has to
// look at the same slot again.
void ParticleSystemManager::RemoveFromActiveList(ParticleSystem& system)
{
    const int index = system.activeIndex;
    if (index < 0)
        return;
    ParticleSystem* last = activeSystems.back();
    activeSystems[size_t(index)] = last;
    last->activeIndex = index;
    activeSystems.resize(activeSystems.size() - 1);
    // Comes last because the system may itself be the last entry, whose index was just written
    // above.
    system.activeIndex = -1;
}

ParticleSystemManager* GetParticleSystemManager()
{
    return g_Manager;
}

void CreateParticleSystemManager()
{
    if (g_Manager == nullptr)
        g_Manager = ZOLVA_NEW(ParticleSystemManager, kMemParticles)();
}

void DestroyParticleSystemManager()
{
    if (g_Manager == nullptr)
        return;
    // Jobs still running write into their systems; systems that outlive the list are unlisted.
    for (JobFence* fence : {&g_Manager->subEmitterJobsFence, &g_Manager->updateJobsFence})
    {
        if (!fence->IsEmpty())
            SyncFence(*fence);
    }
    // With the index at -1, a later removal does nothing and the system can be listed again.
    for (ParticleSystem* system : g_Manager->activeSystems)
        system->activeIndex = -1;
    ZOLVA_DELETE(g_Manager, kMemParticles);
    g_Manager = nullptr;
}
