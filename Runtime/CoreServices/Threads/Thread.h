#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>

enum ThreadPriority : int32_t
{
    kLowPriority = 0,
    kBelowNormalPriority = 1,
    kNormalPriority = 2,
    kHighPriority = 4
};

class Thread;

// The system side of an engine thread.
struct PlatformThread
{
    pthread_t handle = 0;
    // The scheduler priority the thread had right after creation; "normal" maps back to it.
    int32_t creationPriority = 0;
    // Recorded only: processor affinity is not applied on this platform.
    uint32_t processorMask = 0;

    void Create(Thread* thread, size_t stackSize, uint32_t processorMask);
    // Applies the engine priority of the thread to the running system thread.
    void UpdatePriority(Thread* thread);
    // Logs a self-join or a failed join and never blocks on one; a second join does nothing.
    void Join(Thread* thread);
    // Names the calling thread for the system (debuggers, ps); names are cut to the system limit.
    static void SetName(const char* name);

    // The scheduler priority for an engine priority within a policy's [minimum, maximum]:
    // high takes the maximum, normal the creation priority, below normal the integer midpoint
    // between the minimum and the creation priority, anything else the minimum.
    static int MapPriority(ThreadPriority priority, int minimum, int maximum, int creationPriority);
};

using ThreadEntryFunction = void* (*)(void* userData);
using ThreadID = pthread_t;

// A named engine thread. Its body is wrapped so the memory manager knows the thread.
// The owner must wait for the thread (WaitForExit) before destroying the object.
class Thread
{
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // stackSize 0 takes the system default.
    void Run(ThreadEntryFunction entry, void* userData, size_t stackSize = 0, uint32_t processorMask = 0xFFFFFFFFu);
    void SignalQuit();
    bool IsQuitSignaled() const;
    bool IsRunning() const;
    // Raises the quit flag first when asked and the thread runs, then joins.
    void WaitForExit(bool signalQuit = true);

    // The name is borrowed and must outlive the thread; set it before Run.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    // Takes effect at once when the thread runs and the value changed.
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }
    int32_t GetCreationPriority() const { return m_Thread.creationPriority; }

    static void Sleep(double seconds);
    static ThreadID GetCurrentThreadID();
    static void InitMainThreadID();
    static ThreadID GetMainThreadID();
    static bool CurrentThreadIsMainThread();

private:
    friend struct PlatformThread;
    static void* RunThreadWrapper(void* thread);

    PlatformThread m_Thread;
    void* m_UserData = nullptr;
    ThreadEntryFunction m_Entry = nullptr;
    // Sequentially consistent flags: each store is a full barrier.
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Quit{false};
    ThreadPriority m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};

// Whole seconds plus the remainder at microsecond resolution.
void SleepSeconds(double seconds);
