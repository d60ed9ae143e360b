#pragma once

#include <cstdint>

// What one device drew in the current frame. Plain counters, written without locks by
// the thread that owns the device; the present hands a selection to the shell.
class GfxDeviceStats
{
public:
    struct BatchStats
    {
        int32_t batches;
        int32_t batchedDraws;
        int32_t primitives;
        int32_t vertices;
    };
    struct CounterRecord
    {
        uint64_t first;
        uint64_t second;
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;

    // Negative byte counts keep the previous value; samples 0 counts as 1.
    virtual void SetScreenParams(int width, int height, int backBufferBytes, int frontBufferBytes,
                                 int depthBufferBytes, int samples);

    // Clears the counters of a frame; screen parameters and the frame times stay.
    void ResetFrameStats();
    void ResetClientStats();
    void BeginFrameStats();
    void EndFrameStats();
    void EndRenderThreadStats();
    void CopyDrawStats(const GfxDeviceStats& from);
    void CopyClientStats(const GfxDeviceStats& from);

    int32_t renderTargetChanges;
    int32_t vertexBufferUpdates;
    int32_t vertexBufferUpdateBytes;
    int32_t bufferWrites;
    int32_t bufferWriteBytes;
    int32_t drawCalls;
    int32_t drawRanges;
    int32_t primitives1;
    int32_t primitives2;
    int32_t vertices;
    BatchStats dynamicBatch;
    BatchStats staticBatch;
    int32_t setPassCalls;
    uint64_t reportedCounterA;
    uint64_t dynamicBatchingTime; // ticks
    int32_t shadowCasters;
    uint64_t reportedCounterB;
    uint64_t clearTime; // ticks

    uint32_t screenWidth;
    uint32_t screenHeight;
    uint32_t frontBufferBytes;
    uint32_t backBufferBytes;
    uint32_t depthBufferBytes;
    uint32_t samples;
    uint32_t screenBytes;
    CounterRecord counters[4];

    double frameStartTime; // seconds
    float frameTime; // seconds, accumulated
    float renderThreadTime; // seconds, accumulated
    bool insideFrameStats;
};
