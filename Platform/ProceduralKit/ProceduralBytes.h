/*
 * Writer appends values to a growing byte vector, and Reader walks the same layout over memory it
 * does not own, moving one position forward as reads succeed. Text and byte blocks are preceded by
 * a 32-bit length. A read that would pass the end returns false, so callers have to test each
 * result before using the value.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Little-endian writing and bounds-checked reading of the kit's packages and linked data.
namespace ProceduralKit
{
class Writer
{
public:
    void U32(uint32_t value)
    {
        // Lowest byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    }
    void F32(float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        U32(bits);
    }
    void Bytes(const std::vector<uint8_t>& data)
    {
        U32(uint32_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void Text(const std::string& text)
    {
        U32(uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> bytes;
};

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data),
                                               m_Size(size) {}
    bool U32(uint32_t& value)
    {
        // The position never passes the size, so this subtraction cannot wrap, whereas adding to
        // the position might.
        if (m_Size - m_Position < 4)
            return false;
        value = uint32_t(m_Data[m_Position]) | uint32_t(m_Data[m_Position + 1]) << 8 | uint32_t(m_Data[m_Position + 2]) << 16 |
                uint32_t(m_Data[m_Position + 3]) << 24;
        m_Position += 4;
        return true;
    }
    bool F32(float& value)
    {
        uint32_t bits;
        if (!U32(bits))
            return false;
        memcpy(&value, &bits, 4);
        return true;
    }
    // On a bad length the four length bytes are already consumed, so a failed read cannot simply
    // be retried.
    bool Text(std::string& text)
    {
        uint32_t length;
        if (!U32(length) || length > m_Size - m_Position)
            return false;
        text.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length;
        return true;
    }
    // A count of elements of at least minimumSize bytes each that the bytes left can hold.
    bool Count(uint32_t& count, size_t minimumSize)
    {
        // Dividing avoids an overflowing product: 20 bytes left at a minimum of 8 admit a count of
        // 2. The minimum must not be zero.
        return U32(count) && count <= (m_Size - m_Position) / minimumSize;
    }
    // A view of the next length bytes.
    bool Bytes(const uint8_t*& data, uint32_t length)
    {
        // Reads no length itself; for a block from Writer's Bytes, call U32 first and pass the
        // result.
        if (length > m_Size - m_Position)
            return false;
        data = m_Data + m_Position;
        m_Position += length;
        return true;
    }
    bool AtEnd() const { return m_Position == m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
};

} // namespace ProceduralKit
