#pragma once

#include <cstddef>
#include <cstdint>

// The published 128-bit SpookyHash, version 2. The seeds go in and the two halves of the
// hash come back through them. Reads are little-endian and need no alignment.
class SpookyHash
{
public:
    // Messages below 192 bytes take the short form.
    static void Hash128(const void* message, size_t length, uint64_t* seed1, uint64_t* seed2);
    static void Short(const void* message, size_t length, uint64_t* seed1, uint64_t* seed2);
};
