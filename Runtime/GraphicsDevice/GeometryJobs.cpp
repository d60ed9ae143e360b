// Geometry jobs: vertex buffers mapped on the device thread, filled by job-queue workers and
// unmapped when the job is waited for.
#include "Runtime/GraphicsDevice/GeometryJobs.h"

#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GraphicsDevice/GfxDevice.h"

uint32_t GfxDevice::CreateGeometryJobFence()
{
    return m_GeometryJobFences.Allocate();
}

// Maps each target on the calling thread, then queues one job per instruction. The fence's index
// bits choose the entry that FinishGeometryJob later waits on and unmaps.
void GfxDevice::ScheduleGeometryJobs(JobFunction function, const GeometryJobInstruction* instructions, int count)
{
    if (count <= 0)
        return;
    if (GetJobQueue() == nullptr)
    {
        ErrorString("ScheduleGeometryJobs: no job queue; the geometry jobs are not run");
        return;
    }
    m_GeometryJobs.reserve(m_GeometryJobs.size() + 128);
    JobBatchDispatcher dispatcher;
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        const uint32_t slot = instruction.fence & HandleManager::kIndexMask;
        // Slots may arrive in any order: slot 5 with two entries present grows the list to six.
        if (slot >= m_GeometryJobs.size())
            m_GeometryJobs.resize(slot + 1);
        GeometryJobEntry& entry = m_GeometryJobs[slot];
        void* mapped = BeginVertexBufferWrite(instruction.target, int(instruction.writeOffset), int(instruction.writeSize));
        // The buffer is recorded only when mapped, so finishing never unmaps one that was not.
        if (mapped != nullptr)
        {
            entry.buffer = instruction.target;
            entry.size = int32_t(instruction.writeSize);
        }
        // Written before scheduling, since a worker may start at once. The job runs even when the
        // pointer is null, so the function has to handle that.
        memcpy(instruction.data, &mapped, sizeof(mapped));
        dispatcher.ScheduleJob(entry.fence, function, instruction.data);
    }
    dispatcher.KickJobs();
}

void GfxDevice::FinishGeometryJob(uint32_t slot)
{
    if (slot >= m_GeometryJobs.size())
        return;
    GeometryJobEntry& entry = m_GeometryJobs[slot];
    // The wait must come before the unmap, or the worker could still be writing to the mapped
    // memory.
    if (!entry.fence.IsEmpty())
        SyncFence(entry.fence);
    if (entry.buffer != nullptr)
        EndVertexBufferWrite(entry.buffer, entry.size);
    // Clears the slot for its next user and makes a second finish do nothing.
    entry = GeometryJobEntry();
}

bool GfxDevice::ReleaseGeometryJobFence(uint32_t fence)
{
    if (!m_GeometryJobFences.IsValid(fence))
        return false;
    m_GeometryJobFences.Free(fence);
    return true;
}

void GfxDevice::EndGeometryJob(uint32_t fence)
{
    // A fence that is no longer valid leaves the slot alone, so ending it twice has no effect.
    if (ReleaseGeometryJobFence(fence))
        FinishGeometryJob(fence & HandleManager::kIndexMask);
}

void GfxDevice::EndGeometryJobs()
{
    for (uint32_t slot = 0; slot < m_GeometryJobs.size(); ++slot)
    {
        // A job whose mapping failed has no buffer but still has a fence to wait for, so both are
        // tested.
        if (m_GeometryJobs[slot].buffer != nullptr || !m_GeometryJobs[slot].fence.IsEmpty())
            FinishGeometryJob(slot);
    }
    m_GeometryJobFences.FreeAll();
}
