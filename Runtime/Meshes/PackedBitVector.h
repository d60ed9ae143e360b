#pragma once

#include <cstdint>

#include "Runtime/CoreServices/Memory/DynamicArray.h"
#include "Runtime/Meshes/AlignedArrayTransfer.h"

struct Quaternionf;

// Bit-packed arrays of compressed meshes and compressed rotation curves. Items lie back to back
// in one little-endian bit stream: stream bit k is bit (k mod 8) of byte k / 8, each item least
// significant bit first; m_Data holds ceil(items * bits / 8) bytes with the unused high bits of
// the last byte zero. The readers trust m_NumItems against m_Data; callers check sizes first
// (see PackedBitVectorHoldsItems).

// Unsigned integers of m_BitSize (0 to 32) bits each; 0 bits stores nothing and reads as 0.
struct PackedBitVector
{
    uint32_t m_NumItems = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};

    // A count of 0 or less stores count items of 0 bits.
    void PackInts(const uint32_t* values, int count);
    void PackInts16(const uint16_t* values, int count);
    // Writes m_NumItems values.
    void UnpackInts(uint32_t* out) const;
    void UnpackInts16(uint16_t* out) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferAlignedArray(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Floats quantised to m_BitSize bits over [m_Start, m_Start + m_Range]; 0 bits reads m_Start.
struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};

    // Packs the first itemsPerChunk floats of chunkCount chunks, chunk j at data + j * chunkStride
    // bytes. adjustBitSize widens (or narrows) bitSize by log2 of the range; the result stays
    // within 0 to 32 bits.
    void PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                    bool adjustBitSize);
    // Reads chunkCount chunks (-1: all items) starting at item startItem into out, laid out the
    // same way.
    void UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int startItem, int chunkCount) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        TransferAlignedArray(transfer, m_Data, "m_Data");
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions of exactly 32 bits: a 3-bit code naming the dropped largest component and its
// sign, then the other three in 9 or 10 bits.
struct PackedBitVectorQuaternion
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kMemVertexData};

    void Pack(const Quaternionf* quaternions, int count);
    void Unpack(Quaternionf* out) const;

    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        TransferAlignedArray(transfer, m_Data, "m_Data");
        transfer.Align();
    }
};

// Whether data of dataBytes bytes holds items of bits bits each (bits at most 32).
bool PackedBitVectorHoldsItems(uint32_t items, uint32_t bits, size_t dataBytes);
