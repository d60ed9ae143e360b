#pragma once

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
    int32_t creationPriority = 0;
    uint32_t processorMask = 0;

    void Create(Thread* thread, size_t stackSize, uint32_t processorMask);
    void UpdatePriority(Thread* thread);
    void Join(Thread* thread);
    void SetName(const char* name);
};

using ThreadEntryFunction = void* (*)(void* userData);
using ThreadID = pthread_t;

// A named engine thread. Its body is wrapped so the memory manager knows the thread.
class Thread
{
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Run(ThreadEntryFunction entry, void* userData, size_t stackSize = 0, uint32_t processorMask = 0);
    void SignalQuit();
    bool IsQuitSignaled() const;
    bool IsRunning() const;
    void WaitForExit(bool signalQuit = true);

    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }
    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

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
    volatile bool m_Running = false;
    volatile bool m_Quit = false;
    ThreadPriority m_Priority = kNormalPriority;
    const char* m_Name = nullptr;
};

void SleepSeconds(double seconds);
