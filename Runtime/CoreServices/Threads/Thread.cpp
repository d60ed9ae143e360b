/*
 * Runs an entry function on a pthread and mirrors its state in two flags. Run stores the entry and
 * its argument and creates the thread; RunThreadWrapper then names the thread, calls the entry
 * between the temp allocator's setup and cleanup, and clears the running flag. Quitting is
 * cooperative: SignalQuit only raises a flag that the entry has to poll, and WaitForExit can raise
 * it before joining.
 */
#include "Runtime/CoreServices/Threads/Thread.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <sched.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
// Holds the thread that ran static initialisation until InitMainThreadID replaces it with its
// caller.
ThreadID g_MainThreadID = pthread_self();

// Linux keeps 15 characters plus the terminator; the engine keeps the full name.
const size_t kMaxSystemThreadNameLength = 15;

using SetThreadNameFunction = int (*)(pthread_t, const char*);

SetThreadNameFunction LookUpSetThreadName()
{
    // Looked up among the loaded libraries so that a C library without it still runs.
    return reinterpret_cast<SetThreadNameFunction>(dlsym(RTLD_DEFAULT, "pthread_setname_np"));
}
}

void PlatformThread::Create(Thread* thread, size_t stackSize, uint32_t mask)
{
    creationPriority = 0;
    processorMask = mask;

    pthread_attr_t attributes;
    pthread_attr_t* usedAttributes = nullptr;
    if (stackSize != 0)
    {
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stackSize);
        usedAttributes = &attributes;
    }
    pthread_create(&handle, usedAttributes, Thread::RunThreadWrapper, thread);
    if (usedAttributes != nullptr)
        pthread_attr_destroy(&attributes);

    int policy;
    sched_param parameters;
    if (pthread_getschedparam(handle, &policy, &parameters) == 0)
        creationPriority = parameters.sched_priority;

    // Normal maps to the creation priority, which the thread already has.
    if (thread->m_Priority != kNormalPriority)
        UpdatePriority(thread);
}

int PlatformThread::MapPriority(ThreadPriority priority, int minimum, int maximum, int creation)
{
    switch (priority)
    {
        case kHighPriority:
            return maximum;
        case kNormalPriority:
            return creation;
        case kBelowNormalPriority:
            // With a minimum of 1 and a creation priority of 50 this is 1 + 49 / 2 = 25.
            return minimum + (creation - minimum) / 2;
        default:
            return minimum;
    }
}

void PlatformThread::UpdatePriority(Thread* thread)
{
    int policy;
    sched_param parameters;
    if (pthread_getschedparam(handle, &policy, &parameters) != 0)
        return;
    int minimum = sched_get_priority_min(policy);
    int maximum = sched_get_priority_max(policy);
    int target = MapPriority(thread->m_Priority, minimum, maximum, creationPriority);
    // Under Linux's default policy the minimum and maximum are both 0, so each engine priority
    // maps to 0 and the call ends here.
    if (target == parameters.sched_priority)
        return;
    parameters.sched_priority = target;
    pthread_setschedparam(handle, policy, &parameters);
}

void PlatformThread::Join(Thread* thread)
{
    if (handle == 0)
        return;
    const bool self = pthread_equal(handle, pthread_self()) != 0;
    if (self)
    {
        const char* name = thread->m_Name != nullptr ? thread->m_Name : "";
        ErrorStringMsg("***Thread '%s' tried to join itself!***", name);
    }
    // Attempted even on a self-join so that the system's refusal is reported too.
    int error = pthread_join(handle, nullptr);
    if (error != 0)
    {
        ErrorStringMsg("Error joining threads: %d", error);
        // Nobody can join the thread once the handle is gone: let it release itself.
        if (self)
            pthread_detach(handle);
    }
    // Cleared even after a failed join, so that a later Join returns at once.
    handle = 0;
}

void PlatformThread::SetName(const char* name)
{
    static const SetThreadNameFunction setName = LookUpSetThreadName();
    if (setName == nullptr)
        return;
    char systemName[kMaxSystemThreadNameLength + 1];
    strncpy(systemName, name, kMaxSystemThreadNameLength);
    // strncpy writes no terminator when the name has 15 characters or more.
    systemName[kMaxSystemThreadNameLength] = '\0';
    setName(pthread_self(), systemName);
}

Thread::Thread() = default;
Thread::~Thread() = default;

void Thread::Run(ThreadEntryFunction entry, void* userData, size_t stackSize, uint32_t processorMask)
{
    // Clears a quit request left from an earlier run.
    m_Quit = false;
    m_Entry = entry;
    m_UserData = userData;
    // Set before the thread exists: a short entry may return at once, and setting the flag after
    // Create could then mark a finished thread as running.
    m_Running = true;
    m_Thread.Create(this, stackSize, processorMask);
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    InitializeThreadTempAllocator();
    if (thread->m_Name != nullptr)
        PlatformThread::SetName(thread->m_Name);
    void* result = thread->m_Entry(thread->m_UserData);
    // The flag drops while the thread still has its cleanup to do, so IsRunning() being false does
    // not mean that the thread has ended; only the join tells that.
    thread->m_Running = false;
    CleanupThreadTempAllocator();
    return result;
}

void Thread::SignalQuit()
{
    m_Quit = true;
}

bool Thread::IsQuitSignaled() const
{
    return m_Quit;
}

bool Thread::IsRunning() const
{
    return m_Running;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (m_Running && signalQuit)
        SignalQuit();
    // Joins even when the flag is already down, because a thread whose entry has returned still
    // has to be joined.
    m_Thread.Join(this);
    m_Running = false;
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (m_Priority == priority)
        return;
    m_Priority = priority;
    // Before Run the value is only stored; Create applies it.
    if (m_Running)
        m_Thread.UpdatePriority(this);
}

void Thread::Sleep(double seconds)
{
    SleepSeconds(seconds);
}

ThreadID Thread::GetCurrentThreadID()
{
    return pthread_self();
}

void Thread::InitMainThreadID()
{
    g_MainThreadID = pthread_self();
}

ThreadID Thread::GetMainThreadID()
{
    return g_MainThreadID;
}

bool Thread::CurrentThreadIsMainThread()
{
    return pthread_equal(pthread_self(), g_MainThreadID) != 0;
}

void SleepSeconds(double seconds)
{
    double whole = std::floor(seconds);
    timespec request;
    request.tv_sec = static_cast<time_t>(whole);
    // 1.25 seconds gives 1 whole second and 250000 microseconds, stored as 250000000 ns. Anything
    // below a microsecond is dropped.
    request.tv_nsec = static_cast<long>(static_cast<int>((seconds - whole) * 1000000.0)) * 1000;
    // A signal cuts the sleep short; sleep the rest.
    while (nanosleep(&request, &request) != 0 && errno == EINTR)
    {
    }
}
