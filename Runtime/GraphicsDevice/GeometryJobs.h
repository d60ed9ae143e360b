#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Jobs/JobQueue.h"

class VertexBuffer;

// One vertex-buffer fill job handed to GfxDevice::ScheduleGeometryJobs. The device maps
// `writeSize` bytes of `target` at `writeOffset` and stores the mapped pointer (null when
// the buffer could not be mapped) in the first word of `data`, which the job receives.
struct GeometryJobInstruction
{
    uint32_t fence = 0; // from GfxDevice::CreateGeometryJobFence
    void* data = nullptr; // borrowed until the job is ended; starts with a void* slot
    VertexBuffer* target = nullptr;
    uint32_t writeOffset = 0;
    uint32_t writeSize = 0;
};

// A pending fill: the mapped buffer, the bytes it will hold and the job writing them.
struct GeometryJobEntry
{
    VertexBuffer* buffer = nullptr;
    int32_t size = 0;
    JobFence fence;
};
