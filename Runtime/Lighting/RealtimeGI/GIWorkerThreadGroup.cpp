/*
 * Runs the kit's tasks on a fixed group of threads, one task record per worker in each round.
 * ExecuteTasks hands a record to each worker through its context, wakes it with the start
 * semaphore and blocks until the done semaphores have been signalled. DestroyThreads uses the same
 * start semaphore to wake workers for quitting.
 */
#include "Runtime/Lighting/RealtimeGI/GIWorkerThreadGroup.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/CoreServices/Threads/Thread.h"

// One worker's hand-over: the task is written before the start signal and read after the
// start wait; the worker clears it before it signals done.
struct GIWorkerContext
{
    Thread* thread = nullptr;
    GIKit::TaskRecord* task = nullptr;
    Semaphore start;
    Semaphore done;
};

GIWorkerThreadGroup::GIWorkerThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount)
{
}

GIWorkerThreadGroup::~GIWorkerThreadGroup()
{
    DestroyThreads();
}

void GIWorkerThreadGroup::Release()
{
    ZOLVA_DELETE(this, kMemGI);
}

void GIWorkerThreadGroup::CreateThreads()
{
    // Threads from an earlier call are stopped and freed first, so calling this twice does not
    // leak them.
    DestroyThreads();
    const size_t count = m_ThreadCount > 0 ? size_t(m_ThreadCount) : 0;
    m_Threads.resize(count, nullptr);
    m_Contexts.resize(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        m_Threads[i] = ZOLVA_NEW(Thread, kMemGI)();
        m_Contexts[i] = ZOLVA_NEW(GIWorkerContext, kMemGI)();
    }

    ConsolePrintf("Setting up %d worker threads for GIKit.\n", m_ThreadCount);
    for (size_t i = 0; i < count; ++i)
    {
        GIWorkerContext& context = *m_Contexts[i];
        // The context is filled in before Run, because the worker reads its thread pointer from it
        // at once.
        context.thread = m_Threads[i];
        context.task = nullptr;
        context.start.Reset();
        context.thread->SetName("GIKitWorker");
        context.thread->Run(&WorkerEntry, &context);
    }
}

void* GIWorkerThreadGroup::WorkerEntry(void* userData)
{
    GIWorkerContext& context = *static_cast<GIWorkerContext*>(userData);
    Thread& thread = *context.thread;
    thread.SetPriority(kBelowNormalPriority);
    ConsolePrintf("  Thread -> id: %lx -> priority: %d \n", (unsigned long)Thread::GetCurrentThreadID(), int(thread.GetPriority()));
    while (!thread.IsQuitSignaled())
    {
        context.start.WaitForSignal();
        // A wake-up for quitting must not run whatever task the context still points at.
        if (thread.IsQuitSignaled())
            break;
        if (context.task != nullptr)
            GIKit::RunTask(*context.task);
        context.task = nullptr;
        // The start semaphore is reset before done is signalled. Once done is signalled the caller
        // may start the next round, and a later reset could wipe out that new start signal.
        context.start.Reset();
        context.done.Signal();
    }
    return nullptr;
}

// Blocks until every worker has finished. The records array needs one entry per context, so a
// group of 4 reads records 0 to 3.
void GIWorkerThreadGroup::ExecuteTasks(GIKit::TaskRecord* records)
{
    // The kit creates the threads before it executes; a group without them runs nothing.
    for (size_t i = 0; i < m_Contexts.size(); ++i)
    {
        GIWorkerContext* context = m_Contexts[i];
        if (context == nullptr)
            continue;
        context->task = &records[i];
        // Done is reset before the worker is woken, otherwise a fast worker's signal could be lost
        // and the wait below would not end.
        context->done.Reset();
        context->start.Signal();
    }
    for (GIWorkerContext* context : m_Contexts)
    {
        if (context != nullptr)
            context->done.WaitForSignal();
    }
}

void GIWorkerThreadGroup::DestroyThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        Thread* thread = m_Threads[i];
        if (thread == nullptr)
            continue;
        // The quit flag is set before the wake-up, so the worker sees it as soon as its wait
        // returns.
        thread->SignalQuit();
        m_Contexts[i]->start.Signal();
        thread->WaitForExit(false);
    }
    // Freeing starts after all threads have exited, since a running worker still uses its context.
    // The arrays keep their size but hold null, so a second call does nothing and ExecuteTasks
    // skips the entries.
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        ZOLVA_DELETE(m_Threads[i], kMemGI);
        m_Threads[i] = nullptr;
        ZOLVA_DELETE(m_Contexts[i], kMemGI);
        m_Contexts[i] = nullptr;
    }
}
