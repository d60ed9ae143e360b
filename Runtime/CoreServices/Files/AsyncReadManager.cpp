/*
 * Runs file reads on one background thread and keeps a few files open between them. Request queues
 * a pointer to the caller's command and wakes the thread; Run takes the whole queue, executes it
 * in order and publishes each result through SetStatus, which also releases a blocked WaitDone.
 * One lock covers the queue, the shutdown flag and the handshake between SetStatus and WaitDone.
 * Closing a cached file is a queued command too, because the cache has no lock of its own.
 */
#include "Runtime/CoreServices/Files/AsyncReadManager.h"

#include "Runtime/CoreServices/Files/FileSystemHandler.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace
{
AsyncReadManager* g_AsyncReadManager = nullptr;
}

void AsyncReadFileCache::CloseSlot(int slot)
{
    if (m_Slots[slot].IsOpen())
        m_Slots[slot].Close();
    m_Paths[slot].clear();
    m_LastUse[slot] = 0;
}

File* AsyncReadFileCache::Open(const std::string& path)
{
    ++m_Clock;
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Paths[i] == path && m_Slots[i].IsOpen())
        {
            m_LastUse[i] = m_Clock;
            return &m_Slots[i];
        }
    }
    // Picks the slot with the smallest use stamp. The clock is raised before it is stored, so 0
    // marks an empty slot and empty slots are taken first: stamps 5, 3, 0, 4, 2 select slot 2. On
    // a tie the lowest index wins.
    int victim = 0;
    for (int i = 1; i < kSlotCount; ++i)
    {
        if (m_LastUse[i] < m_LastUse[victim])
            victim = i;
    }
    if (m_Slots[victim].IsOpen())
        m_Slots[victim].Close();
    ++m_OpenCount;
    if (m_Slots[victim].Open(path.c_str(), kFilePermissionRead))
    {
        m_LastUse[victim] = m_Clock;
        m_Paths[victim] = path;
        return &m_Slots[victim];
    }
    LogMessageFormat(kLogModeError, 0, __LINE__, "Could not open file %s for read", path.c_str());
    // The previous file of this slot is already closed, so a failed open leaves the slot empty.
    m_LastUse[victim] = 0;
    m_Paths[victim].clear();
    return nullptr;
}

void AsyncReadFileCache::Close(const std::string& path)
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        if (m_Paths[i] == path)
        {
            CloseSlot(i);
            return;
        }
    }
}

void AsyncReadFileCache::CloseAll()
{
    for (int i = 0; i < kSlotCount; ++i)
        CloseSlot(i);
}

