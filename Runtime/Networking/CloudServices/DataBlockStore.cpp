#include "Runtime/Networking/CloudServices/DataBlockStore.h"

#include "Runtime/CoreServices/System/Ticks.h"
#include "Runtime/Networking/CloudServices/CloudJobScheduler.h"
#include "Runtime/ObjectModel/TimeManager.h"

namespace ZolvaEngine::CloudWebService
{
namespace
{
// The engine's real-time clock; the host's without a time manager.
double RealtimeSeconds()
{
    if (const TimeManager* time = GetTimeManager())
        return time->GetRealtimeSinceStartup();
    return double(TicksToNanoseconds(GetTicks())) * 1e-9;
}
} // namespace

DataBlockStore::DataBlockStore() : m_Clock(&RealtimeSeconds)
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        m_Blocks[slot].owner = this;
        m_Blocks[slot].slot = uint16_t(slot);
    }
}

void DataBlockStore::Configure(const std::string& dataFolder, int idleSeconds, ICloudJobScheduler* scheduler,
                               IDataProducerListener* listener)
{
    m_DataFolder = dataFolder;
    m_IdleSeconds = idleSeconds;
    m_Scheduler = scheduler;
    m_Listener = listener;
    for (DataBlock& block : m_Blocks)
        block.folder = dataFolder;
}

bool DataBlockStore::Stop()
{
    return m_State.exchange(kStopped, std::memory_order_acq_rel) != kStopped;
}

bool DataBlockStore::IsActive() const
{
    uint32_t state = GetState();
    return state == kActive || state == kClosing;
}

void DataBlockStore::StartBlock(uint32_t slot)
{
    m_CurrentSlot.store(slot, std::memory_order_release);
    if (m_Listener != nullptr)
        m_Listener->OnBlockStarted(m_Blocks[slot]);
}

void DataBlockStore::MarkChanged(uint32_t slot)
{
    uint64_t serial = (m_ChangeStamp.load(std::memory_order_relaxed) >> 16) + 1;
    m_ChangeStamp.store((serial << 16) | (slot & 0xFFFF), std::memory_order_release);
    m_Pending.store(1, std::memory_order_release);
}

void DataBlockStore::Tick()
{
    if (GetState() != kActive || m_Pending.load(std::memory_order_acquire) == 0)
        return;
    double now = m_Clock();
    uint64_t stamp = m_ChangeStamp.load(std::memory_order_acquire);
    if (stamp != m_LastSeenStamp)
    {
        m_LastSeenStamp = stamp;
        m_LastChangeTime = now;
    }
    if (int64_t(now - m_LastChangeTime) < m_IdleSeconds)
        return;
    uint32_t expected = 1;
    if (!m_Pending.compare_exchange_strong(expected, 0))
        return;
    uint32_t slot = uint32_t(m_LastSeenStamp & 0xFFFF);
    if (slot >= kSlotCount || m_Scheduler == nullptr)
        return;
    m_Blocks[slot].flushRequested = true;
    m_Scheduler->ScheduleJob(CloudJobScheduler::kFileSystemQueue, &DataBlockStore::FlushJob, &m_Blocks[slot]);
}

void DataBlockStore::FlushJob(void* data)
{
    DataBlock& block = *static_cast<DataBlock*>(data);
    if (block.closed && block.flushRequested && block.owner->IsActive())
        block.owner->CloseBlock(block);
}

void DataBlockStore::CloseBlock(DataBlock& block)
{
    uint32_t current = block.slot;
    m_CurrentSlot.compare_exchange_strong(current, kNoSlot);
    block.closed = false;
    block.flushRequested = false;
    if (block.dirty)
        block.Save();
    if (m_Listener != nullptr && IsActive())
        m_Listener->OnBlockReady(block);
    if (!block.keep)
        block.Reset();
}
} // namespace ZolvaEngine::CloudWebService
