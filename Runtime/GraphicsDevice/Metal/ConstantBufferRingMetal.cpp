/*
 * Hands out constant storage by stepping through blocks inside a buffer and through the buffers in
 * turn. A layout is made with ResetLayout, AddStage for each stage and BeginBlock; then the areas
 * from StageArea are filled, Bind ties the block to the encoder and Commit moves on to a copy. A
 * null m_Contents means there is no storage to write to.
 */
#include "Runtime/GraphicsDevice/Metal/ConstantBufferRingMetal.h"

#include <cstdio>
#include <cstring>

#include "Platform/Metal/Metal.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

void ConstantBufferRingMetal::Advance(int32_t frame, int32_t lastCompleted)
{
    // A buffer last used in frame 7 is reused once lastCompleted is 7; at 6 the difference is 1
    // and it is replaced. A ring that wraps within one frame replaces its buffers for the same
    // reason.
    m_Index = (m_Index + 1) % kBufferCount;
    // A buffer of a frame the GPU has not finished may still be read: a new one takes its place.
    if (!m_Buffers[m_Index] || m_FrameOfBuffer[m_Index] - lastCompleted >= 1)
    {
        m_Buffers[m_Index] = m_Device ? m_Device->newBufferWithLength(kBufferSize, 0) : nullptr;
        if (m_Buffers[m_Index])
        {
            char label[32];
            snprintf(label, sizeof(label), "ConstBuffer_%i", int(frame));
            m_Buffers[m_Index]->label = label;
        }
    }
    m_FrameOfBuffer[m_Index] = frame;
    m_Contents = m_Buffers[m_Index] ? m_Buffers[m_Index]->contents() : nullptr;
    m_CurrentOffset = 0;
}

void ConstantBufferRingMetal::NextFrame(int32_t frame, int32_t lastCompleted)
{
    Advance(frame, lastCompleted);
    std::fill(m_StageOffset, m_StageOffset + 6, 0);
    m_BlockSize = 0;
}

void ConstantBufferRingMetal::ResetLayout()
{
    // Steps past the current block, so the new layout starts on memory of its own.
    m_CurrentOffset += m_BlockSize;
    m_BlockSize = 0;
    std::fill(m_StageOffset, m_StageOffset + 6, 0);
}

void ConstantBufferRingMetal::AddStage(int stage, uint32_t size)
{
    if (stage < 0 || stage >= 6)
        return;
    m_StageOffset[stage] = m_BlockSize;
    m_BlockSize += size;
}

bool ConstantBufferRingMetal::BeginBlock(int32_t frame, int32_t lastCompleted)
{
    // Two stages of 912 bytes make 1824, rounded up to 1856. Block starts thus stay multiples of
    // 64.
    m_BlockSize = (m_BlockSize + 63) / 64 * 64;
    if (m_BlockSize > kBufferSize)
    {
        ErrorStringMsg("Metal: a constant block of %zu bytes does not fit a %zu-byte constant buffer; the draw is skipped\n",
                       m_BlockSize, kBufferSize);
        m_BlockSize = 0;
        return false;
    }
    if (m_CurrentOffset + m_BlockSize > kBufferSize)
        Advance(frame, lastCompleted);
    return m_Contents != nullptr;
}

void ConstantBufferRingMetal::Bind(int stage, MTLRenderCommandEncoder& encoder) const
{
    const std::shared_ptr<MTLBuffer>& buffer = m_Buffers[m_Index];
    if (stage == 1)
        encoder.setVertexBuffer(buffer, m_CurrentOffset + m_StageOffset[1], 0);
    else
        encoder.setFragmentBuffer(buffer, m_CurrentOffset + m_StageOffset[2], 0);
}

void ConstantBufferRingMetal::Commit(int32_t frame, int32_t lastCompleted)
{
    if (m_BlockSize == 0 || !m_Contents)
        return;
    // The bound block stays the GPU's; its copy is the next block. The old buffer lives on in
    // the encoder's bindings while the copy is made.
    std::shared_ptr<MTLBuffer> old = m_Buffers[m_Index];
    const uint8_t* from = m_Contents + m_CurrentOffset;
    size_t next = m_CurrentOffset + m_BlockSize;
    if (next + m_BlockSize > kBufferSize)
    {
        Advance(frame, lastCompleted);
        next = 0;
        if (!m_Contents)
            return;
    }
    // The whole block is copied, so constants that the next draw does not rewrite keep their
    // values.
    memmove(m_Contents + next, from, m_BlockSize);
    m_CurrentOffset = next;
}

uint8_t* ConstantBufferRingMetal::StageArea(int stage) const
{
    return m_Contents && stage >= 0 && stage < 6 ? m_Contents + m_CurrentOffset + m_StageOffset[stage] : nullptr;
}

void ConstantBufferRingMetal::Reset()
{
    // An empty slot makes Advance allocate, so the ring can be used again from the next NextFrame.
    for (std::shared_ptr<MTLBuffer>& buffer : m_Buffers)
        buffer.reset();
    m_Contents = nullptr;
    m_CurrentOffset = m_BlockSize = 0;
}
