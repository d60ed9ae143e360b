#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Networking/CloudServices/DataBlock.h"

namespace ZolvaEngine::CloudWebService
{
class ICloudJobScheduler;

// Told of the blocks a store starts filling and of those closed and ready to post.
class IDataProducerListener
{
public:
    virtual void OnBlockStarted(DataBlock& block) = 0;
    virtual void OnBlockReady(DataBlock& block) = 0;
    virtual ~IDataProducerListener() = default;
};

// Four blocks collecting events. The main thread's tick closes the block that changed last once
// it has been idle for the configured time: the block is saved when dirty and handed to the
// listener on the file-system queue.
class DataBlockStore
{
public:
    enum : uint32_t
    {
        kStopped = 0,
        kActive = 1,
        kClosing = 2
    };
    enum : uint32_t
    {
        kSlotCount = 4,
        kNoSlot = 4
    };
    using Clock = double (*)();

    DataBlockStore();
    DataBlockStore(const DataBlockStore&) = delete;
    DataBlockStore& operator=(const DataBlockStore&) = delete;

    // Where blocks are saved, how long a block stays idle before it is flushed, the queues the
    // flush runs on and who is told; the blocks take the folder.
    void Configure(const std::string& dataFolder, int idleSeconds, ICloudJobScheduler* scheduler, IDataProducerListener* listener);
    // Real-time seconds: the engine's real-time clock (the host's without a time manager) unless
    // replaced.
    void SetClock(Clock clock) { m_Clock = clock; }
    void SetState(uint32_t state) { m_State.store(state, std::memory_order_release); }
    uint32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    // True when the store was running.
    bool Stop();

    DataBlock& GetBlock(uint32_t slot) { return m_Blocks[slot]; }
    uint32_t GetCurrentSlot() const { return m_CurrentSlot.load(std::memory_order_acquire); }
    // Makes slot the block being filled and tells the listener.
    void StartBlock(uint32_t slot);
    // Records that the block in slot changed: a new change stamp naming it, and the pending flag.
    void MarkChanged(uint32_t slot);

    // Main thread: flushes the block that changed last once it has been idle long enough.
    void Tick();

private:
    static void FlushJob(void* block);
    void CloseBlock(DataBlock& block);
    bool IsActive() const;

    std::atomic<uint32_t> m_State{kStopped};
    int m_IdleSeconds = 0;
    std::string m_DataFolder;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    Clock m_Clock;

    DataBlock m_Blocks[kSlotCount];
    std::atomic<uint32_t> m_CurrentSlot{kNoSlot};
    std::atomic<uint32_t> m_Pending{0};
    std::atomic<uint64_t> m_ChangeStamp{0};
    uint64_t m_LastSeenStamp = 0;
    double m_LastChangeTime = 0.0;
};
} // namespace ZolvaEngine::CloudWebService
