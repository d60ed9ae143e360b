#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Files/File.h"
#include "Runtime/CoreServices/Memory/STLAllocator.h"
#include "Runtime/CoreServices/Threads/Mutex.h"
#include "Runtime/CoreServices/Threads/Semaphore.h"
#include "Runtime/CoreServices/Threads/Thread.h"

// A queued background read. Owned by the caller, who keeps it alive (with its buffer) until
// its status has left kStatusPending.
struct AsyncReadCommand
{
    enum Status
    {
        kStatusDone = 0,
        kStatusPending = 1,
        kStatusFailed = 2,
        kStatusIdle = 3
    };
    enum Operation
    {
        kOperationRead = 0,
        kOperationCloseFile = 1,
        kOperationCloseAllFiles = 2
    };

    std::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::atomic<int32_t> status{kStatusIdle};
    int32_t operation = kOperationRead;
    bool waiting = false;
    Semaphore done;
};

// Five open files kept across commands, evicted least recently used. Only the read thread
// touches it, so it takes no lock.
class AsyncReadFileCache
{
public:
    enum
    {
        kSlotCount = 5
    };

    // The open file of the path (opened in the least recently used slot when needed), or null
    // after logging "Could not open file <path> for read".
    File* Open(const std::string& path);
    void Close(const std::string& path);
    void CloseAll();

    // How many opens reached the disk; lets callers see the cache at work.
    uint32_t GetOpenCount() const { return m_OpenCount; }

private:
    void CloseSlot(int slot);

    File m_Slots[kSlotCount];
    std::string m_Paths[kSlotCount];
    uint32_t m_LastUse[kSlotCount] = {};
    uint32_t m_Clock = 0;
    uint32_t m_OpenCount = 0;
};

// Executes queued reads in queue order on the thread "AsyncReadManager".
class AsyncReadManager
{
public:
    AsyncReadManager();
    // Runs every command queued before the thread's last pass; commands still queued after it
    // are marked failed so no waiter blocks forever.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadCommand& command);
    void WaitDone(AsyncReadCommand& command);
    void CloseCachedFile(const char* path);

    const Thread& GetThread() const { return m_Thread; }
    uint32_t GetOpenCount() const { return m_Files.GetOpenCount(); }

private:
    static void* ThreadEntry(void* userData);
    void Run();
    void Execute(AsyncReadCommand& command);
    void SetStatus(AsyncReadCommand& command, int32_t status);

    using CommandList = std::vector<AsyncReadCommand*, stl_allocator<AsyncReadCommand*, kMemDynamicArrayId>>;

    CommandList m_Queue;
    Mutex m_Lock;
    Thread m_Thread;
    Semaphore m_Wake;
    AsyncReadFileCache m_Files;
    bool m_ShutDown = false;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();

// Without a manager the command fails at once.
void AsyncReadRequest(AsyncReadCommand& command);
void AsyncReadWaitDone(AsyncReadCommand& command);
void AsyncReadCloseFile(const char* path);
