#include "Runtime/GraphicsDevice/GfxDeviceStats.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/System/Ticks.h"

namespace
{
double NowSeconds()
{
    return double(TicksToNanoseconds(GetTicks())) * 1e-9;
}
}

GfxDeviceStats::GfxDeviceStats()
    : screenWidth(0),
      screenHeight(0),
      frontBufferBytes(4),
      backBufferBytes(4),
      depthBufferBytes(4),
      samples(0),
      screenBytes(0),
      frameStartTime(0.0),
      frameTime(0.0f),
      renderThreadTime(0.0f),
      insideFrameStats(false)
{
    ResetFrameStats();
    SetScreenParams(64, 64, -1, -1, -1, -1);
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytes, int frontBytes, int depthBytes,
                                     int sampleCount)
{
    screenWidth = uint32_t(width);
    screenHeight = uint32_t(height);
    if (backBytes >= 0)
        backBufferBytes = uint32_t(backBytes);
    if (frontBytes >= 0)
        frontBufferBytes = uint32_t(frontBytes);
    if (depthBytes >= 0)
        depthBufferBytes = uint32_t(depthBytes);
    if (sampleCount >= 0)
        samples = uint32_t(sampleCount);
    screenBytes = screenWidth * screenHeight *
                  (frontBufferBytes + std::max<uint32_t>(samples, 1) * (backBufferBytes + depthBufferBytes));
}

void GfxDeviceStats::ResetFrameStats()
{
    renderTargetChanges = 0;
    vertexBufferUpdates = vertexBufferUpdateBytes = 0;
    bufferWrites = bufferWriteBytes = 0;
    drawCalls = drawRanges = primitives1 = primitives2 = vertices = 0;
    dynamicBatch = BatchStats{};
    staticBatch = BatchStats{};
    setPassCalls = 0;
    reportedCounterA = 0;
    dynamicBatchingTime = 0;
    shadowCasters = 0;
    reportedCounterB = 0;
    clearTime = 0;
    memset(counters, 0, sizeof(counters));
}

void GfxDeviceStats::ResetClientStats()
{
    shadowCasters = 0;
    reportedCounterB = 0;
    clearTime = 0;
    frameTime = 0.0f;
}

void GfxDeviceStats::BeginFrameStats()
{
    insideFrameStats = true;
    frameStartTime = NowSeconds();
}

void GfxDeviceStats::EndFrameStats()
{
    insideFrameStats = false;
    frameTime += float(NowSeconds() - frameStartTime);
}

void GfxDeviceStats::EndRenderThreadStats()
{
    insideFrameStats = false;
    renderThreadTime += float(NowSeconds() - frameStartTime);
}

void GfxDeviceStats::CopyDrawStats(const GfxDeviceStats& from)
{
    renderTargetChanges = from.renderTargetChanges;
    vertexBufferUpdates = from.vertexBufferUpdates;
    vertexBufferUpdateBytes = from.vertexBufferUpdateBytes;
    bufferWrites = from.bufferWrites;
    bufferWriteBytes = from.bufferWriteBytes;
    drawCalls = from.drawCalls;
    drawRanges = from.drawRanges;
    primitives1 = from.primitives1;
    primitives2 = from.primitives2;
    vertices = from.vertices;
    dynamicBatch = from.dynamicBatch;
    staticBatch = from.staticBatch;
    setPassCalls = from.setPassCalls;
    reportedCounterA = from.reportedCounterA;
    dynamicBatchingTime = from.dynamicBatchingTime;
    renderThreadTime = from.renderThreadTime;
    memcpy(counters, from.counters, sizeof(counters));
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& from)
{
    shadowCasters = from.shadowCasters;
    reportedCounterB = from.reportedCounterB;
    clearTime = from.clearTime;
    frameTime = from.frameTime;
}
