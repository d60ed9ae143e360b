#pragma once

#include <cstdint>
#include <cstring>
#include <deque>

#include "Runtime/CoreServices/Memory/DynamicArray.h"

// Lays a graph of structures out as one position-independent constant blob at the end of a byte
// array: each structure gets a block of its own, values are written in place (byte-reversed for a
// target of the other byte order), and pointers become offsets from their own position to the
// block they point to (0 for null). A pointee's block is reserved when its pointer is met, so a
// referrer always precedes what it points to and every offset is positive.
//
// Structures follow one protocol (see TransferStructure): reserve a block when begin-block is set,
// align the top cursor before each field and call FieldHook, write values or offset pointers,
// transfer non-null pointees at once, and pop what was pushed.
class BlobWrite
{
public:
    // The running player's own layout; its offset pointers take 16 bytes.
    enum : int32_t
    {
        kRunningPlayerTarget = -2
    };
    enum : uint64_t
    {
        kNullReservation = 0xfffff
    };

    struct Reservation
    {
        uint64_t offsetPosition;
        uint64_t targetPosition;
        uint64_t sizeBefore;
    };

    BlobWrite(dynamic_array<uint8_t>& output, uint32_t flags, int32_t targetPlatform);

    bool IsRunningPlayerTarget() const { return m_TargetPlatform == kRunningPlayerTarget; }
    bool Is64BitTarget() const { return m_Is64Bit; }
    bool NeedsBeginBlock() const { return m_BeginBlock; }

    // Starts the block of a structure: at the output's end rounded up to alignment (a power of
    // two), zero-filled, pushed as the innermost block.
    void ReserveAligned(uint64_t size, const void* source, uint64_t alignment);
    // Ends the innermost block.
    void PopBlock() { m_Stack.pop_back(); }
    // Stores an offset of the target's width at position.
    void WriteOffset(uint64_t position, uint64_t value);
    // Writes one offset pointer at the top cursor to the block its pointee will reserve next.
    void TransferOffsetPtr(bool nonNull, Reservation& reservation, uint64_t alignment);
    // Called by every field transfer right after aligning the top cursor.
    void FieldHook() {}

    // Advances the top cursor to a multiple of alignment and calls FieldHook.
    void AlignField(uint64_t alignment);
    // Writes a value at the top cursor, aligned to its size, and moves past it.
    template<class T>
    void TransferValue(const T& value)
    {
        AlignField(sizeof(T));
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, &value, sizeof(T));
        if (m_Swap)
            ReverseBytes(bytes, sizeof(T));
        WriteAtCursor(bytes, sizeof(T));
    }

    // The structure protocol: reserves the structure's block when begin-block is set, runs
    // transferFields (which transfers each field through this writer) and pops what it pushed.
    template<class TransferFields>
    void TransferStructure(uint64_t size, const void* source, uint64_t alignment, TransferFields transferFields)
    {
        const bool pushed = m_BeginBlock;
        if (pushed)
            ReserveAligned(size, source, alignment);
        transferFields(*this);
        if (pushed)
            PopBlock();
    }

    // An offset-pointer field: the offset, then, when pointee is not null, its structure
    // (transferPointee(writer, pointee)) in a block of its own.
    template<class T, class TransferPointee>
    void TransferPointer(const T* pointee, uint64_t alignment, TransferPointee transferPointee)
    {
        AlignField(m_Is64Bit ? 8 : 4);
        Reservation reservation;
        TransferOffsetPtr(pointee != nullptr, reservation, alignment);
        if (pointee != nullptr)
            transferPointee(*this, *pointee);
    }

private:
    struct PositionRecord
    {
        uint64_t base;
        uint64_t cursor;
        const void* source;
        uint64_t size;
    };

    static void ReverseBytes(uint8_t* bytes, size_t count);
    void WriteAtCursor(const uint8_t* bytes, size_t count);

    dynamic_array<uint8_t>& m_Output;
    int32_t m_TargetPlatform;
    bool m_BeginBlock = true;
    bool m_Is64Bit;
    bool m_Swap;
    std::deque<PositionRecord> m_Stack;
};
