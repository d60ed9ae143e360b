#pragma once

#include <cstdint>
#include <cstring>

// A value loaded from bytes of any alignment, in the machine's byte order.
template<class T>
inline T ReadUnaligned(const uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}
