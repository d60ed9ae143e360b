#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// Reverses a value's bytes as a whole; one-byte values are unchanged. Floats are reversed as their raw bits.
template<class T>
inline T SwapEndianBytes(T value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values are byte-swapped");
    if constexpr (sizeof(T) == 1)
        return value;
    else
    {
        using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        static_assert(sizeof(T) == sizeof(Bits), "unsupported value size");
        Bits bits;
        memcpy(&bits, &value, sizeof(bits));
        if constexpr (sizeof(T) == 2)
            bits = __builtin_bswap16(bits);
        else if constexpr (sizeof(T) == 4)
            bits = __builtin_bswap32(bits);
        else
            bits = __builtin_bswap64(bits);
        memcpy(&value, &bits, sizeof(bits));
        return value;
    }
}
