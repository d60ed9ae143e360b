#pragma once

#include <cstdint>
#include <string>

// A 128-bit unique identifier as four 32-bit words.
struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};
};

// 16 bytes from the system's random source, in order. On the (unexpected) failure of that
// source an error is logged and the zero GUID is returned.
GUID GenerateGUID();
// 32 lower-case hexadecimal digits, 8 per word, each word least significant nibble first.
std::string GUIDToString(const GUID& guid);

// A 128-bit content hash.
struct Hash128
{
    uint8_t bytes[16] = {};

    void Reset();
};

// 32 lower-case hexadecimal digits, two per byte in byte order.
std::string Hash128ToHexString(const Hash128& hash);
