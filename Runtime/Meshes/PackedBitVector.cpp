/*
 * Packs integers, floats and unit quaternions into a bit stream and reads them back. The vector
 * types share BitWriter and BitReader, which walk a byte array with a byte index and a bit
 * position, so an item may straddle bytes. Packing settles the item width, sizes a zeroed buffer
 * and then writes the items in order. Unpacking must read the same widths in the same order, since
 * the stream holds no separators. Integers come back exactly, floats and quaternions with a
 * rounding error.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/CoreServices/Math/Quaternion.h"

namespace
{
// 2^bits - 1 for bits 0 to 32, without overflowing at 32.
uint32_t MaxValue(uint32_t bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
}

// Rounds up to whole bytes: 3 items of 10 bits are 30 bits and take (30 + 7) / 8 = 4 bytes. The
// product is taken in 64 bits because items * bits can pass 2^32.
size_t ByteCount(uint32_t items, uint32_t bits)
{
    return size_t((uint64_t(items) * bits + 7) / 8);
}

// Appends items to a zeroed buffer, at most 8 bits per step; the byte index moves only when a
// byte fills.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    // Takes the low bits of value first. With m_Bit at 6, writing 22 in 5 bits puts 22 & 3 = 2
    // into the top two bits of this byte, then the remaining 5 into the low three bits of the
    // next.
    void Write(uint32_t value, uint32_t bits)
    {
        uint32_t written = 0;
        while (written < bits)
        {
            const uint32_t step = std::min(bits - written, 8u - m_Bit);
            const uint32_t part = (value >> written) & ((1u << step) - 1u);
            // Bits are ORed in and not cleared first, which is why the buffer has to start as
            // zeros.
            m_Data[m_Byte] = uint8_t(m_Data[m_Byte] | (part << m_Bit));
            written += step;
            m_Bit += step;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
    }

private:
    uint8_t* m_Data;
    size_t m_Byte = 0;
    uint32_t m_Bit = 0;
};

// Reads what BitWriter wrote, from any start bit: bit 20 is bit 4 of byte 2.
class BitReader
{
public:
    BitReader(const uint8_t* data, uint64_t startBit) : m_Data(data),
                                                        m_Byte(size_t(startBit / 8)),
                                                        m_Bit(uint32_t(startBit % 8)) {}
    // A width of 0 skips the loop and returns 0 without touching the data, so even an empty array
    // can be read at that width.
    uint32_t Read(uint32_t bits)
    {
        uint32_t value = 0;
        uint32_t read = 0;
        while (read < bits)
        {
            const uint32_t step = std::min(bits - read, 8u - m_Bit);
            const uint32_t part = (uint32_t(m_Data[m_Byte]) >> m_Bit) & ((1u << step) - 1u);
            value |= part << read;
            read += step;
            m_Bit += step;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Byte;
    uint32_t m_Bit;
};

// Bits needed to hold value: 0 gives 0, 5 gives 3 and 0xFFFFFFFF gives 32. Testing bits < 32 first
// avoids a shift by the full width, which is undefined.
uint32_t BitLength(uint32_t value)
{
    uint32_t bits = 0;
    while (bits < 32 && (value >> bits) != 0)
        ++bits;
    return bits;
}

// One width serves the whole array, taken from the largest value: 3, 9 and 4 need 4 bits each, so
// 12 bits in 2 bytes, 0x93 and 0x04. If all values are 0 the width is 0 and no bytes are stored.
template<class T>
void PackIntegers(PackedBitVector& vector, const T* values, int count)
{
    vector.m_NumItems = uint32_t(count);
    vector.m_BitSize = 0;
    vector.m_Data.clear();
    if (count <= 0)
        return;
    uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, uint32_t(values[i]));
    const uint32_t bits = BitLength(largest);
    vector.m_BitSize = uint8_t(bits);
    vector.m_Data.resize(ByteCount(vector.m_NumItems, bits), 0);
    BitWriter writer(vector.m_Data.data());
    for (int i = 0; i < count; ++i)
        writer.Write(uint32_t(values[i]), bits);
}

// The cast to T narrows each item, so 16-bit output keeps the low 16 bits of a wider one.
template<class T>
void UnpackIntegers(const PackedBitVector& vector, T* out)
{
    BitReader reader(vector.m_Data.data(), 0);
    for (uint32_t i = 0; i < vector.m_NumItems; ++i)
        out[i] = T(reader.Read(vector.m_BitSize));
}

// The writable form, through which Unpack fills components by index. An index other than 0, 1 or 2
// means w.
float& ComponentAt(Quaternionf& q, int i)
{
    return i == 0 ? q.x : i == 1 ? q.y
                      : i == 2   ? q.z
                                 : q.w;
}

float ComponentAt(const Quaternionf& q, int i)
{
    return i == 0 ? q.x : i == 1 ? q.y
                      : i == 2   ? q.z
                                 : q.w;
}

// The component after the dropped one, wrapping from w to x, gets 9 bits and the other two 10, so
// an item is 3 + 9 + 10 + 10 = 32 bits. Pack and Unpack both take their widths from here and so
// stay in step.
uint32_t QuaternionComponentBits(int component, int dropped)
{
    return component == (dropped + 1) % 4 ? 9u : 10u;
}
} // namespace

bool PackedBitVectorHoldsItems(uint32_t items, uint32_t bits, size_t dataBytes)
{
    // Widths over 32 are refused because BitReader collects an item in a 32-bit value.
    return bits <= 32 && ByteCount(items, bits) <= dataBytes;
}

void PackedBitVector::PackInts(const uint32_t* values, int count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVector::PackInts16(const uint16_t* values, int count)
{
    PackIntegers(*this, values, count);
}

void PackedBitVector::UnpackInts(uint32_t* out) const
{
    UnpackIntegers(*this, out);
}

void PackedBitVector::UnpackInts16(uint16_t* out) const
{
    UnpackIntegers(*this, out);
}

// The first pass finds the smallest and largest item, the second stores each item as a fraction of
// that range. With start 0, range 10 and 8 bits, 2.5 becomes 0.25 * 255 + 0.5 = 64.25, is stored
// as 64 and reads back as about 2.51.
void PackedBitVectorFloat::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount,
                                      int bitSize, bool adjustBitSize)
{
    const auto chunk = [&](int j) {
        return reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(data) + ptrdiff_t(j) * chunkStride);
    };
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    for (int j = 0; j < chunkCount; ++j)
    {
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // The argument order matters: with the running value first, a NaN item fails the
            // comparison and leaves minimum and maximum as they were.
            minimum = std::min(minimum, chunk(j)[i]);
            maximum = std::max(maximum, chunk(j)[i]);
        }
    }
    m_Range = maximum - minimum;
    // With adjustBitSize a range of 10 adds ceil(3.32) = 4 bits and a range of 0.1 takes 3 away,
    // which keeps the step between stored values about the same for any range.
    int bits = bitSize;
    // An infinite range counts as the largest float's, which the clamp below takes to 32 bits.
    if (m_Range > 0.0f && adjustBitSize)
        bits += int(std::ceil(std::log2(std::min(m_Range, std::numeric_limits<float>::max()))));
    // A tiny range would narrow the items below 0 bits and a huge one widen them past 32.
    bits = std::clamp(bits, 0, 32);
    // Equal items need no bits, since m_Start alone restores them.
    if (minimum == maximum)
        bits = 0;
    m_Start = minimum;
    m_NumItems = uint32_t(std::max(0, itemsPerChunk) * std::max(0, chunkCount));
    m_BitSize = uint8_t(bits);
    m_Data.clear();
    m_Data.resize(ByteCount(m_NumItems, m_BitSize), 0);
    if (bits == 0)
        return;
    const float scale = m_Range > 0.0f ? 1.0f / m_Range : 0.0f;
    const float maxValue = float(MaxValue(uint32_t(bits)));
    BitWriter writer(m_Data.data());
    for (int j = 0; j < chunkCount; ++j)
    {
        for (int i = 0; i < itemsPerChunk; ++i)
        {
            // A NaN item, or an infinite one over an infinite range, packs as the start.
            const float offset = (chunk(j)[i] - m_Start) * scale;
            const float x = offset > 0.0f ? std::min(offset, 1.0f) : 0.0f;
            const float q = maxValue * x + 0.5f;
            // At 32 bits the rounded float can reach 2^32, which no uint32 holds.
            writer.Write(q >= 4294967296.0f ? 0xFFFFFFFFu : uint32_t(q), uint32_t(bits));
        }
    }
}

void PackedBitVectorFloat::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int startItem,
                                        int chunkCount) const
{
    if (itemsPerChunk <= 0)
        return;
    // Whole chunks are read: 10 items in chunks of 3 give 3 chunks. The return above keeps the
    // divisor from being 0.
    if (chunkCount == -1)
        chunkCount = int(m_NumItems / uint32_t(itemsPerChunk));
    const uint32_t bits = m_BitSize;
    // MaxValue(0) is 0, so a width of 0 must not reach the division.
    const double step = bits == 0 ? double(m_Range) : double(m_Range) / double(MaxValue(bits));
    BitReader reader(m_Data.data(), uint64_t(std::max(0, startItem)) * bits);
    for (int j = 0; j < chunkCount; ++j)
    {
        float* target = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(out) + ptrdiff_t(j) * chunkStride);
        for (int i = 0; i < itemsPerChunk; ++i)
            target[i] = float(step * double(reader.Read(bits)) + double(m_Start));
    }
}

// The largest component of a unit quaternion follows from the other three, so just its index and
// sign are stored.
void PackedBitVectorQuaternion::Pack(const Quaternionf* quaternions, int count)
{
    m_NumItems = uint32_t(std::max(0, count));
    m_Data.clear();
    m_Data.resize(size_t(m_NumItems) * 4, 0);
    BitWriter writer(m_Data.data());
    for (uint32_t n = 0; n < m_NumItems; ++n)
    {
        const Quaternionf& q = quaternions[n];
        int dropped = 0;
        for (int i = 1; i < 4; ++i)
        {
            // The strict comparison keeps the lowest index on a tie.
            if (std::fabs(ComponentAt(q, i)) > std::fabs(ComponentAt(q, dropped)))
                dropped = i;
        }
        const float largest = ComponentAt(q, dropped);
        const bool negative = dropped == 0 ? largest < 0.0f : !(largest >= 0.0f);
        // The index takes the low two bits and the sign bit 2: a dropped negative w gives 3 | 4 =
        // 7.
        writer.Write(uint32_t(dropped) | (negative ? 4u : 0u), 3);
        for (int i = 0; i < 4; ++i)
        {
            if (i == dropped)
                continue;
            const uint32_t bits = QuaternionComponentBits(i, dropped);
            // Maps -1..1 to 0..1. The clamp catches a component slightly past 1, whose product
            // would not fit its bits.
            const float t = std::clamp((ComponentAt(q, i) + 1.0f) * 0.5f, 0.0f, 1.0f);
            // The product is cut down, not rounded: a component of 0 gives 1023 * 0.5 = 511.5, is
            // stored as 511 and reads back as about -0.001.
            writer.Write(uint32_t(float(MaxValue(bits)) * t), bits);
        }
    }
}

void PackedBitVectorQuaternion::Unpack(Quaternionf* out) const
{
    BitReader reader(m_Data.data(), 0);
    for (uint32_t n = 0; n < m_NumItems; ++n)
    {
        // The code has to be read first, as it decides which components follow and how wide each
        // one is.
        const uint32_t code = reader.Read(3);
        const int dropped = int(code & 3);
        Quaternionf& q = out[n];
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            if (i == dropped)
                continue;
            const uint32_t bits = QuaternionComponentBits(i, dropped);
            const float value = float(double(reader.Read(bits)) / (double(MaxValue(bits)) * 0.5) - 1.0);
            ComponentAt(q, i) = value;
            sum += value * value;
        }
        // Damaged data can make the three exceed 1; the dropped component is then 0, not NaN.
        const float last = std::sqrt(std::max(0.0f, 1.0f - sum));
        ComponentAt(q, dropped) = (code & 4) != 0 ? -last : last;
    }
}
