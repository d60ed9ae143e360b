/*
 * Writes structures, fields and relative pointers into a growing byte array. The top of m_Stack is
 * the block being filled, and its cursor counts from the block's base. TransferOffsetPtr sets the
 * begin-block flag and the pointee's ReserveAligned consumes it.
 */
#include "Runtime/Serialization/BlobWrite.h"

#include <algorithm>

#include "Runtime/Serialization/TransferFlags.h"

namespace
{
bool IsSixtyFourBitTarget(int32_t targetPlatform)
{
    return targetPlatform == BlobWrite::kRunningPlayerTarget || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}

uint64_t RoundUp(uint64_t value, uint64_t alignment)
{
    // Works for powers of two only: 13 rounded to 8 is 20 with the low three bits cleared, 16.
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

BlobWrite::BlobWrite(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform)
    : m_Output(output),
      m_TargetPlatform(targetPlatform),
      m_Is64Bit(IsSixtyFourBitTarget(targetPlatform)),
      m_Swap((flags & TransferFlags::SwapEndian) != 0)
{
}

void BlobWrite::ReverseBytes(uint8_t* bytes, size_t count)
{
    std::reverse(bytes, bytes + count);
}

void BlobWrite::ReserveAligned(uint64_t size, const void* source, uint64_t alignment)
{
    const uint64_t base = RoundUp(m_Output.size(), alignment);
    m_Stack.push_back({base, 0, source, size});
    m_Output.resize(size_t(base + size), 0);
    // Structures nested by value now write into this block instead of reserving their own.
    m_BeginBlock = false;
}

void BlobWrite::WriteOffset(uint64_t position, uint64_t value)
{
    uint8_t bytes[8];
    const size_t width = m_Is64Bit ? 8 : 4;
    if (m_Is64Bit)
        memcpy(bytes, &value, 8);
    else
    {
        // Narrowing first keeps the low half whatever the host's byte order.
        const uint32_t low = uint32_t(value);
        memcpy(bytes, &low, 4);
    }
    if (m_Swap)
        ReverseBytes(bytes, width);
    if (position + width > m_Output.size())
        m_Output.resize(size_t(position + width), 0);
    memcpy(m_Output.data() + position, bytes, width);
}

void BlobWrite::TransferOffsetPtr(bool nonNull, Reservation& reservation, uint64_t alignment)
{
    m_BeginBlock = nonNull;
    PositionRecord& top = m_Stack.back();
    // Predicts where ReserveAligned will put the pointee, so the alignments must agree and nothing
    // may grow the output in between. With 20 bytes written, the pointer at 8 and alignment 16,
    // the target is 32 and the stored offset 24.
    const uint64_t target = RoundUp(m_Output.size(), alignment);
    const uint64_t position = top.base + top.cursor;
    WriteOffset(position, nonNull ? target - position : 0);
    reservation = nonNull ? Reservation{position, target, m_Output.size()} : Reservation{kNullReservation, kNullReservation, kNullReservation};
    top.cursor += m_Is64Bit ? 8 : 4;
    if (IsRunningPlayerTarget())
        top.cursor += 8;
}

void BlobWrite::AlignField(uint64_t alignment)
{
    PositionRecord& top = m_Stack.back();
    // Aligns the absolute position, not the cursor: base 4 and cursor 3 with alignment 4 give
    // position 8, cursor 4.
    top.cursor = RoundUp(top.base + top.cursor, alignment) - top.base;
    FieldHook();
}

void BlobWrite::WriteAtCursor(const uint8_t* bytes, size_t count)
{
    PositionRecord& top = m_Stack.back();
    // A structure that writes past its reserved size grows the output rather than writing beyond it.
    if (top.base + top.cursor + count > m_Output.size())
        m_Output.resize(size_t(top.base + top.cursor + count), 0);
    memcpy(m_Output.data() + top.base + top.cursor, bytes, count);
    top.cursor += count;
}
