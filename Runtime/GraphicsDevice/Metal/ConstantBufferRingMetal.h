#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class MTLBuffer;
class MTLDevice;
class MTLRenderCommandEncoder;

// The per-draw constant storage of the Metal device: four shared buffers of 512 KB used in turn.
// A draw's block holds one area per shader stage; once bound, the block is left to the GPU and a
// copy of it becomes the next block, so later writes never touch memory a draw was given. A buffer
// the GPU may still read is replaced rather than waited for. Main thread only.
class ConstantBufferRingMetal
{
public:
    static constexpr size_t kBufferSize = 0x80000;
    static constexpr int kBufferCount = 4;

    explicit ConstantBufferRingMetal(std::shared_ptr<MTLDevice> device) : m_Device(std::move(device)) {}

    // Each displayed frame: the next buffer, and an empty layout. frame is the frame being begun,
    // lastCompleted the last one the GPU finished.
    void NextFrame(int32_t frame, int32_t lastCompleted);
    void ResetLayout();
    void AddStage(int stage, uint32_t size);
    // Rounds the block to 64 bytes and moves to the next buffer when it does not fit. False (logged)
    // for a block larger than a buffer: its draw has no constants and is skipped.
    bool BeginBlock(int32_t frame, int32_t lastCompleted);
    // Vertex stage (1) at vertex buffer 0, any other at fragment buffer 0.
    void Bind(int stage, MTLRenderCommandEncoder& encoder) const;
    void Commit(int32_t frame, int32_t lastCompleted);
    // The stage's area of the current block; null before the first frame.
    uint8_t* StageArea(int stage) const;
    size_t CurrentOffset() const { return m_CurrentOffset; }
    const std::shared_ptr<MTLBuffer>& CurrentBuffer() const { return m_Buffers[m_Index]; }
    void Reset();

private:
    void Advance(int32_t frame, int32_t lastCompleted);

    std::shared_ptr<MTLDevice> m_Device;
    std::shared_ptr<MTLBuffer> m_Buffers[kBufferCount];
    int32_t m_FrameOfBuffer[kBufferCount] = {};
    int m_Index = kBufferCount - 1;
    uint8_t* m_Contents = nullptr;
    size_t m_CurrentOffset = 0;
    size_t m_BlockSize = 0;
    size_t m_StageOffset[6] = {};
};
