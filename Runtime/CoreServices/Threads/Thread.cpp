#include "Runtime/CoreServices/Threads/Thread.h"

#include <atomic>
#include <cmath>
#include <ctime>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
ThreadID g_MainThreadID = pthread_self();
}

void PlatformThread::Create(Thread* thread, size_t stackSize, uint32_t mask)
{
    creationPriority = 0;
    processorMask = mask;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, stackSize);
    pthread_create(&handle, &attributes, Thread::RunThreadWrapper, thread);
    pthread_attr_destroy(&attributes);
}

void PlatformThread::UpdatePriority(Thread*)
{
}

void PlatformThread::Join(Thread*)
{
    if (handle == 0)
        return;
    pthread_join(handle, nullptr);
    handle = 0;
}

void PlatformThread::SetName(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

Thread::Thread() = default;
Thread::~Thread() = default;

void Thread::Run(ThreadEntryFunction entry, void* userData, size_t stackSize, uint32_t processorMask)
{
    m_Quit = false;
    m_Entry = entry;
    m_UserData = userData;
    m_Running = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_Thread.Create(this, stackSize, processorMask);
}

void* Thread::RunThreadWrapper(void* argument)
{
    Thread* thread = static_cast<Thread*>(argument);
    InitializeThreadTempAllocator();
    void* result = thread->m_Entry(thread->m_UserData);
    thread->m_Running = false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    CleanupThreadTempAllocator();
    return result;
}

void Thread::SignalQuit()
{
    m_Quit = true;
    std::atomic_thread_fence(std::memory_order_seq_cst);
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
    m_Thread.Join(this);
    m_Running = false;
}

void Thread::SetPriority(ThreadPriority priority)
{
    m_Priority = priority;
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
    request.tv_nsec = static_cast<long>(static_cast<int>((seconds - whole) * 1000000.0)) * 1000;
    nanosleep(&request, nullptr);
}
