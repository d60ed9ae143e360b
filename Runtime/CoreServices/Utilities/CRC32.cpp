/*
 * Computes the checksum one byte at a time through a table built at compile time. Begin gives the
 * state, Update can be chained over consecutive pieces, and End inverts it.
 */
#include "Runtime/CoreServices/Utilities/CRC32.h"

#include <array>

namespace
{
constexpr std::array<uint32_t, 256> BuildTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        // For i = 1, seven shifts reach 0x80000000 and the eighth leaves 0x04C11DB7.
        uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : (value << 1);
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = BuildTable();
}

uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}

uint32_t CRC32Update(uint32_t state, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        state = kTable[(state ^ bytes[i]) & 0xFF] ^ (state >> 8);
    return state;
}

uint32_t CRC32End(uint32_t state)
{
    return ~state;
}