AsyncReadManager::AsyncReadManager()
{
    m_Queue.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    // Started last, because the thread uses the queue, lock, semaphore and cache at once.
    m_Thread.Run(ThreadEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    {
        MutexLock lock(m_Lock);
        m_ShutDown = true;
    }
    // Quit is signalled before the wake-up, so the thread finds it set after its next pass instead
    // of going back to sleep.
    m_Thread.SignalQuit();
    m_Wake.Signal();
    m_Thread.WaitForExit(true);
    m_Files.CloseAll();

    CommandList stranded;
    {
        MutexLock lock(m_Lock);
        // SetStatus takes m_Lock itself, so the leftovers are moved out and walked without holding
        // it.
        stranded.swap(m_Queue);
    }
    for (AsyncReadCommand* command : stranded)
        SetStatus(*command, AsyncReadCommand::kStatusFailed);
}

void* AsyncReadManager::ThreadEntry(void* userData)
{
    static_cast<AsyncReadManager*>(userData)->Run();
    return nullptr;
}

void AsyncReadManager::Run()
{
    using TakenList = std::vector<AsyncReadCommand*, stl_allocator<AsyncReadCommand*, kMemFileId>>;
    TakenList taken;
    taken.reserve(16);
    for (;;)
    {
        // One pass may take the commands of several signals; the surplus signals only cause passes
        // over an empty queue. The commands run from a separate list so that callers can queue
        // more during a slow read.
        m_Wake.WaitForSignal();
        {
            MutexLock lock(m_Lock);
            taken.assign(m_Queue.begin(), m_Queue.end());
            m_Queue.clear();
        }
        for (AsyncReadCommand* command : taken)
            Execute(*command);
        taken.clear();

        // No request is accepted once shutting down, so an empty queue here is final.
        if (m_Thread.IsQuitSignaled())
        {
            MutexLock lock(m_Lock);
            if (m_Queue.empty())
                break;
        }
    }
}

void AsyncReadManager::Execute(AsyncReadCommand& command)
{
    switch (command.operation)
    {
        case AsyncReadCommand::kOperationCloseAllFiles:
            m_Files.CloseAll();
            SetStatus(command, AsyncReadCommand::kStatusDone);
            break;
        case AsyncReadCommand::kOperationCloseFile:
            m_Files.Close(command.path);
            SetStatus(command, AsyncReadCommand::kStatusDone);
            break;
        case AsyncReadCommand::kOperationRead:
        {
            File* file = m_Files.Open(command.path);
            // A short read counts as a failure: 70 bytes for a request of 100 give kStatusFailed,
            // though the buffer may already hold those 70.
            bool complete = file != nullptr && file->ReadAt(command.offset, command.buffer, command.size) == command.size;
            SetStatus(command, complete ? AsyncReadCommand::kStatusDone : AsyncReadCommand::kStatusFailed);
            break;
        }
        default:
            SetStatus(command, AsyncReadCommand::kStatusFailed);
            break;
    }
}

void AsyncReadManager::SetStatus(AsyncReadCommand& command, int32_t status)
{
    MutexLock lock(m_Lock);
    // A caller that sees the new status without blocking may free the command at once, so it
    // is only touched after the store when a waiter is blocked on it.
    const bool waiting = command.waiting;
    command.status = status;
    if (waiting)
        command.done.Signal();
}

void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        MutexLock lock(m_Lock);
        if (m_ShutDown)
        {
            command.status = AsyncReadCommand::kStatusFailed;
            return;
        }
        // Pending is stored before the thread can take the command. Stored later, it could
        // overwrite the result and leave a waiter blocked.
        command.status = AsyncReadCommand::kStatusPending;
        m_Queue.push_back(&command);
    }
    m_Wake.Signal();
}

void AsyncReadManager::WaitDone(AsyncReadCommand& command)
{
    if (command.status != AsyncReadCommand::kStatusPending)
        return;
    m_Lock.Lock();
    // Checked again under the lock: if the command finished after the first check, SetStatus saw
    // no waiter and sent no signal, so waiting now would block forever. A command has one flag and
    // gets one signal, so only one thread may wait on it.
    if (command.status != AsyncReadCommand::kStatusPending)
    {
        m_Lock.Unlock();
        return;
    }
    command.waiting = true;
    m_Lock.Unlock();
    command.done.WaitForSignal();
    // SetStatus signals while holding this lock. Taking it here keeps the caller from destroying
    // the command before that signal call has returned.
    MutexLock lock(m_Lock);
    command.waiting = false;
}

// Reads queued earlier finish before the file is closed. The command can live on the stack because
// WaitDone returns only after its status has left pending. The read thread must not call this, as
// it would wait for itself.
void AsyncReadManager::CloseCachedFile(const char* path)
{
    AsyncReadCommand command;
    command.path = path;
    command.operation = AsyncReadCommand::kOperationCloseFile;
    Request(command);
    WaitDone(command);
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager == nullptr)
        g_AsyncReadManager = ZOLVA_NEW(AsyncReadManager, kMemDefault)();
}

void DestroyAsyncReadManager()
{
    ZOLVA_DELETE(g_AsyncReadManager, kMemDefault);
    g_AsyncReadManager = nullptr;
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}

void AsyncReadRequest(AsyncReadCommand& command)
{
    if (g_AsyncReadManager == nullptr)
    {
        command.status = AsyncReadCommand::kStatusFailed;
        return;
    }
    g_AsyncReadManager->Request(command);
}

void AsyncReadWaitDone(AsyncReadCommand& command)
{
    // Without a manager there is nothing to wait for: AsyncReadRequest has already failed the
    // command, and the destructor fails whatever was still queued.
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->WaitDone(command);
}

void AsyncReadCloseFile(const char* path)
{
    if (g_AsyncReadManager != nullptr)
        g_AsyncReadManager->CloseCachedFile(path);
}
